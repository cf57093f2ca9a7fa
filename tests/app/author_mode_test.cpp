// Author mode: a writer saves the document, presses R wherever the game is, and sees the same
// stage and section of the new document, with the pictures read again and the player's progress
// as it was; with the server down the saved document comes back instead. A studio on the same
// server opens the section the writer asks for, reloads at its saves and shows the document's
// first error. Every locked card opens at its first press, and nothing of that is stored.
#include <string>

#include "app/author_mode.h"
#include "app/top_scene.h"
#include "engine/platform/file_utils.h"
#include "engine/render/texture.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "navigation/group_list_layer.h"
#include "navigation/section_list_layer.h"
#include "navigation/stage_scene.h"
#include "play/play_scene.h"
#include "player/player_flags.h"
#include "tests/app/launch_fixture.h"

namespace {

using launch_test::jsonReply;

// Every text drawn under node.
void collectTexts(const std::shared_ptr<engine::Node>& node, std::string& out) {
    if (auto label = std::dynamic_pointer_cast<engine::Label>(node)) out += label->getString() + "\n";
    for (const auto& child : node->getChildren()) collectTexts(child, out);
}

// The first version of the writer's document, and the one saved after editing it: stage 1
// renamed, its first question rewritten, a stage 3 added.
std::string revised() {
    std::string text = launch_test::kCatalogue;
    text.replace(text.find("\"one\""), 5, "\"living room, revised\"");
    text.replace(text.find("\"q1\""), 4, "\"q1, revised\"");
    const std::string stage3 =
        R"(,{"stageId": 3, "stageName": "three", "illust": "s03_kids_room.png", "group": 1,
            "section": [{"sectionId": 1, "question": "q6", "answer": "a6", "answer_image": "s03_kids_room_1.png",
                         "answer_x": 300, "answer_y": 300, "answer_w": 80, "answer_h": 80}]})";
    text.insert(text.rfind(']'), stage3);
    return text;
}

// The studio's answer to the game's question.
std::string studioAnswer(const std::string& changes, const std::string& play, int stage, int section,
                         const std::string& error, int playAgeMs = 100000) {
    return R"({"changes": ")" + changes + R"(", "play": ")" + play + R"(", "stage": )" + std::to_string(stage) +
           R"(, "section": )" + std::to_string(section) + R"(, "playAgeMs": )" + std::to_string(playAgeMs) +
           R"(, "error": ")" + error + R"("})";
}

class AuthorModeTest : public launch_test::LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        server->on(launch_test::kConfigPath, [this] { return jsonReply(document); });
        server->on(AuthorMode::kStudioPath, [this] { return jsonReply(studio, studio.empty() ? 404 : 200); });
        Singleton<PlayerFlags>::getInstance().updateConsent();
    }
    // Presses R and steps until the screen of the reload is shown.
    void reload() {
        harness->pressKey(AuthorMode::kReloadKey);
        ASSERT_TRUE(harness->stepUntil([] { return !AuthorMode::isReloading(); }, 15.0));
        settle();
    }
    // Steps until the studio has been asked `more` more times, then until a reload it caused is done.
    void studioAsked(int more = 2) {
        const int until = server->hits(AuthorMode::kStudioPath) + more;
        ASSERT_TRUE(harness->stepUntil([&] { return server->hits(AuthorMode::kStudioPath) >= until; }, 15.0));
        ASSERT_TRUE(harness->stepUntil([] { return !AuthorMode::isReloading(); }, 15.0));
        settle();
    }
    std::string shownTexts() const {
        std::string texts;
        collectTexts(engine::Director::getInstance().getRunningScene(), texts);
        return texts;
    }
    void openSectionList(int stageId) {
        auto stageScene = screen<StageScene>();
        ASSERT_NE(stageScene, nullptr);
        stageScene->moveView(stageId);
        settle();
    }
    void tapCard(const std::shared_ptr<engine::Sprite>& card) {
        const engine::Size size = card->getContentSize();
        harness->tap(card->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
        settle();
    }

    std::string document = launch_test::kCatalogue;
    std::string studio;  // empty: a content server without the studio
};

TEST_F(AuthorModeTest, RFromThePlaySceneComesBackToTheSameSectionOfTheNewDocumentWithPicturesReadAgain) {
    AuthorMode::enable();
    launchAndConfigure();
    ASSERT_NE(screen<TopScene>(), nullptr);  // author mode goes nowhere by itself
    StageScene::open();
    settle();
    openSectionList(1);
    tapCard(screen<StageScene>()->getSectionList()->cards.at(0));
    ASSERT_NE(screen<PlayScene>(), nullptr);
    stages().setSectionStatus(1, 1, StageManager::Cleared);
    const std::string illust = engine::Director::getInstance().getFileUtils().fullPathForFilename(
        Localize::getImagePath("illust/s01_living.png"));
    const auto before = engine::Director::getInstance().getTextureCache().getTextureForKey(illust);
    ASSERT_NE(before, nullptr);

    document = revised();
    reload();
    auto play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getStageRecord().stageId, 1);
    EXPECT_EQ(play->getSectionId(), 1);
    EXPECT_EQ(play->getSectionRecord().question, "q1, revised");
    EXPECT_EQ(play->getStageRecord().stageName, "living room, revised");
    EXPECT_EQ(engine::Director::getInstance().getSceneStackSize(), 2u);  // back leads to the stage scene
    EXPECT_EQ(stages().getStages().size(), 3u);
    EXPECT_EQ(stages().getSectionStatus(1, 1), StageManager::Cleared);
    const auto after = engine::Director::getInstance().getTextureCache().getTextureForKey(illust);
    EXPECT_NE(after, nullptr);
    EXPECT_NE(after, before);  // read from disk again
    EXPECT_EQ(AuthorMode::shownFinding(), "");
    screenshot("author_reload.png");

    // The server is gone: the document saved by the last reload is shown again, and said so.
    server.reset();
    pointHostsAt(launch_test::kDeadHost);
    reload();
    play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getSectionRecord().question, "q1, revised");
    EXPECT_EQ(stages().getSectionStatus(1, 1), StageManager::Cleared);
    EXPECT_NE(AuthorMode::shownFinding().find("could not be fetched"), std::string::npos) << AuthorMode::shownFinding();
}

TEST_F(AuthorModeTest, RFromASectionListComesBackToItAndAStageTheDocumentLostFallsBackToTheStageList) {
    AuthorMode::enable();
    launchAndConfigure();
    StageScene::open();
    settle();
    openSectionList(2);
    reload();
    auto stageScene = screen<StageScene>();
    ASSERT_NE(stageScene, nullptr);
    EXPECT_EQ(stageScene->getSectionList()->stageId, 2);
    EXPECT_LT(stageScene->getGroupList()->getPositionX(), 0);  // the section view

    document = launch_test::kCatalogue;
    document.erase(document.find(",\n    {\"stageId\": 2"), std::string::npos);
    document += "]}";
    reload();
    stageScene = screen<StageScene>();
    ASSERT_NE(stageScene, nullptr);
    EXPECT_EQ(stages().getStages().size(), 1u);
    EXPECT_GT(stageScene->getGroupList()->getPositionX(), 0);  // the stage list
}

TEST_F(AuthorModeTest, LockedSectionsOpenAtTheFirstPressAndNothingIsStored) {
    AuthorMode::enable();
    launchAndConfigure();
    StageScene::open();
    settle();
    openSectionList(2);
    ASSERT_EQ(stages().getSectionStatus(2, 2), StageManager::Locked);
    tapCard(screen<StageScene>()->getSectionList()->cards.at(1));
    auto play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getStageRecord().stageId, 2);
    EXPECT_EQ(play->getSectionId(), 2);
    EXPECT_EQ(stages().getSectionStatus(2, 2), StageManager::Locked);
    EXPECT_EQ(stages().getSectionStatus(2, 1), StageManager::Locked);
}

TEST_F(AuthorModeTest, TheStudioOpensASectionReloadsAtASaveAndShowsTheFirstError) {
    studio = studioAnswer("run-0", "run-1", 1, 1, "");  // a play request from before the game
    AuthorMode::enable();
    launchAndConfigure();
    studioAsked();
    ASSERT_NE(screen<TopScene>(), nullptr);  // too old to follow

    studio = studioAnswer("run-1", "run-2", 2, 2, "");
    studioAsked();
    auto play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getStageRecord().stageId, 2);
    EXPECT_EQ(play->getSectionId(), 2);
    EXPECT_EQ(stages().getSectionStatus(2, 2), StageManager::Locked);  // opened, nothing stored

    // A save: the same section of the new document.
    document = launch_test::kCatalogue;
    document.replace(document.find("\"q5\""), 4, "\"q5, saved in the studio\"");
    studio = studioAnswer("run-2", "run-2", 2, 2, "");
    studioAsked();
    play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getSectionRecord().question, "q5, saved in the studio");

    // A document with an error on disk: its first finding at the top of the window, on any scene.
    const std::string finding = "enazo_riddles.json:12:5: error: \\\"stageId\\\" must be an integer";
    studio = studioAnswer("run-2", "run-2", 2, 2, finding);
    studioAsked();
    EXPECT_EQ(AuthorMode::shownFinding(), "enazo_riddles.json:12:5: error: \"stageId\" must be an integer");
    EXPECT_NE(shownTexts().find("must be an integer"), std::string::npos);
    screenshot("author_finding.png");
    engine::Director::getInstance().popScene();
    studioAsked();
    EXPECT_NE(screen<StageScene>(), nullptr);
    EXPECT_NE(AuthorMode::shownFinding(), "");

    studio = studioAnswer("run-2", "run-2", 2, 2, "");
    studioAsked();
    EXPECT_EQ(AuthorMode::shownFinding(), "");
}

TEST_F(AuthorModeTest, RFromTheTutorialComesBackToIt) {
    AuthorMode::enable();
    launchAndConfigure();
    engine::Director::getInstance().replaceScene(engine::Scene::make<PlayScene>(0, 2));
    settle();
    reload();
    auto play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getStageRecord().stageId, 0);
    EXPECT_EQ(play->getSectionId(), 2);
}

TEST_F(AuthorModeTest, APlayRequestMadeJustBeforeTheGameStartedIsFollowed) {
    studio = studioAnswer("run-0", "run-1", 1, 3, "", 800);
    AuthorMode::enable();
    launchAndConfigure();
    studioAsked();
    auto play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getStageRecord().stageId, 1);
    EXPECT_EQ(play->getSectionId(), 3);
}

TEST_F(AuthorModeTest, RDoesNothingWithoutAuthorModeOrWhileTheSplashLoads) {
    launch();
    AuthorMode::enable();
    harness->pressKey(AuthorMode::kReloadKey);  // the splash is still fetching
    ASSERT_TRUE(harness->stepUntil([this] { return host->count("hideFooterBanner") > 0; }, 15.0));
    settle();
    EXPECT_EQ(server->hits(launch_test::kConfigPath), 1);
    EXPECT_EQ(stages().getStages().size(), 2u);  // loaded once, not twice

    boot();  // a new process without the flag
    launchAndConfigure();
    const int asked = server->hits(AuthorMode::kStudioPath);
    harness->pressKey(AuthorMode::kReloadKey);
    harness->step(0.5);
    EXPECT_EQ(server->hits(launch_test::kConfigPath), 2);
    EXPECT_EQ(server->hits(AuthorMode::kStudioPath), asked);
    EXPECT_NE(screen<TopScene>(), nullptr);
}

}  // namespace
