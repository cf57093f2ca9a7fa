// Whole flows through the real scenes, headless, with a screenshot of each step: the first
// launch in the consent region into the tutorial and on to its next section, and the top
// screen's start into a miss and a retry.
#include <functional>
#include <string>

#include "app/splash_scene.h"
#include "app/top_scene.h"
#include "player/player_flags.h"
#include "engine/widgets/button.h"
#include "host/native_callbacks.h"
#include "play/illustration_view.h"
#include "play/play_scene.h"
#include "play/question_popup.h"
#include "play/result_popups.h"
#include "play/retry_popup.h"
#include "remote/consent_popup.h"
#include "tests/app/launch_fixture.h"

namespace {

using launch_test::jsonReply;

// The first node of type T under root, depth first.
template <class T>
std::shared_ptr<T> findUnder(const std::shared_ptr<engine::Node>& root) {
    // Null when there is no root or no match, so a test can also use it to show that a popup has
    // gone. The root itself is not tested, only what lies below it.
    if (!root) return nullptr;
    for (const auto& child : root->getChildren()) {
        // A child is tried before its own children, and its whole branch before the next sibling.
        if (auto hit = std::dynamic_pointer_cast<T>(child)) return hit;
        if (auto deeper = findUnder<T>(child)) return deeper;
    }
    return nullptr;
}

// Drives the scenes by taps alone, as a player would, and looks popups up in the node tree after
// each step. The server's replies are set in SetUp, ahead of the launch that each test starts
// itself.
class GameFlow : public launch_test::LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        server->on(launch_test::kConfigPath, jsonReply(launch_test::kCatalogue));
        server->on(launch_test::kConsentPath, jsonReply(launch_test::kConsentDocument));
    }
    // Asked for afresh at each use, because the running scene changes during a flow.
    std::shared_ptr<engine::Node> root() const { return harness->runningScene(); }
    void press(const std::shared_ptr<engine::Node>& button) {
        // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
        ASSERT_NE(button, nullptr);
        const engine::Size size = button->getContentSize();
        // The middle in the button's own coordinates, turned into the world point that tap is
        // given: a 100 by 40 button is hit at its (50, 20). No time passes here, so callers step
        // or settle afterwards.
        harness->tap(button->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    }
    // Closes the question panel the play scene opens with each section.
    void closeQuestion() {
        auto question = findUnder<QuestionPopup>(root());
        ASSERT_NE(question, nullptr);
        press(question->getCloseButton());
        harness->step(0.5);
    }
    // Taps a point of the illustration (picture pixels, y upwards) and waits out the flash.
    void tapIllustration(engine::Vec2 point) {
        auto play = screen<PlayScene>();
        ASSERT_NE(play, nullptr);
        ASSERT_NE(play->getIllustrationView(), nullptr);
        // Answers are given in picture pixels but the view draws the picture scaled: at a scale of
        // 0.5, picture point (80, 80) is (40, 40) in the view.
        const float scale = play->getIllustrationView()->getImageScale();
        harness->tap(play->getIllustrationView()->convertToWorldSpace(engine::Vec2(point.x * scale, point.y * scale)));
        harness->step(1.6);
    }
};

TEST_F(GameFlow, FirstLaunchInTheConsentRegionConsentsPlaysTheTutorialAndGoesOn) {
    // Plays the phone's side of the region check and reports a player inside the EEA. It has to be
    // in place before the launch for the consent popup to come up.
    host->onCall("checkGDPR", [] { NativeCallbacks::isLocationInEEA(); });
    launchAndConfigure();
    auto popup = findUnder<ConsentPopup>(root());
    ASSERT_NE(popup, nullptr);
    screenshot("flow1_1_consent.png");

    std::shared_ptr<engine::Button> consent;
    // A std::function, since the lambda calls itself by name. The button is known by its title
    // alone; if no title matches, consent stays null and press reports it.
    std::function<void(const std::shared_ptr<engine::Node>&)> walk = [&](const std::shared_ptr<engine::Node>& n) {
        for (const auto& child : n->getChildren()) {
            auto b = std::dynamic_pointer_cast<engine::Button>(child);
            if (b && b->getTitleText() == "Consent") consent = b;
            walk(child);
        }
    };
    walk(popup);
    press(consent);
    settle();
    // Consenting leads straight into the tutorial, stage 0 section 1, without a tap on the top
    // screen. The pointer is kept to show later that the scene was not replaced.
    auto play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getStageRecord().stageId, 0);
    EXPECT_EQ(play->getSectionId(), 1);
    EXPECT_TRUE(Singleton<PlayerFlags>::getInstance().isConsent());
    screenshot("flow1_2_tutorial_question.png");

    closeQuestion();
    screenshot("flow1_3_tutorial.png");
    // Taken from the section's own record, so the tap follows the catalogue if the answer moves.
    tapIllustration(play->getSectionRecord().answerCentre);
    auto clear = findUnder<ClearPopup>(root());
    ASSERT_NE(clear, nullptr);
    // The section already counts as cleared while the popup is still open, before anything is
    // pressed.
    EXPECT_EQ(stages().getSectionStatus(0, 1), StageManager::Cleared);
    screenshot("flow1_4_clear.png");

    // Two popups follow a hit: closing the first brings up the second, whose next button moves
    // from section 1 to 2.
    press(clear->getCloseButton());
    harness->step(0.5);
    auto next = findUnder<AnswerPopup>(root());
    ASSERT_NE(next, nullptr);
    screenshot("flow1_5_next.png");
    press(next->getNextButton());
    harness->step(0.5);
    EXPECT_EQ(screen<PlayScene>(), play);  // the same scene, the following section
    EXPECT_EQ(play->getStageRecord().stageId, 0);
    EXPECT_EQ(play->getSectionId(), 2);
    screenshot("flow1_6_second_section.png");
}

TEST_F(GameFlow, TopStartMissThenRetryReplaysTheSection) {
    // Consent is stored before the launch, so the flow begins on the top screen and not at the
    // consent popup.
    Singleton<PlayerFlags>::getInstance().updateConsent();
    launchAndConfigure();
    ASSERT_NE(screen<TopScene>(), nullptr);
    harness->tap(engine::Vec2(320, 200));  // start
    settle();
    auto play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getStageRecord().stageId, 0);  // a new player's first start: the tutorial
    EXPECT_EQ(play->getSectionId(), 1);
    closeQuestion();
    screenshot("flow2_1_play.png");

    tapIllustration(engine::Vec2(80, 80));  // far from the answer
    auto miss = findUnder<MissPopup>(root());
    ASSERT_NE(miss, nullptr);
    // A miss must leave the section's status short of cleared.
    EXPECT_NE(stages().getSectionStatus(0, 1), StageManager::Cleared);
    screenshot("flow2_2_miss.png");

    // The retry offer appears only once the miss popup is closed.
    press(miss->getCloseButton());
    harness->step(0.5);
    auto retry = findUnder<RetryPopup>(root());
    ASSERT_NE(retry, nullptr);
    screenshot("flow2_3_retry.png");
    press(retry->getAgainButton());
    harness->step(0.5);
    // The popup is gone while scene and section are unchanged: a retry starts the section again
    // inside the same PlayScene.
    EXPECT_EQ(findUnder<RetryPopup>(root()), nullptr);
    EXPECT_EQ(screen<PlayScene>(), play);
    EXPECT_EQ(play->getSectionId(), 1);
    screenshot("flow2_4_again.png");
}

}  // namespace
