/*
 * Plays a section to its end and checks what follows: the popups shown, the statuses stored and
 * the calls made to the host. A clear leads from ClearPopup to AnswerPopup, whose buttons start
 * the next section, share or leave for the stage list; a miss leads from MissPopup to RetryPopup.
 * Tests enter this chain by tapping the picture or by calling openClear and openMiss on the scene.
 * Statuses, settings and stored flags live in shared objects and carry over from one table row to
 * the next, so rows set the values they depend on before openPlay.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/key_value_store.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "navigation/stage_scene.h"
#include "host/native_manager.h"
#include "play/illustration_view.h"
#include "play/play_scene.h"
#include "play/question_popup.h"
#include "play/result_popups.h"
#include "play/retry_popup.h"
#include "remote/remote_settings.h"
#include "tests/play_scene/play_scene_fixture.h"
#include "util/singleton.h"

namespace {

class ResultFlowTest : public PlaySceneFixture {
protected:
    StageManager& stages() { return Singleton<StageManager>::getInstance(); }
    engine::KeyValueStore& store() { return engine::Director::getInstance().getKeyValueStore(); }

    // Clears the section on screen and closes the clear popup: the next screen is left open.
    std::shared_ptr<AnswerPopup> clearAndClose() {
        play->openClear();
        auto popup = top<ClearPopup>();
        // An ASSERT would not compile in a function that returns a value, so a missing popup is
        // recorded here and the null result lets the caller stop with its own ASSERT.
        EXPECT_TRUE(popup);
        if (!popup) return nullptr;
        press(popup->getCloseButton());
        // The local pointer keeps the popup alive after it leaves the scene, so its parent can
        // still be read.
        EXPECT_EQ(popup->getParent(), nullptr);
        return top<AnswerPopup>();
    }
};

TEST_F(ResultFlowTest, TapIsJudgedIntoTheClearOrTheMissPopup) {
    struct Case {
        engine::Vec2 picturePoint;
        bool clear;
        const char* screen;
    };
    const Case cases[] = {{{300, 500}, true, "正解1_1"}, {{350, 540}, true, "正解1_1"}, {{100, 700}, false, "不正解1_1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // The rows share section 1-1 and the first two clear it. Without this reset the miss row
        // would find Cleared where it expects Locked.
        stages().setSectionStatus(1, 1, StageManager::Locked);
        openPlay(1, 1);
        closeQuestions();
        // Drops the calls made while opening the scene, so the banner count below covers the tap
        // and its result alone.
        host->clearCalls();
        harness->tap(pictureToWorld(c.picturePoint.x, c.picturePoint.y));
        harness->step(1.5);
        EXPECT_EQ(popups<ClearPopup>().size(), c.clear ? 1u : 0u);
        EXPECT_EQ(popups<MissPopup>().size(), c.clear ? 0u : 1u);
        EXPECT_EQ(host->last("sendScreen").text(0), c.screen);
        EXPECT_EQ(host->count("hideFooterBanner"), 1u);
        EXPECT_EQ(stages().getSectionStatus(1, 1), c.clear ? StageManager::Cleared : StageManager::Locked);
        screenshot(c.clear ? "play_clear_popup.png" : "play_miss_popup.png");
    }
}

TEST_F(ResultFlowTest, ClearMarksTheSectionAndOpensTheNextOne) {
    struct Case {
        int stage, section;
        int nextStage, nextSection;
        StageManager::StageStatus nextBefore, nextAfter;
    };
    const Case cases[] = {
        {1, 1, 1, 2, StageManager::Locked, StageManager::Open},
        {1, 4, 2, 1, StageManager::Locked, StageManager::Open},      // last of its stage
        {3, 4, 1, 1, StageManager::Locked, StageManager::Open},      // last of the catalogue
        {2, 1, 2, 2, StageManager::Cleared, StageManager::Cleared},  // a cleared next stays so
        {1, 2, 1, 3, StageManager::Open, StageManager::Open},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stage << "-" << c.section);
        // Earlier rows change these statuses. The first row clears 1-1, which is the next section
        // of the 3-4 row: left Cleared it would stay Cleared, and the step from Locked to Open
        // would go untested.
        stages().setSectionStatus(c.nextStage, c.nextSection, c.nextBefore);
        openPlay(c.stage, c.section);
        play->openClear();
        // openClear stores both statuses itself, before any popup is closed.
        EXPECT_EQ(stages().getSectionStatus(c.stage, c.section), StageManager::Cleared);
        EXPECT_EQ(stages().getSectionStatus(c.nextStage, c.nextSection), c.nextAfter);

        // This calls openClear a second time for the same section, which is why the statuses are
        // checked above it.
        auto next = clearAndClose();
        ASSERT_TRUE(next);
        press(next->getNextButton());
        EXPECT_EQ(next->getParent(), nullptr);
        EXPECT_EQ(play->getStageRecord().stageId, c.nextStage);
        EXPECT_EQ(play->getSectionId(), c.nextSection);
        EXPECT_EQ(host->last("sendScreen").text(0),
                  "ステージ" + std::to_string(c.nextStage) + "_" + std::to_string(c.nextSection));
    }
}

// With one section in the catalogue, the section after it is itself: clearing it must not
// reopen it.
TEST_F(ResultFlowTest, ClearingTheOnlySectionKeepsItCleared) {
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before initStageData runs.
    std::ofstream(engine::Director::getInstance().getFileUtils().getWritablePath() + "data.json") << R"({"data": [
  {"stageId": 1, "stageName": "リビング", "illust": "s01_living.png", "group": 1, "section": [
   {"sectionId": 1, "sectionName": "とけい", "question": "ひとつだけ", "answer": "とけい",
    "answer_image": "s01_living_1.png", "hint": "", "answer_x": 300, "answer_y": 500, "answer_w": 100, "answer_h": 80}]}
]})";
    // Drops the catalogue already loaded, so that the one-section file takes its place.
    stages().clearCatalogue();
    stages().initStageData();
    openPlay(1, 1);
    closeQuestions();
    harness->tap(pictureToWorld(300, 500));
    harness->step(1.5);
    ASSERT_EQ(popups<ClearPopup>().size(), 1u);
    EXPECT_EQ(stages().getSectionStatus(1, 1), StageManager::Cleared);
}

TEST_F(ResultFlowTest, ClearingAgainKeepsTheClear) {
    stages().setSectionStatus(1, 1, StageManager::Cleared);
    stages().setSectionStatus(1, 2, StageManager::Cleared);
    openPlay(1, 1);
    play->openClear();
    EXPECT_EQ(stages().getSectionStatus(1, 1), StageManager::Cleared);
    EXPECT_EQ(stages().getSectionStatus(1, 2), StageManager::Cleared);
}

TEST_F(ResultFlowTest, NextScreenShowsTheAnswerAndPlaysTheNextSectionInTheSameScene) {
    openPlay(1, 1);
    const auto scene = engine::Director::getInstance().getRunningScene();
    // Holding the old view keeps it alive after the switch, so the test can see that it was
    // detached from the scene.
    const auto oldIllust = play->getIllustrationView();
    auto next = clearAndClose();
    ASSERT_TRUE(next);
    EXPECT_EQ(host->last("hideRectangle").args.at(0), engine::HostArg(int(NativeManager::ResultRectangle)));
    EXPECT_GT(next->getAnswerImage()->getContentSize().width, 0);
    EXPECT_EQ(next->getExplanationLabel()->getString(), "答えは「とけい」！\n針はあっても、ぬいものはしないね。");
    // A short explanation leaves the scroll area at 300 high; the next test covers one that
    // outgrows it.
    EXPECT_FLOAT_EQ(next->getExplanationBox()->getInnerContainerSize().height, 300);
    harness->step(0.1);
    screenshot("play_next.png");

    press(next->getNextButton());
    EXPECT_EQ(engine::Director::getInstance().getRunningScene(), scene);
    EXPECT_EQ(oldIllust->getParent(), nullptr);
    ASSERT_TRUE(play->getIllustrationView());
    EXPECT_EQ(play->getSectionRecord().sectionName, "いす");
    // The new question is already above where the next screen was.
    EXPECT_EQ(popups<AnswerPopup>().size(), 0u);
    EXPECT_EQ(popups<QuestionPopup>().size(), 2u);
}

TEST_F(ResultFlowTest, LongExplanationScrollsWithRoomBelowIt) {
    openPlay(1, 1);
    // This is a copy: the longer answer goes to the popup opened below and leaves the scene's own
    // record alone.
    auto section = play->getSectionRecord();
    section.answer = std::string(40, 'x');
    for (int i = 0; i < 20; ++i) section.answer += "\nもう一行の説明";
    auto next = ModalPopup::open<AnswerPopup>(*play, play->getStageRecord(), section);
    const float labelHeight = next->getExplanationLabel()->getContentSize().height;
    // The two formulas below hold for a label at least as tall as the 300 minimum, so the text has
    // to be long enough first.
    ASSERT_GE(labelHeight, 300);
    EXPECT_FLOAT_EQ(next->getExplanationBox()->getInnerContainerSize().height, labelHeight + 60);
    // The label's middle sits 40 plus half its height below the top. For a label 400 high the area
    // is 460 and the middle is at 220, so the text spans 20 to 420: 40 free above it and 20 below.
    EXPECT_FLOAT_EQ(next->getExplanationLabel()->getPositionY(), labelHeight + 60 - labelHeight / 2 - 40);
}

TEST_F(ResultFlowTest, MissPopupLeadsToTheRetryScreen) {
    openPlay(1, 1);
    play->openMiss();
    auto miss = top<MissPopup>();
    ASSERT_TRUE(miss);
    EXPECT_EQ(host->last("sendScreen").text(0), "不正解1_1");
    press(miss->getCloseButton());
    EXPECT_EQ(miss->getParent(), nullptr);
    // The button can still be asked after the popup is gone, because miss owns it; the press must
    // have disabled it.
    EXPECT_FALSE(miss->getCloseButton()->isEnabled());
    EXPECT_TRUE(top<RetryPopup>());
    EXPECT_EQ(stages().getSectionStatus(1, 1), StageManager::Locked);
}

TEST_F(ResultFlowTest, ResultPopupsSwallowTouchesBelowThem) {
    openPlay(1, 1);
    closeQuestions();
    play->openMiss();
    host->clearCalls();
    // The same point counts as a clear in the tap test, so the absence of a ClearPopup shows that
    // the miss popup took the touch.
    harness->tap(pictureToWorld(300, 500));
    press(play->getQuestionButton());
    harness->step(1.5);
    EXPECT_EQ(popups<ClearPopup>().size(), 0u);
    EXPECT_EQ(popups<QuestionPopup>().size(), 0u);
    EXPECT_EQ(popups<MissPopup>().size(), 1u);
}

TEST_F(ResultFlowTest, RetentionIsSentOnceWhenTheClearCountMeetsTheMilestone) {
    // The event needs the count to equal the milestone, not just reach it. With a milestone of 2,
    // one section cleared before plus 1-1 makes 2 and sends; two before plus 1-1 makes 3 and does
    // not.
    struct Case {
        const char* name;
        int milestone;
        int clearedBefore;  // sections of stage 2 cleared beforehand
        bool alreadySent;
        int stage, section;  // the section cleared
        size_t sent;
    };
    const Case cases[] = {
        {"meets it", 2, 1, false, 1, 1, 1},
        {"already sent", 2, 1, true, 1, 1, 0},
        {"jumps past it", 2, 2, false, 1, 1, 0},
        // A section the catalogue lacks leaves the count at 0: a milestone of 0 names none.
        {"no milestone", 0, 0, false, 9, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first row leaves this flag set, which would silence the rows after it.
        store().remove("RetentionSended");
        for (int i = 1; i <= 2; ++i) {
            // Stage 2 is used because clearing 1-1 opens 1-2 and so leaves these statuses alone.
            stages().setSectionStatus(2, i, i <= c.clearedBefore ? StageManager::Cleared : StageManager::Locked);
        }
        stages().setSectionStatus(1, 1, StageManager::Locked);
        if (c.alreadySent) store().setBool("RetentionSended", true);
        // Despite its name, this setting is compared with the number of cleared sections, not with
        // a stage id.
        Singleton<RemoteSettings>::getInstance().cpe_stage_id = c.milestone;
        host->clearCalls();

        openPlay(c.stage, c.section);
        ASSERT_TRUE(clearAndClose());
        EXPECT_EQ(host->count("sendRetention"), c.sent);
        if (c.sent) {
            EXPECT_EQ(host->last("sendRetention").text(0), std::to_string(c.milestone) + "clear");
            // This is the same flag that the "already sent" row sets by hand.
            EXPECT_TRUE(store().getBool("RetentionSended", false));
            // Clearing the same section again keeps the count where it was: no second event.
            openPlay(1, 1);
            ASSERT_TRUE(clearAndClose());
            EXPECT_EQ(host->count("sendRetention"), c.sent);
        }
    }
}

TEST_F(ResultFlowTest, ShareSendsTheFilledTextAndTheIllustration) {
    struct Case {
        const char* link;
        const char* message;
    };
    const Case cases[] = {
        {"https://enazo.example.com/app", "「リビング」の「とけい」を解いたよ！ #えなぞ\nhttps://enazo.example.com/app"},
        {"", "「リビング」の「とけい」を解いたよ！ #えなぞ\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        Singleton<RemoteSettings>::getInstance().share_link = c.link;
        openPlay(1, 1);
        auto next = clearAndClose();
        ASSERT_TRUE(next);
        press(next->getShareButton());
        // Sharing leaves the popup open, still a child of the play scene.
        EXPECT_EQ(next->getParent(), play.get());
        EXPECT_EQ(host->last("shareTwitter").text(0), c.message);
        // The second argument is a path to the picture file, which must be absolute and exist when
        // the call is made.
        const std::string image = host->last("shareTwitter").text(1);
        EXPECT_TRUE(std::filesystem::path(image).is_absolute()) << image;
        EXPECT_TRUE(std::filesystem::exists(image)) << image;
        EXPECT_EQ(std::filesystem::path(image).filename(), "s01_living.png");
    }
}

TEST_F(ResultFlowTest, ShareTextOnlyFillsTheTwoNames) {
    struct Case {
        const char* format;
        const char* text;
    };
    // The first two %s take the names in order and a third stays as text. %% becomes a single %,
    // while other specifiers and a lone % at the end pass through unchanged.
    const Case cases[] = {
        {"「%s」の「%s」", "「A」の「B」"}, {"%s", "A"},       {"%s %s %s", "A B %s"},
        {"100%% %s", "100% A"},          {"%d %n %x", "%d %n %x"}, {"trailing %", "trailing %"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnswerPopup::formatShareText(c.format, "A", "B"), c.text) << c.format;
    }
    // A name that holds a placeholder is put in as it is.
    EXPECT_EQ(AnswerPopup::formatShareText("%s/%s", "%s", "B"), "%s/B");
}

TEST_F(ResultFlowTest, ListButtonLeavesForTheStageScene) {
    openPlay(1, 1);
    auto next = clearAndClose();
    ASSERT_TRUE(next);
    // Closing the clear popup has already sent a hideRectangle with the same argument. Without
    // this line the check below would pass even if the list button sent nothing.
    host->clearCalls();
    press(next->getListButton());
    EXPECT_EQ(host->last("hideRectangle").args.at(0), engine::HostArg(int(NativeManager::ResultRectangle)));
    // The scene change takes time, so the running scene is read only after stepping.
    harness->step(0.6);
    EXPECT_TRUE(std::dynamic_pointer_cast<StageScene>(harness->runningScene()));
}

}  // namespace
