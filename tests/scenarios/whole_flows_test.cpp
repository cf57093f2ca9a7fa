// Whole flows of a player, each headless from launch: the answer routes after a miss (keyword,
// the messaging account, reward video won and lost), the stage list's locked stages, a chapter
// cleared into the next, the last section of the game, and the review request over launches
// offline and online. Every step is a
// tap at a screen position; the host answers its dialogs and videos on a later frame, as a
// phone does. Each step checks what the player sees and what the store holds.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/top_scene.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "host/native_callbacks.h"
#include "navigation/group_list_layer.h"
#include "navigation/group_popup.h"
#include "navigation/section_list_layer.h"
#include "navigation/stage_scene.h"
#include "play/illustration_view.h"
#include "play/play_scene.h"
#include "play/question_popup.h"
#include "play/result_popups.h"
#include "play/retry_popup.h"
#include "player/player_flags.h"
#include "tests/app/launch_fixture.h"

namespace {

using launch_test::jsonReply;

// Two chapters of three stages each; stage 1 has two sections, the others one. The keyword
// route is on; no review request and no trap popup get in the way.
constexpr char kTwoChapters[] = R"({
  "status_android": {"use_line_at": 1, "answer_key": "open sesame", "review_count": 99,
                     "share_link": "https://enazo.example.com/app"},
  "data": [
    {"stageId": 1, "stageName": "living", "illust": "s01_living.png", "group": 1,
     "section": [{"sectionId": 1, "sectionName": "ball", "question": "q1-1", "answer": "a1-1",
                  "answer_image": "s01_living_1.png",
                  "answer_x": 355, "answer_y": 125, "answer_w": 130, "answer_h": 130},
                 {"sectionId": 2, "sectionName": "cat", "question": "q1-2", "answer": "a1-2",
                  "answer_image": "s01_living_2.png",
                  "answer_x": 364, "answer_y": 467, "answer_w": 112, "answer_h": 138}]},
    {"stageId": 2, "stageName": "kitchen", "illust": "s02_kitchen.png", "group": 1,
     "section": [{"sectionId": 1, "sectionName": "pot", "question": "q2-1", "answer": "a2-1",
                  "answer_image": "s02_kitchen_1.png",
                  "answer_x": 110, "answer_y": 461, "answer_w": 172, "answer_h": 598}]},
    {"stageId": 3, "stageName": "kitchen again", "illust": "s02_kitchen.png", "group": 1,
     "section": [{"sectionId": 1, "sectionName": "pan", "question": "q3-1", "answer": "a3-1",
                  "answer_image": "s02_kitchen_2.png",
                  "answer_x": 299, "answer_y": 425, "answer_w": 206, "answer_h": 86}]},
    {"stageId": 4, "stageName": "park", "illust": "s01_living.png", "group": 2,
     "section": [{"sectionId": 1, "sectionName": "swing", "question": "q4-1", "answer": "a4-1",
                  "answer_image": "s01_living_1.png",
                  "answer_x": 355, "answer_y": 125, "answer_w": 130, "answer_h": 130}]},
    {"stageId": 5, "stageName": "farm", "illust": "s01_living.png", "group": 2,
     "section": [{"sectionId": 1, "sectionName": "cow", "question": "q5-1", "answer": "a5-1",
                  "answer_image": "s01_living_2.png",
                  "answer_x": 364, "answer_y": 467, "answer_w": 112, "answer_h": 138}]},
    {"stageId": 6, "stageName": "sea", "illust": "s02_kitchen.png", "group": 2,
     "section": [{"sectionId": 1, "sectionName": "boat", "question": "q6-1", "answer": "a6-1",
                  "answer_image": "s02_kitchen_1.png",
                  "answer_x": 110, "answer_y": 461, "answer_w": 172, "answer_h": 598}]}
  ]
})";
constexpr char kKeyword[] = "open sesame";

// The two chapters with another review interval.
std::string twoChaptersWithReviewCount(int reviewCount) {
    std::string document = kTwoChapters;
    const std::string key = "\"review_count\": 99";
    document.replace(document.find(key), key.size(), "\"review_count\": " + std::to_string(reviewCount));
    return document;
}

// The first node of type T under root, depth first.
template <class T>
std::shared_ptr<T> findUnder(const std::shared_ptr<engine::Node>& root) {
    if (!root) return nullptr;
    for (const auto& child : root->getChildren()) {
        if (auto hit = std::dynamic_pointer_cast<T>(child)) return hit;
        if (auto deeper = findUnder<T>(child)) return deeper;
    }
    return nullptr;
}

// Whether some visible label under root shows exactly text.
bool showsText(const std::shared_ptr<engine::Node>& root, const std::string& text) {
    if (!root || !root->isVisible()) return false;
    for (const auto& child : root->getChildren()) {
        auto label = std::dynamic_pointer_cast<engine::Label>(child);
        if (label && label->isVisible() && label->getString() == text) return true;
        if (showsText(child, text)) return true;
    }
    return false;
}

class WholeFlow : public launch_test::LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        server->on(launch_test::kConfigPath, jsonReply(kTwoChapters));
        // A player outside the consent region, as on most launches.
        Singleton<PlayerFlags>::getInstance().updateConsent();
    }

    std::shared_ptr<engine::Node> root() const { return harness->runningScene(); }
    template <class T>
    std::shared_ptr<T> shown() const { return findUnder<T>(root()); }

    // Taps the centre of a node where it is drawn.
    void press(const std::shared_ptr<engine::Node>& node) {
        ASSERT_NE(node, nullptr);
        const engine::Size size = node->getContentSize();
        harness->tap(node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    }

    // Launch, the top screen's start, and the question panel of the section it opens closed.
    void launchIntoPlay() {
        launchAndConfigure();
        ASSERT_NE(screen<TopScene>(), nullptr);
        harness->tap(engine::Vec2(320, 200));  // start
        settle();
        ASSERT_NE(screen<PlayScene>(), nullptr);
        closeQuestion();
    }
    void closeQuestion() {
        auto question = shown<QuestionPopup>();
        ASSERT_NE(question, nullptr);
        press(question->getCloseButton());
        harness->step(0.2);
    }
    // Taps a picture point of the illustration and waits out the flash.
    void tapPicture(engine::Vec2 picturePoint) {
        auto view = screen<PlayScene>()->getIllustrationView();
        ASSERT_NE(view, nullptr);
        const float scale = view->getImageScale();
        harness->tap(view->convertToWorldSpace(picturePoint * scale));
        harness->step(1.6);
    }
    void tapAnswer() { tapPicture(screen<PlayScene>()->getSectionRecord().answerCentre); }
    // A miss, then the miss popup closed onto the retry screen.
    void missIntoRetry() {
        tapPicture(engine::Vec2(20, 20));
        auto miss = shown<MissPopup>();
        ASSERT_NE(miss, nullptr);
        press(miss->getCloseButton());
        harness->step(0.2);
        ASSERT_NE(shown<RetryPopup>(), nullptr);
    }
    // Presses a node and lets go without stepping a frame after: what the release hands to
    // the next frame has not run yet.
    void release(const std::shared_ptr<engine::Node>& node) {
        ASSERT_NE(node, nullptr);
        const engine::Size size = node->getContentSize();
        const engine::Vec2 at = node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
        harness->touchDown(0, at);
        harness->stepFrames(1);
        harness->touchUp(0, at);
    }
    // A returning player whose progress is set: no first-boot seeding overwrites it.
    void playedBefore(const std::vector<std::pair<int, int>>& cleared, std::pair<int, int> open) {
        Singleton<PlayerFlags>::getInstance().updateFirstBoot();
        for (const auto& [stage, section] : cleared) {
            stages().setSectionStatus(stage, section, StageManager::Cleared);
        }
        stages().setSectionStatus(open.first, open.second, StageManager::Open);
        stages().setLastPlayedStage(open.first);
        stages().setLastPlayedSection(open.second);
    }
    // Types into the box being edited, as the keyboard does.
    void type(const std::string& text) {
        engine::EditBox* box = engine::EditBox::getEditing();
        ASSERT_NE(box, nullptr) << "no box is being edited";
        box->insertText(text);
    }
    // The buttons of the dialog open on top of the retry screen, in the order it adds them.
    std::vector<std::shared_ptr<engine::Button>> dialogButtons() const {
        std::vector<std::shared_ptr<engine::Button>> found;
        auto retry = shown<RetryPopup>();
        if (!retry || retry->getChildren().empty()) return found;
        std::function<void(const std::shared_ptr<engine::Node>&)> walk = [&](const std::shared_ptr<engine::Node>& n) {
            for (const auto& child : n->getChildren()) {
                if (auto button = std::dynamic_pointer_cast<engine::Button>(child)) found.push_back(button);
                walk(child);
            }
        };
        walk(retry->getChildren().back());
        return found;
    }
    // The keyword dialog's buttons: close, "get the keyword", "completed".
    std::shared_ptr<engine::Button> keywordLinkButton() const { return dialogButtons().at(1); }
    std::shared_ptr<engine::Button> completedButton() const { return dialogButtons().at(2); }
    // The reveal: the clear popup, then the answer popup whose next button opens the next section.
    void fromClearToNext() {
        auto clear = shown<ClearPopup>();
        ASSERT_NE(clear, nullptr);
        press(clear->getCloseButton());
        auto answer = shown<AnswerPopup>();
        ASSERT_NE(answer, nullptr);
        press(answer->getNextButton());
        harness->step(0.2);
    }
    int status(int stage, int section) const {
        return stages().getSectionStatus(stage, section);
    }
    // Whether the review request's message is on screen.
    bool reviewRequestShown() const { return showsText(root(), Localize::getString("review_fivestar_normal")); }
    // The top screen's start, and each opening after it a miss and the retry screen's replay;
    // the review request is looked for on each opening, before its question panel is closed.
    std::vector<bool> reviewRequestsOverOpenings(int openings) {
        std::vector<bool> requested;
        harness->tap(engine::Vec2(320, 200));  // start
        settle();
        if (!screen<PlayScene>()) {
            ADD_FAILURE() << "start opened no section";
            return requested;
        }
        for (int opening = 1; opening <= openings; ++opening) {
            if (opening > 1) {
                missIntoRetry();
                auto retry = shown<RetryPopup>();
                if (!retry) return requested;
                press(retry->getAgainButton());
                harness->step(0.2);
            }
            requested.push_back(reviewRequestShown());
            if (requested.back()) break;  // its overlay takes every tap
            closeQuestion();
        }
        return requested;
    }
};

TEST_F(WholeFlow, MissRetryKeywordRevealsTheAnswerAndGoesOn) {
    launchIntoPlay();
    missIntoRetry();
    press(shown<RetryPopup>()->getAnswerButton());
    auto box = shown<RetryPopup>()->getKeywordBox();
    ASSERT_NE(box, nullptr) << "the keyword dialog is open";

    press(box);
    type("open sesame ");  // a trailing space is another keyword
    press(completedButton());
    EXPECT_TRUE(showsText(root(), "キーワードが違います。"));
    EXPECT_FALSE(RetryPopup::isAnswerKeyEntered());
    harness->step(0.2);
    screenshot("whole_keyword_wrong.png");
    press(dialogButtons().at(0));  // the wrong-keyword message's one button
    EXPECT_FALSE(showsText(root(), "キーワードが違います。"));

    press(box);
    engine::EditBox::getEditing()->deleteBackward();
    release(completedButton());
    EXPECT_TRUE(RetryPopup::isAnswerKeyEntered());
    EXPECT_EQ(shown<RetryPopup>(), nullptr);
    EXPECT_EQ(shown<ClearPopup>(), nullptr) << "the clear screen opens on the frame after";
    harness->stepFrames(1);
    ASSERT_NE(shown<ClearPopup>(), nullptr);
    EXPECT_EQ(status(1, 1), StageManager::Cleared);
    EXPECT_EQ(status(1, 2), StageManager::Open);
    EXPECT_EQ(host->last("sendScreen").text(0), "正解1_1");

    fromClearToNext();
    auto play = screen<PlayScene>();
    EXPECT_EQ(play->getSectionId(), 2);
    EXPECT_TRUE(showsText(root(), "q1-2"));
    EXPECT_EQ(store().getInt("last_section", 0), 2);
}

TEST_F(WholeFlow, MissRetryMessagingAccountThenTheKeywordRevealsTheAnswer) {
    launchIntoPlay();
    missIntoRetry();
    auto retry = shown<RetryPopup>();
    press(retry->getAnswerButton());
    ASSERT_NE(retry->getKeywordBox(), nullptr);

    // "Get the keyword" opens the account's dialog in place of the keyword dialog.
    press(keywordLinkButton());
    EXPECT_EQ(retry->getKeywordBox(), nullptr);
    harness->step(0.2);
    screenshot("whole_line_dialog.png");
    // The account's dialog: close, LINE, small LINE, the name's bubble, copy.
    const auto line = dialogButtons();
    ASSERT_EQ(line.size(), 5u);
    press(line.at(4));
    ASSERT_EQ(host->count("copyToClipBoard"), 1u);
    EXPECT_EQ(host->last("copyToClipBoard").text(0), "@enazo");
    press(line.at(1));
    EXPECT_EQ(host->last("openURL").text(0), "https://line.example.com/R/ti/p/@enazo");

    // Closed, the bare retry screen is back; the keyword typed from the account reveals.
    press(line.at(0));
    EXPECT_EQ(retry->getChildren().size(), 1u) << "no dialog over the retry screen";
    ASSERT_NE(shown<RetryPopup>(), nullptr);
    press(retry->getAnswerButton());
    press(retry->getKeywordBox());
    type(kKeyword);
    press(completedButton());
    harness->stepFrames(1);
    ASSERT_NE(shown<ClearPopup>(), nullptr);
    EXPECT_TRUE(RetryPopup::isAnswerKeyEntered());
    EXPECT_EQ(status(1, 1), StageManager::Cleared);
}

TEST_F(WholeFlow, VideoConfirmedAndWatchedRevealsTheAnswer) {
    store().setBool(RetryPopup::kAnswerKeyEnteredKey, true);  // the keyword was used before
    host->answerNextFrame("confirmMessage", [] { NativeCallbacks::confirmPositive(); });
    host->answerNextFrame("showVideoReward", [] { NativeCallbacks::adstirSuccess(); });
    launchIntoPlay();
    missIntoRetry();
    release(shown<RetryPopup>()->getAnswerButton());
    EXPECT_EQ(host->count("confirmMessage"), 1u);
    EXPECT_EQ(host->count("showVideoReward"), 0u) << "the host answers the dialog later";
    harness->stepFrames(1);
    EXPECT_EQ(host->count("showVideoReward"), 1u);
    harness->stepFrames(3);
    ASSERT_NE(shown<ClearPopup>(), nullptr);
    EXPECT_EQ(shown<RetryPopup>(), nullptr);
    EXPECT_EQ(status(1, 1), StageManager::Cleared);
    EXPECT_EQ(host->callsOf("sendScreen").at(host->count("sendScreen") - 2).text(0), "答えを見る1_1");
    fromClearToNext();
    EXPECT_EQ(screen<PlayScene>()->getSectionId(), 2);
}

TEST_F(WholeFlow, VideoNotWatchedRevealsNothing) {
    store().setBool(RetryPopup::kAnswerKeyEnteredKey, true);
    host->answerNextFrame("confirmMessage", [] { NativeCallbacks::confirmPositive(); });
    host->answerNextFrame("showVideoReward", [] { NativeCallbacks::adstirFailed(); });
    launchIntoPlay();
    missIntoRetry();
    press(shown<RetryPopup>()->getAnswerButton());
    harness->step(1);
    EXPECT_EQ(host->count("showVideoReward"), 1u);
    EXPECT_NE(shown<RetryPopup>(), nullptr) << "the retry screen stays as it was";
    EXPECT_EQ(shown<ClearPopup>(), nullptr);
    EXPECT_EQ(status(1, 1), StageManager::Open);

    // A success that arrives after the failure finds nobody waiting.
    NativeCallbacks::adstirSuccess();
    harness->step(0.5);
    EXPECT_EQ(shown<ClearPopup>(), nullptr);
    EXPECT_EQ(status(1, 1), StageManager::Open);
}

TEST_F(WholeFlow, LockedStagesAndSectionsChooseNothing) {
    launchIntoPlay();
    press(screen<PlayScene>()->getBackButton());
    settle();
    harness->step(0.6);  // the slide onto the stage list
    auto stageScene = screen<StageScene>();
    ASSERT_NE(stageScene, nullptr);
    // Stage 2 is locked: in the chapter's popup its card does nothing.
    press(stageScene->getGroupList()->openButtons.at(0));
    auto popup = shown<GroupPopup>();
    ASSERT_NE(popup, nullptr);
    press(popup->getCards().at(1));
    harness->step(0.6);
    EXPECT_NE(shown<GroupPopup>(), nullptr) << "the popup stays";
    EXPECT_FLOAT_EQ(stageScene->getSectionList()->getPositionX(), 1.5f * stageScene->getBackground()->getContentSize().width);
    screenshot("whole_locked_stage.png");

    // Its preview card shows its sections, all locked; a press on one opens nothing.
    press(popup->getCloseButton());
    press(stageScene->getGroupList()->previewCards.at(1));
    harness->step(0.6);
    ASSERT_EQ(stageScene->getSectionList()->cards.size(), 1u);
    press(stageScene->getSectionList()->cards.at(0));
    harness->step(0.6);
    EXPECT_EQ(screen<StageScene>(), stageScene);
    EXPECT_EQ(status(2, 1), StageManager::Locked);
}

TEST_F(WholeFlow, ClearingAChapterOpensTheNextOne) {
    playedBefore({{1, 1}, {1, 2}, {2, 1}}, {3, 1});
    launchIntoPlay();
    ASSERT_EQ(screen<PlayScene>()->getStageRecord().stageId, 3);
    ASSERT_EQ(status(4, 1), StageManager::Locked);

    tapAnswer();
    EXPECT_EQ(status(3, 1), StageManager::Cleared);
    EXPECT_EQ(status(4, 1), StageManager::Open) << "the next chapter's first section";
    fromClearToNext();
    auto play = screen<PlayScene>();
    EXPECT_EQ(play->getStageRecord().stageId, 4);
    EXPECT_EQ(play->getSectionId(), 1);
    closeQuestion();

    press(play->getBackButton());
    settle();
    auto stageScene = screen<StageScene>();
    ASSERT_NE(stageScene, nullptr);
    EXPECT_EQ(stageScene->getCounterLabel()->getString(), "4/7");
    EXPECT_TRUE(showsText(stageScene->getGroupList()->titleSprites.at(0), "4/4"));
    EXPECT_TRUE(showsText(stageScene->getGroupList()->titleSprites.at(1), "0/3"));
    screenshot("whole_next_chapter.png");
}

TEST_F(WholeFlow, TheLastSectionOfTheGameLeadsBackToTheFirst) {
    playedBefore({{1, 1}, {1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}}, {6, 1});
    launchIntoPlay();
    ASSERT_EQ(screen<PlayScene>()->getStageRecord().stageId, 6);

    tapAnswer();
    EXPECT_EQ(status(6, 1), StageManager::Cleared);
    EXPECT_EQ(status(1, 1), StageManager::Cleared) << "the first section stays cleared";
    fromClearToNext();
    auto play = screen<PlayScene>();
    EXPECT_EQ(play->getStageRecord().stageId, 1);
    EXPECT_EQ(play->getSectionId(), 1);
    EXPECT_TRUE(showsText(root(), "q1-1"));
    closeQuestion();

    press(play->getBackButton());
    settle();
    EXPECT_EQ(screen<StageScene>()->getCounterLabel()->getString(), "7/7");
}

// A player whose launches never reached the configuration host has no review interval: no
// review request, whatever the initial review_count of 0 would say, on the built-in catalogue
// of a first launch and on the saved one of a later launch alike. The sections opened offline
// count toward the request once a document gives the interval.
TEST_F(WholeFlow, OfflineLaunchesShowNoReviewRequest) {
    pointHostsAt(launch_test::kDeadHost);
    launchAndConfigure();
    ASSERT_NE(screen<TopScene>(), nullptr);
    EXPECT_EQ(reviewRequestsOverOpenings(3), std::vector<bool>({false, false, false}));
    screenshot("whole_offline_no_review.png");
    EXPECT_EQ(store().getInt("reachedToThreshold", -1), 3);
    EXPECT_TRUE(store().getBool("notWriteReview", true));

    // Online with an interval of 3: the three offline sections make the first one due.
    boot();
    server->on(launch_test::kConfigPath, jsonReply(twoChaptersWithReviewCount(3)));
    launchAndConfigure();
    EXPECT_EQ(reviewRequestsOverOpenings(1), std::vector<bool>({true}));
    EXPECT_EQ(store().getInt("reachedToThreshold", -1), 0);
}

TEST_F(WholeFlow, ReviewCountOfThreeAsksOnTheThirdOpeningAndNotOffline) {
    server->on(launch_test::kConfigPath, jsonReply(twoChaptersWithReviewCount(3)));
    launchAndConfigure();
    EXPECT_EQ(reviewRequestsOverOpenings(3), std::vector<bool>({false, false, true}));
    harness->step(0.2);
    screenshot("whole_review_third_opening.png");
    EXPECT_EQ(store().getInt("reachedToThreshold", -1), 0);

    // The next launch offline plays the saved document but reads no interval from it.
    boot();
    pointHostsAt(launch_test::kDeadHost);
    launchAndConfigure();
    EXPECT_EQ(reviewRequestsOverOpenings(4), std::vector<bool>({false, false, false, false}));
    EXPECT_EQ(store().getInt("reachedToThreshold", -1), 4);
}

}  // namespace
