// The popup base through a popup of its own: open builds it once and places it by its centre at
// the parent's centre, the size of the visible area unless it names another; touches that miss
// its button never reach the scene; closing runs the callback while it is still shown, makes
// the tap sound unless silent, and leaves nothing that keeps the popup alive.
#include "ui/modal_popup.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/director.h"
#include "engine/widgets/button.h"
#include "tests/support/popup_fixture.h"

namespace {

class PlainPopup : public ModalPopup {
public:
    PlainPopup(Key key, bool silent)
        : ModalPopup(key, engine::Color4B(0, 0, 0, 200)), sound(silent ? CloseSound::Silent : CloseSound::Tap) {}
    PlainPopup(Key key, const engine::Size& size)
        : ModalPopup(key, engine::Color4B(0, 0, 0, 200), size), sound(CloseSound::Tap) {}

    std::shared_ptr<engine::Button> button;
    int builds = 0;

private:
    void build() override {
        ++builds;
        button = engine::Button::createWithTitle("close", "Arial", 40, engine::Color3B(255, 255, 255));
        button->setPosition(getContentSize().width / 2, 300);
        addChild(button);
        onRelease(*button, &PlainPopup::shut);
    }
    void shut() { closeWith(onClose, sound); }

    CloseSound sound;
};

class ModalPopupTest : public PopupOverSceneTest {
protected:
    void SetUp() override { setUpStage("top/bg.png"); }

    void tapButton(const PlainPopup& popup) {
        const engine::Size size = popup.button->getContentSize();
        harness->tap(popup.button->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    }
};

TEST_F(ModalPopupTest, OpensBuiltOnceAtTheParentsCentre) {
    auto parent = engine::Node::create();
    parent->setContentSize(engine::Size(400, 600));
    scene->addChild(parent);
    auto popup = ModalPopup::open<PlainPopup>(*parent, false);
    EXPECT_EQ(popup->getParent(), parent.get());
    EXPECT_EQ(popup->builds, 1);
    EXPECT_EQ(popup->getPosition(), engine::Vec2(200, 300));
    EXPECT_EQ(popup->getContentSize(), engine::Director::getInstance().getVisibleSize());
    EXPECT_EQ(popup->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));

    auto sized = ModalPopup::open<PlainPopup>(*scene, engine::Size(640, 870));
    EXPECT_EQ(sized->getContentSize(), engine::Size(640, 870));
    EXPECT_EQ(sized->getPosition(), engine::Vec2(320, 568));
}

TEST_F(ModalPopupTest, SwallowsWhatMissesItAndClosesWithItsCallbackAndSound) {
    for (const bool silent : {false, true}) {
        std::shared_ptr<PlainPopup> held = ModalPopup::open<PlainPopup>(*scene, silent);
        harness->stepFrames(1);
        harness->tap(below->convertToWorldSpace(engine::Vec2(below->getContentSize().width / 2, 10)));
        EXPECT_EQ(belowPresses, 0) << "the popup takes a touch that misses its button";

        std::weak_ptr<PlainPopup> watched = held;
        int closes = 0;
        held->onClose = [&] {
            ++closes;
            EXPECT_EQ(watched.lock()->getParent(), scene.get()) << "still shown while its callback runs";
        };
        const int tapsBefore = taps();
        tapButton(*held);
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(held->getParent(), nullptr);
        held.reset();
        EXPECT_TRUE(watched.expired()) << "nothing it handed out keeps it alive";
        EXPECT_EQ(taps() - tapsBefore, silent ? 0 : 1);
    }
}

}  // namespace
