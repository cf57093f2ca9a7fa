// Author mode: a writer saves the document, presses R wherever the game is, and sees the stage
// list of the new document with the player's progress as it was; with the server down the
// saved document comes back instead.
#include <string>

#include "app/author_mode.h"
#include "app/top_scene.h"
#include "engine/widgets/label.h"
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
// renamed, a stage 3 added.
std::string revised() {
    std::string text = launch_test::kCatalogue;
    text.replace(text.find("\"one\""), 5, "\"living room, revised\"");
    const std::string stage3 =
        R"(,{"stageId": 3, "stageName": "three", "illust": "s03_kids_room.png", "group": 1,
            "section": [{"sectionId": 1, "question": "q6", "answer": "a6", "answer_image": "s03_kids_room_1.png",
                         "answer_x": 300, "answer_y": 300, "answer_w": 80, "answer_h": 80}]})";
    text.insert(text.rfind(']'), stage3);
    return text;
}

class AuthorModeTest : public launch_test::LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        server->on(launch_test::kConfigPath, [this] { return jsonReply(document); });
        Singleton<PlayerFlags>::getInstance().updateConsent();
    }
    // Presses R and steps until the stage list of the reload is shown.
    void reload() {
        harness->pressKey(AuthorMode::kReloadKey);
        ASSERT_TRUE(harness->stepUntil([] { return !AuthorMode::isReloading(); }, 15.0));
        settle();
    }
    std::string shownTexts() const {
        std::string texts;
        collectTexts(engine::Director::getInstance().getRunningScene(), texts);
        return texts;
    }

    std::string document = launch_test::kCatalogue;
};

TEST_F(AuthorModeTest, RFromThePlaySceneShowsTheNewDocumentsStageListAndKeepsProgress) {
    AuthorMode::enable();
    launchAndConfigure();
    ASSERT_NE(screen<TopScene>(), nullptr);
    harness->tap(engine::Vec2(320, 200));  // start
    settle();
    ASSERT_NE(screen<PlayScene>(), nullptr);
    stages().setSectionStatus(1, 1, StageManager::Cleared);

    document = revised();
    reload();
    auto stageScene = screen<StageScene>();
    ASSERT_NE(stageScene, nullptr);
    EXPECT_EQ(engine::Director::getInstance().getSceneStackSize(), 1u);
    EXPECT_EQ(stages().getStages().size(), 3u);
    EXPECT_NE(shownTexts().find("living room, revised"), std::string::npos) << shownTexts();
    // The cleared section still counts; the tutorial's two sections count too.
    EXPECT_EQ(stageScene->getCounterLabel()->getString(), "1/8");
    EXPECT_EQ(stages().getSectionStatus(1, 1), StageManager::Cleared);
    screenshot("author_reload.png");

    // The server is gone: the document saved by the last reload is shown again.
    server.reset();
    pointHostsAt(launch_test::kDeadHost);
    reload();
    ASSERT_NE(screen<StageScene>(), nullptr);
    EXPECT_EQ(stages().getStages().size(), 3u);
    EXPECT_EQ(stages().getSectionStatus(1, 1), StageManager::Cleared);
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
    harness->pressKey(AuthorMode::kReloadKey);
    harness->step(0.5);
    EXPECT_EQ(server->hits(launch_test::kConfigPath), 2);
    EXPECT_NE(screen<TopScene>(), nullptr);
}

}  // namespace
