/*
 * Tests the play scene as a whole: what opening a section shows, how setIllust swaps sections
 * within the same scene, when the review request appears, and when the header buttons may act.
 * Popups and the review dialog are children of the play layer, so many checks count or search
 * those children, while calls that leave the game are read from the scripted host. Stage status,
 * settings and the opening counter live outside the scene and outlast it, so tests that loop over
 * cases put them back before opening the next one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "player/player_flags.h"
#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/platform/key_value_store.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "navigation/stage_scene.h"
#include "play/hint_popups.h"
#include "play/illustration_view.h"
#include "play/play_scene.h"
#include "play/question_popup.h"
#include "play/result_popups.h"
#include "remote/remote_settings.h"
#include "settings/settings_popup.h"
#include "tests/play_scene/play_scene_fixture.h"
#include "util/singleton.h"

namespace {

class PlaySceneTest : public PlaySceneFixture {
protected:
    // Found by node name; each comparison adds 0 or 1. Several dialogs can be present at once when
    // nothing closes them.
    int reviewDialogs() const {
        int count = 0;
        for (const auto& child : play->getChildren()) count += child->getName() == "review_dialog";
        return count;
    }
    // The settings as a configuration document with this review_count leaves them.
    static void readReviewCount(int reviewCount) {
        // Goes through readSettings instead of setting a field, because having read a document
        // matters in itself: a review_count of 0 brings requests, while no document brings none.
        rapidjson::Document doc;
        doc.Parse(("{\"status_android\": {\"review_count\": " + std::to_string(reviewCount) + "}}").c_str());
        Singleton<RemoteSettings>::getInstance().readSettings(doc);
    }
    // Counts the views actually attached to the background, so an old one left behind by a section
    // change would show up even though the getter returns only the current one.
    int illustrationsOnBackground() const {
        int count = 0;
        for (const auto& child : play->getBackground()->getChildren()) {
            count += std::dynamic_pointer_cast<IllustrationView>(child) != nullptr;
        }
        return count;
    }
};

TEST_F(PlaySceneTest, OpeningShowsTheIllustrationUnderTheQuestionPanel) {
    openPlay(1, 1);
    ASSERT_TRUE(play->getIllustrationView());
    EXPECT_EQ(play->getIllustrationView()->getParent(), play->getBackground().get());
    EXPECT_EQ(play->getIllustrationView()->getPosition(), engine::Vec2(20, 150));
    EXPECT_FALSE(play->getChoiceBackground());

    // The panel opens by itself with the scene, before any button is pressed.
    ASSERT_EQ(popups<QuestionPopup>().size(), 1u);
    EXPECT_EQ(top<QuestionPopup>()->getQuestionLabel()->getString(), "針があるのに、ぬいものをしないものは？");
    EXPECT_EQ(Singleton<StageManager>::getInstance().getLastPlayedStage(), 1);
    EXPECT_EQ(Singleton<StageManager>::getInstance().getLastPlayedSection(), 1);
    // The screen name is built from the stage and section numbers, joined by an underscore.
    EXPECT_EQ(host->last("sendScreen").text(0), "ステージ1_1");
    EXPECT_GE(host->count("checkNetwork"), 1u);

    // Back at the left; config, question and hint leftwards from the right, 10 apart; the
    // question button alone 3 lower.
    EXPECT_LT(play->getBackButton()->getPositionX(), play->getHintButton()->getPositionX());
    // Positions are compared at the buttons' centres, so a gap of 10 between their edges is half
    // of both widths plus 10.
    EXPECT_FLOAT_EQ(play->getSettingsButton()->getPositionX() - play->getQuestionButton()->getPositionX(),
                    (play->getSettingsButton()->getContentSize().width + play->getQuestionButton()->getContentSize().width) / 2 + 10);
    EXPECT_FLOAT_EQ(play->getQuestionButton()->getPositionY(), play->getBackButton()->getPositionY() - 3);
    EXPECT_FLOAT_EQ(play->getHintButton()->getPositionY(), play->getBackButton()->getPositionY());
    screenshot("play_scene_question.png");

    // Closed first so that the press below reaches the header and the single panel found
    // afterwards is a new one.
    closeQuestions();
    screenshot("play_scene.png");
    // The question button opens the panel again.
    press(play->getQuestionButton());
    EXPECT_EQ(popups<QuestionPopup>().size(), 1u);
}

TEST_F(PlaySceneTest, ChoiceSectionNeedsSectionFourAndAnEmptyQuestion) {
    struct Case {
        int stage, section;
        bool choice;
    };
    // Stage 3 has a section 4 with a question and so stays an ordinary section, which shows that
    // the number alone does not decide. Stage 1 section 3 has a question as well and a different
    // number.
    const Case cases[] = {{1, 4, true}, {3, 4, false}, {1, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage << "-" << c.section);
        openPlay(c.stage, c.section);
        ASSERT_EQ(bool(play->getChoiceBackground()), c.choice);
        EXPECT_EQ(bool(play->getIllustrationView()), !c.choice);
        if (c.choice) {
            // The card lies inside the illustration's frame, at 0.9 or as large as fits.
            const engine::Rect card = play->getChoiceBackground()->getBoundingBox();
            const engine::Rect frame(IllustrationView::FRAME_LEFT, IllustrationView::FRAME_BOTTOM,
                                     IllustrationView::FRAME_WIDTH, IllustrationView::FRAME_HEIGHT);
            EXPECT_GE(card.getMinX(), frame.getMinX());
            EXPECT_GE(card.getMinY(), frame.getMinY());
            EXPECT_LE(card.getMaxX(), frame.getMaxX());
            EXPECT_LE(card.getMaxY(), frame.getMaxY());
            EXPECT_LE(play->getChoiceBackground()->getScale(), 0.9f);
            EXPECT_EQ(play->getChoiceBackground()->getParent(), play->getBackground().get());
            EXPECT_EQ(illustrationsOnBackground(), 0);
        }
        // The question panel opens on a choice section too.
        EXPECT_EQ(popups<QuestionPopup>().size(), 1u);
    }
}

TEST_F(PlaySceneTest, ReopeningASectionReplacesTheIllustrationAndKeepsTheHeader) {
    openPlay(1, 1);
    // Holding the old view keeps it alive after the scene lets it go, so its missing parent can
    // still be checked. The back button is held to show that the header is the same object
    // afterwards.
    const auto first = play->getIllustrationView();
    const auto back = play->getBackButton();
    play->setIllust(1, 4);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_FALSE(play->getIllustrationView());
    ASSERT_TRUE(play->getChoiceBackground());
    const auto choice = play->getChoiceBackground();
    // Goes from a choice section back to an ordinary one, so both directions of the swap are
    // covered. No panel is closed on the way, hence one from openPlay and one from each setIllust
    // at the end.
    play->setIllust(2, 1);
    EXPECT_EQ(choice->getParent(), nullptr);
    EXPECT_FALSE(play->getChoiceBackground());
    EXPECT_EQ(illustrationsOnBackground(), 1);
    EXPECT_EQ(play->getBackButton(), back);
    EXPECT_EQ(play->getStageRecord().stageId, 2);
    EXPECT_EQ(play->getSectionRecord().sectionName, "フライパン");
    // A retry opens the panel as well.
    EXPECT_EQ(popups<QuestionPopup>().size(), 3u);
}

TEST_F(PlaySceneTest, UnknownSectionOpensAnEmptySectionWithoutFailing) {
    // The catalogue has neither stage 9 nor a section 7, so the scene works with a record whose id
    // is 0.
    openPlay(9, 7);
    EXPECT_EQ(play->getSectionRecord().sectionId, 0);
    ASSERT_TRUE(play->getIllustrationView());
    EXPECT_EQ(popups<QuestionPopup>().size(), 1u);
    // The answer box has no area: a tap in the frame is a miss.
    closeQuestions();
    harness->tap(pictureToWorld(300, 400));
    // The verdict comes only after the tap's flash, so the popup is looked for once that has run
    // out.
    harness->step(1.5);
    EXPECT_EQ(popups<MissPopup>().size(), 1u);
}

TEST_F(PlaySceneTest, ReviewRequestComesEveryReviewCountOpenings) {
    struct Case {
        std::optional<int> reviewCount;  // none: no configuration document read
        std::vector<int> shownAt;  // 1-based openings, of nine
    };
    // A count of 3 asks on openings 3, 6 and 9. Both 1 and 0 ask on each opening, so 0 does not
    // switch the request off; only the case without a document stays silent.
    const Case cases[] = {{3, {3, 6, 9}}, {1, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {0, {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {std::nullopt, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reviewCount ? std::to_string(*c.reviewCount) : "no document");
        // The counter is kept in the key-value store and would carry over from the case before,
        // shifting the openings at which the request appears.
        engine::Director::getInstance().getKeyValueStore().remove("reachedToThreshold");
        Singleton<RemoteSettings>::getInstance().reset();
        if (c.reviewCount) readReviewCount(*c.reviewCount);
        std::vector<int> shownAt;
        // This counts as the first opening, so the loop below starts at 2.
        openPlay(1, 1);
        if (reviewDialogs() > 0) shownAt.push_back(1);
        // The section is 1 + opening % 3, which gives 3, 1, 2, 3 and so on, and leaves out the
        // choice section 4.
        for (int opening = 2; opening <= 9; ++opening) {
            // Dialogs are not closed here and pile up in the same scene, so an opening showed one
            // only if the number grew.
            const int before = reviewDialogs();
            // Next-section openings and retries count alike.
            play->setIllust(1, 1 + opening % 3);
            if (reviewDialogs() > before) shownAt.push_back(opening);
        }
        EXPECT_EQ(shownAt, c.shownAt);
    }
}

TEST_F(PlaySceneTest, ReviewDialogIsModalUntilNoThanks) {
    readReviewCount(1);
    openPlay(1, 1);
    ASSERT_EQ(reviewDialogs(), 1);
    // Gives the dialog time to finish growing; its card is expected at full scale below.
    harness->step(0.2);
    screenshot("play_review.png");
    auto dialog = play->getChildByName("review_dialog");
    ASSERT_EQ(dialog->getChildrenCount(), 1u);
    auto bg = dialog->getChildren().front();
    EXPECT_FLOAT_EQ(bg->getScale(), 1.0f);

    // Checks both the disabled state and a real press. If the back button had still acted, the
    // running scene would no longer be this one.
    for (const auto& button : {play->getBackButton(), play->getSettingsButton(), play->getQuestionButton(), play->getHintButton()}) {
        EXPECT_FALSE(button->isTouchEnabled());
        press(button);
    }
    // The overlay takes every touch: the question panel's close button, left uncovered by the
    // dialog, cannot be reached through it.
    press(top<QuestionPopup>()->getCloseButton());
    EXPECT_EQ(popups<QuestionPopup>().size(), 1u);
    EXPECT_EQ(engine::Director::getInstance().getRunningScene(), std::static_pointer_cast<engine::Scene>(play));

    // No-thanks: the dialog shrinks away and the header works again; nothing is recorded.
    std::shared_ptr<engine::Node> noThanks;
    // The buttons are told apart by place: the one furthest left is no-thanks and the one furthest
    // right is the review button. A change of layout that swaps them would break the tests that
    // search this way.
    for (const auto& child : bg->getChildren()) {
        if (auto button = std::dynamic_pointer_cast<engine::Button>(child)) {
            if (!noThanks || button->getPositionX() < noThanks->getPositionX()) noThanks = button;
        }
    }
    press(noThanks);
    // The dialog is removed after its shrinking animation, so it is counted only once that has had
    // time to end.
    harness->step(0.2);
    EXPECT_EQ(reviewDialogs(), 0);
    EXPECT_TRUE(play->getQuestionButton()->isTouchEnabled());
    // Declining leaves the flag as it was, so the player can be asked again at a later opening.
    EXPECT_TRUE(Singleton<PlayerFlags>::getInstance().isReviewUnwritten());
    EXPECT_EQ(host->count("openURL"), 0u);
    closeQuestions();
    press(play->getQuestionButton());
    EXPECT_EQ(popups<QuestionPopup>().size(), 1u);
}

TEST_F(PlaySceneTest, ReviewButtonOpensTheLinkAndEndsTheRequests) {
    readReviewCount(1);
    // Set before the scene opens, so the link is in place whenever the review button reads it.
    Singleton<RemoteSettings>::getInstance().share_link = "https://enazo.example.com/app";
    openPlay(1, 1);
    harness->step(0.2);
    auto dialog = play->getChildByName("review_dialog");
    // Fatal on purpose, since the lines below go through the dialog's children.
    ASSERT_TRUE(dialog) << "the review request is shown";
    ASSERT_FALSE(dialog->getChildren().empty());
    auto bg = dialog->getChildren().front();
    std::shared_ptr<engine::Node> review;
    for (const auto& child : bg->getChildren()) {
        if (auto button = std::dynamic_pointer_cast<engine::Button>(child)) {
            if (!review || button->getPositionX() > review->getPositionX()) review = button;
        }
    }
    ASSERT_TRUE(review) << "the request has its buttons";
    press(review);
    // Unlike no-thanks above, the dialog is expected to be gone right after the press, without
    // further stepping.
    EXPECT_EQ(reviewDialogs(), 0);
    EXPECT_EQ(host->count("openURL"), 1u);
    EXPECT_EQ(host->last("openURL").text(0), "https://enazo.example.com/app");
    EXPECT_FALSE(Singleton<PlayerFlags>::getInstance().isReviewUnwritten());
    EXPECT_TRUE(play->getHintButton()->isTouchEnabled());
    // Once written, openings no longer count either: the counter is asked only while wanted.
    readReviewCount(5);
    auto& store = engine::Director::getInstance().getKeyValueStore();
    // The comparison of the counter is the firmer check: with a review_count of 5, a few openings
    // might bring no dialog even if they were still counted.
    const int counted = store.getInt("reachedToThreshold", 0);
    for (int i = 0; i < 4; ++i) play->setIllust(1, 2);
    EXPECT_EQ(reviewDialogs(), 0);
    EXPECT_EQ(store.getInt("reachedToThreshold", 0), counted);
}

TEST_F(PlaySceneTest, ReviewCallbackRunsOnlyOnTheReviewButton) {
    openPlay(1, 1);
    int reviewed = 0;
    // Opens the dialog directly with a callback of the test's own, so the button is tried apart
    // from the link and the flag that the scene's own request involves.
    play->showReviewDialog("text", [&] { ++reviewed; });
    harness->step(0.2);
    auto bg = play->getChildByName("review_dialog")->getChildren().front();
    std::shared_ptr<engine::Node> review;
    for (const auto& child : bg->getChildren()) {
        if (auto button = std::dynamic_pointer_cast<engine::Button>(child)) {
            if (!review || button->getPositionX() > review->getPositionX()) review = button;
        }
    }
    press(review);
    EXPECT_EQ(reviewed, 1);
}

TEST_F(PlaySceneTest, SettingsShareSendsTheTextWithTheLinkAndTheIcon) {
    Singleton<RemoteSettings>::getInstance().share_link = "https://enazo.example.com/app";
    openPlay(1, 1);
    closeQuestions();
    press(play->getSettingsButton());
    auto config = top<SettingsPopup>();
    ASSERT_TRUE(config);
    ASSERT_TRUE(config->onShare);
    // Calls the callback that the scene gave to the popup instead of pressing a button in it. The
    // text sent is a fixed sentence, a line break and the share link, with the icon's path as the
    // second argument.
    config->onShare();
    EXPECT_EQ(host->last("shareTwitter").text(0),
              "絵の中から答えをさがす謎解きゲーム「えなぞ」で遊んでいるよ！\nhttps://enazo.example.com/app");
    EXPECT_EQ(host->last("shareTwitter").text(1), "image/icon.png");
}

TEST_F(PlaySceneTest, BackButtonLeadsToAFreshStageScene) {
    openPlay(1, 1);
    closeQuestions();
    press(play->getBackButton());
    // Leaves time for the change of scene before the running scene is read.
    harness->step(0.6);
    EXPECT_TRUE(std::dynamic_pointer_cast<StageScene>(harness->runningScene()));
}

// One verdict and one popup at a time: while a tap's flash runs, no header button acts; the
// verdict then opens alone, and the header works again for the section that follows.
TEST_F(PlaySceneTest, HeaderIgnoresPressesWhileATapIsBeingJudged) {
    // Holds pointers to the getters, not the buttons themselves, because each case opens a new
    // scene with its own header.
    const struct {
        const char* name;
        std::shared_ptr<engine::Button> (PlayScene::*button)() const;
    } cases[] = {
        {"back", &PlayScene::getBackButton},
        {"settings", &PlayScene::getSettingsButton},
        {"question", &PlayScene::getQuestionButton},
        {"hint", &PlayScene::getHintButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left this section cleared. Without the reset, the Cleared check at the
        // end would pass even if the tap had done nothing.
        Singleton<StageManager>::getInstance().setSectionStatus(1, 1, StageManager::Open);
        openPlay(1, 1);
        closeQuestions();
        harness->tap(pictureToWorld(300, 500));  // on the answer
        harness->step(0.7);                       // the flash is still running
        // Pressed 0.7 s into the flash. The second stepped below then runs past its end, so the
        // verdict has arrived when the children are counted.
        press(((*play).*c.button)());
        harness->step(1);
        EXPECT_EQ(std::dynamic_pointer_cast<PlayScene>(harness->runningScene()), play);
        const auto& children = play->getChildren();
        // A popup opened by the header press would be a third child, either above or below the
        // verdict.
        ASSERT_EQ(children.size(), 2u) << "the background and nothing but the verdict over it";
        EXPECT_TRUE(std::dynamic_pointer_cast<ClearPopup>(children.back()));
        EXPECT_EQ(Singleton<StageManager>::getInstance().getSectionStatus(1, 1), StageManager::Cleared);
    }

    // Continues in the scene of the last case to show that the header is blocked only for a while.
    // Closing the verdict brings the explanation, and its next button moves on to section 2.
    auto clear = top<ClearPopup>();
    ASSERT_TRUE(clear) << "the verdict is shown";
    press(clear->getCloseButton());
    auto answer = top<AnswerPopup>();
    ASSERT_TRUE(answer) << "the explanation follows the verdict";
    press(answer->getNextButton());
    // Section 2 opens its own question panel, which has to go before the hint button can be
    // reached.
    closeQuestions();
    ASSERT_EQ(play->getSectionId(), 2);
    press(play->getHintButton());
    EXPECT_TRUE(top<HintOfferPopup>());
}

}  // namespace
