// The back key (Escape or the mouse's back button on a desktop, a phone's back key) through the
// real screens: the top popup closes first, then each screen goes back one level, and the top
// screen leaves the game.
#include <string>

#include "app/top_scene.h"
#include "engine/core/director.h"
#include "engine/widgets/button.h"
#include "navigation/stage_scene.h"
#include "play/hint_popups.h"
#include "play/play_scene.h"
#include "play/question_popup.h"
#include "player/player_flags.h"
#include "settings/settings_popup.h"
#include "tests/app/launch_fixture.h"

namespace {

class BackKeyFlow : public launch_test::LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        server->on(launch_test::kConfigPath, launch_test::jsonReply(launch_test::kCatalogue));
        Singleton<PlayerFlags>::getInstance().updateConsent();
    }
    template <class T>
    int countOnPlay() const {
        int n = 0;
        if (auto play = screen<PlayScene>()) {
            for (const auto& child : play->getChildren()) n += std::dynamic_pointer_cast<T>(child) != nullptr;
        }
        return n;
    }
    void press(const std::shared_ptr<engine::Button>& button) {
        ASSERT_NE(button, nullptr);
        const engine::Size size = button->getContentSize();
        harness->tap(button->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
        harness->step(0.5);
    }
};

TEST_F(BackKeyFlow, ClosesTheTopPopupThenGoesBackOneScreenAtATime) {
    launchAndConfigure();
    ASSERT_NE(screen<TopScene>(), nullptr);
    harness->tap(engine::Vec2(320, 200));  // Start
    settle();
    ASSERT_NE(screen<PlayScene>(), nullptr);
    EXPECT_EQ(countOnPlay<QuestionPopup>(), 1);

    harness->back();  // the question panel the section opens with
    harness->step(0.5);
    ASSERT_NE(screen<PlayScene>(), nullptr);
    EXPECT_EQ(countOnPlay<QuestionPopup>(), 0);

    struct Popup {
        const char* what;
        std::shared_ptr<engine::Button> (PlayScene::*button)() const;
        int (BackKeyFlow::*count)() const;
    };
    const Popup popups[] = {
        {"settings", &PlayScene::getSettingsButton, &BackKeyFlow::countOnPlay<SettingsPopup>},
        {"question", &PlayScene::getQuestionButton, &BackKeyFlow::countOnPlay<QuestionPopup>},
        {"hint offer", &PlayScene::getHintButton, &BackKeyFlow::countOnPlay<HintOfferPopup>},
    };
    for (const Popup& popup : popups) {
        SCOPED_TRACE(popup.what);
        auto play = screen<PlayScene>();
        ASSERT_NE(play, nullptr);
        press(((*play).*popup.button)());
        ASSERT_EQ((this->*popup.count)(), 1);
        screenshot(std::string("back_key_popup_") + popup.what + ".png");
        harness->back();
        harness->step(0.5);
        EXPECT_EQ((this->*popup.count)(), 0);
        EXPECT_EQ(screen<PlayScene>(), play);  // only the popup went
    }

    harness->back();  // the play scene's back button: the stage scene
    settle();
    ASSERT_NE(screen<StageScene>(), nullptr);
    harness->back();  // from the stage view: the top screen
    settle();
    ASSERT_NE(screen<TopScene>(), nullptr);
    EXPECT_FALSE(engine::Director::getInstance().isEnding());
    harness->back();  // the first screen: the game ends, as an app does on a phone
    EXPECT_TRUE(engine::Director::getInstance().isEnding());
}

// During a fade nothing takes a back press, so a second press cannot skip a screen.
TEST_F(BackKeyFlow, APressDuringAFadeIsIgnored) {
    launchAndConfigure();
    harness->tap(engine::Vec2(320, 200));  // Start: a fade into the play scene
    harness->back();
    settle();
    EXPECT_NE(screen<PlayScene>(), nullptr);
    EXPECT_FALSE(engine::Director::getInstance().isEnding());
}

}  // namespace
