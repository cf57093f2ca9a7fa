// Buttons: when the touch-ended callback fires, swallowing, popups over buttons, titles.
#include "engine/widgets/button.h"

#include <gtest/gtest.h>

#include "engine/core/director.h"
#include "engine/events/event_dispatcher.h"
#include "engine/events/touch.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/image.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "tests/widgets/widget_fixtures.h"

using namespace engine;

namespace {

// The harness is declared first because runScene needs it, and so it is also destroyed last, after
// the scene reference and the counter.
struct ButtonFixture : testing::Test {
    Harness harness;
    std::shared_ptr<Scene> scene = widget_test::runScene(harness);
    int presses = 0;

    // A 100 x 60 button centred at (320, 568): x 270..370, y 538..598.
    std::shared_ptr<Button> addButton() {
        auto button = Button::create(widget_test::writeImage("button.png", 100, 60));
        button->setPosition(320, 568);
        button->setOnTouchEnded([this] { ++presses; });
        scene->addChild(button);
        harness.stepFrames(1);
        return button;
    }
};

TEST_F(ButtonFixture, FiresOnlyWhenATouchThatBeganOnItEndsOnIt) {
    auto button = addButton();
    EXPECT_EQ(button->getContentSize(), Size(100, 60));

    struct Case {
        const char* what;
        Vec2 from, to;
        int presses;
    };
    // The button covers x 270..370 and y 538..598. So (271, 539) is just inside a corner, (380,
    // 568) is 10 to the right of it and (320, 700) is well above it.
    const Case cases[] = {
        {"tap in the middle", {320, 568}, {320, 568}, 1},
        {"tap on the corner", {271, 539}, {271, 539}, 1},
        {"moved but ended on it", {300, 560}, {360, 590}, 1},
        {"began on it, ended off it", {320, 568}, {320, 700}, 0},
        {"began off it, ended on it", {320, 700}, {320, 568}, 0},
        {"tap beside it", {380, 568}, {380, 568}, 0},
    };
    for (const Case& c : cases) {
        // Set back for each case, so the count is that of this one drag. A drag whose two ends are
        // equal serves as a tap.
        presses = 0;
        harness.drag(c.from, c.to, 0.1);
        EXPECT_EQ(presses, c.presses) << c.what;
    }
}

// While held the button is drawn darker; off it, and once released, exactly as before.
TEST_F(ButtonFixture, LooksPressedOnlyWhileHeldOnIt) {
    auto button = addButton();
    auto titled = Button::createWithTitle("OK", "ipagp.ttf", 40, Color3B(120, 200, 250));
    titled->setPosition(320, 300);
    scene->addChild(titled);
    harness.stepFrames(1);
    // Each call takes a new screenshot and reads one pixel back from the file. When the file
    // cannot be loaded the result is a default Color4B, so a null image is not dereferenced.
    const auto at = [this](int x, int y) {
        const std::string path = Director::getInstance().getFileUtils().getWritablePath() + "shot.png";
        EXPECT_TRUE(harness.screenshot(path));
        const auto shot = loadImageFile(path);
        return shot ? widget_test::pixelAt(*shot, x, y) : Color4B();
    };
    const Color4B normal = at(320, 568);
    EXPECT_EQ(normal, Color4B(200, 40, 40, 255));

    harness.touchDown(0, Vec2(320, 568));
    harness.stepFrames(1);
    EXPECT_TRUE(button->isPressedLook());
    const Color4B held = at(320, 568);
    // Red starts at 200 and has to drop; green starts at only 40 and is merely required not to
    // rise.
    EXPECT_LT(held.r, normal.r);
    EXPECT_LE(held.g, normal.g);
    harness.touchMove(0, Vec2(320, 700));  // slid off: a release here would not press it
    harness.stepFrames(1);
    EXPECT_EQ(at(320, 568), normal);
    // The touch comes back at another point of the button. It still belongs to the button it began
    // on, so the dark look returns and the release below counts as a press.
    harness.touchMove(0, Vec2(330, 570));
    harness.stepFrames(1);
    EXPECT_EQ(at(320, 568), held);
    harness.touchUp(0, Vec2(330, 570));
    harness.stepFrames(1);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(button->isPressedLook());
    EXPECT_EQ(at(320, 568), normal);

    // A title keeps its own colour through a press and a cancelled touch.
    const Color3B titleColour = titled->getTitleLabel()->getColor();
    harness.touchDown(0, Vec2(320, 300));
    EXPECT_TRUE(titled->isPressedLook());
    // The cancel goes straight to the dispatcher, without a touchUp, and must be enough to take
    // the pressed look away.
    Director::getInstance().getEventDispatcher().touchCancelled(0, Vec2(320, 300));
    EXPECT_FALSE(titled->isPressedLook());
    EXPECT_EQ(titled->getTitleLabel()->getColor(), titleColour);
}

TEST_F(ButtonFixture, DoesNotFireWhenDisabledHiddenOrNotTouchEnabled) {
    auto button = addButton();
    const std::function<void(bool)> toggles[] = {
        [&](bool on) { button->setEnabled(on); },
        [&](bool on) { button->setTouchEnabled(on); },
        [&](bool on) { button->setVisible(on); },
    };
    // Each switch is turned off alone and then back on, so a press that gets through points at one
    // switch. The tap after the loop proves that the button works again with all of them on.
    for (const auto& toggle : toggles) {
        toggle(false);
        harness.tap(Vec2(320, 568));
        EXPECT_EQ(presses, 0);
        toggle(true);
    }
    harness.tap(Vec2(320, 568));
    EXPECT_EQ(presses, 1);

    // Disabled between began and ended: nothing.
    harness.touchDown(0, Vec2(320, 568));
    harness.stepFrames(1);
    // The touch has already been accepted at this point, so the button must look at its state
    // again when the touch ends. The count stays at the 1 of the earlier tap.
    button->setEnabled(false);
    harness.touchUp(0, Vec2(320, 568));
    harness.stepFrames(1);
    EXPECT_EQ(presses, 1);
}

TEST_F(ButtonFixture, APopupOverTheButtonTakesTheTouch) {
    addButton();
    // The layer has the size of the whole stage and is added after the button, so it lies over it
    // and is offered the touch first.
    auto popup = LayerColor::create(Color4B(0, 0, 0, 200), 640, 1136);
    auto swallow = TouchListener::create();
    swallow->setSwallowTouches(true);
    int popupTouches = 0;
    swallow->onTouchBegan = [&](const Touch&) {
        ++popupTouches;
        // Returning true claims the touch; with swallowing on, the button below then hears nothing
        // of it.
        return true;
    };
    popup->addTouchListener(swallow);
    scene->addChild(popup);
    harness.stepFrames(1);

    harness.tap(Vec2(320, 568));
    EXPECT_EQ(popupTouches, 1);
    EXPECT_EQ(presses, 0);

    // No frame is stepped after the removal: the very next tap has to reach the button.
    popup->removeFromParent();
    harness.tap(Vec2(320, 568));
    EXPECT_EQ(presses, 1);
}

TEST_F(ButtonFixture, SwallowsTheTouchesThatBeginOnIt) {
    int below = 0;
    auto listener = TouchListener::create();
    listener->onTouchBegan = [&](const Touch&) {
        ++below;
        return true;
    };
    auto back = Layer::create();
    back->addTouchListener(listener);
    // The order of -1 puts the layer behind the button, whatever the order of adding. Its listener
    // does not swallow, so a count of 0 below is the button's doing.
    scene->addChild(back, -1);
    addButton();

    harness.tap(Vec2(320, 568));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(below, 0);
    // This point lies off the button. The tap shows that the listener does work, without which the
    // 0 above would prove nothing.
    harness.tap(Vec2(100, 100));
    EXPECT_EQ(below, 1);
}

TEST_F(ButtonFixture, ACallbackThatRemovesTheButtonIsSafe) {
    auto button = addButton();
    // The callback is stored in the button, so a shared_ptr captured in it would keep the button
    // alive for ever and weak could not expire.
    std::weak_ptr<Button> weak = button;
    button->setOnTouchEnded([this, weak] {
        ++presses;
        if (auto b = weak.lock()) b->removeFromParent();
    });
    // With the test's own reference gone the scene is the owner that remains, so the callback's
    // removeFromParent lets the button be destroyed once the touch has been handled.
    button.reset();
    harness.tap(Vec2(320, 568));
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(weak.expired());
    harness.tap(Vec2(320, 568));
    EXPECT_EQ(presses, 1);
}

TEST_F(ButtonFixture, AButtonWithAMissingImageIsEmptyAndUntouchable) {
    auto button = Button::create("no/such/button.png");
    button->setPosition(320, 568);
    button->setOnTouchEnded([this] { ++presses; });
    scene->addChild(button);
    harness.tap(Vec2(320, 568));
    // Without an image the button has no area, so even a tap exactly on its position misses it.
    EXPECT_EQ(button->getContentSize(), Size(0, 0));
    EXPECT_EQ(presses, 0);

    // Reloading a real image makes it a button again, at the new image's size.
    button->loadTextureNormal(widget_test::writeImage("later.png", 50, 40));
    EXPECT_EQ(button->getContentSize(), Size(50, 40));
    harness.tap(Vec2(320, 568));
    EXPECT_EQ(presses, 1);
}

TEST_F(ButtonFixture, ATitleButtonIsTheSizeOfItsTitle) {
    auto button = Button::createWithTitle("More Info", "Arial", 42, Color3B::BLACK);
    ASSERT_TRUE(button->getTitleLabel());
    EXPECT_EQ(button->getTitleText(), "More Info");
    EXPECT_EQ(button->getTitleLabel()->getTextColor(), Color4B(0, 0, 0, 255));
    const Size size = button->getContentSize();
    EXPECT_EQ(size, button->getTitleLabel()->getContentSize());
    EXPECT_GT(size.width, 150);
    EXPECT_GT(size.height, 30);

    button->setPosition(320, 200);
    button->setOnTouchEnded([this] { ++presses; });
    scene->addChild(button);
    // The button is centred on x 320, so this point is 5 inside its left edge: the touch area has
    // to reach as far as the title does.
    harness.tap(Vec2(320 - size.width / 2 + 5, 200));
    EXPECT_EQ(presses, 1);

    button->setTitleText("Close");
    // A new title resizes the button at once, without a frame in between.
    EXPECT_LT(button->getContentSize().width, size.width);
}

}  // namespace
