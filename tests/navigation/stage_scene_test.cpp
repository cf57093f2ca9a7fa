// The stage scene: the counter, the two views and their back actions, the screen names sent
// per slide, becoming visible again, choosing a section, and the stage scene left under play.
#include "tests/navigation/nav_fixture.h"

#include <rapidjson/document.h>

#include "app/top_scene.h"
#include "engine/widgets/label.h"
#include "play/play_scene.h"

namespace {

class StageSceneTest : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        loadSample();
    }
    // Covers the stage scene with another one and takes it away again, as a pushed play scene
    // that pops would.
    void coverAndUncover() {
        auto& director = engine::Director::getInstance();
        director.pushScene(engine::Scene::create());
        director.popScene();
    }
    // The sections the game loads (those with an answer) of the sample's tutorial, or of its
    // numbered stages, counted from the document itself, so that a stage or riddle added to the
    // sample changes nothing here.
    static int sampleSectionCount(bool tutorial) {
        std::ifstream file(std::string(ENAZO_SOURCE_DIR) + "/content/enazo/enazo_riddles.json");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        rapidjson::Document document;
        document.Parse(text.c_str());
        int count = 0;
        for (const auto& stageObject : document["data"].GetArray()) {
            if ((stageObject["stageId"].GetInt() == 0) != tutorial) continue;
            for (const auto& section : stageObject["section"].GetArray()) {
                if (section["answer"].GetStringLength() > 0) ++count;
            }
        }
        return count;
    }
    float stageListX() const { return stage->getGroupList()->getPositionX(); }
    float sectionListX() const { return stage->getSectionList()->getPositionX(); }
};

// The tutorial's sections count with the numbered ones: every new player plays them.
TEST_F(StageSceneTest, CounterReadsClearedOverAllSectionsAndRefreshesWhenShownAgain) {
    showStage();
    const int numbered = stages().getAllStageCount();
    ASSERT_GT(numbered, 1);
    ASSERT_EQ(numbered, sampleSectionCount(false));
    const int tutorial = static_cast<int>(stages().getStageData(StageManager::kTutorialStageId).sections.size());
    ASSERT_EQ(tutorial, sampleSectionCount(true));
    ASSERT_GE(tutorial, 2);
    const std::string all = std::to_string(numbered + tutorial);
    EXPECT_EQ(stage->getCounterLabel()->getString(), "0/" + all);

    stages().setSectionStatus(1, 1, StageManager::Cleared);
    coverAndUncover();
    EXPECT_EQ(stage->getCounterLabel()->getString(), "1/" + all);

    stages().setSectionStatus(0, 1, StageManager::Cleared);
    stages().setSectionStatus(0, 2, StageManager::Open);
    coverAndUncover();
    EXPECT_EQ(stage->getCounterLabel()->getString(), "2/" + all);
}

TEST_F(StageSceneTest, ChoosingAStageSlidesToItsSectionsAndBackLeavesOnlyFromTheStageView) {
    showStage();
    EXPECT_FLOAT_EQ(stageListX(), 320);
    EXPECT_FLOAT_EQ(sectionListX(), 960);

    tapNode(*stage->getGroupList()->previewCards[0]);
    EXPECT_EQ(effectCount("tap.mp3"), 1);
    EXPECT_EQ(screens(), (Names{"質問選択"}));
    // Linear, 640 units in 0.5 s.
    const float x0 = stageListX();
    harness->step(0.1);
    const float x1 = stageListX();
    harness->step(0.1);
    EXPECT_NEAR(x1 - x0, -128, 1);
    EXPECT_NEAR(stageListX() - x1, -128, 1);
    harness->step(0.4);
    EXPECT_FLOAT_EQ(stageListX(), -320);
    EXPECT_FLOAT_EQ(sectionListX(), 320);
    EXPECT_EQ(stage->getSectionList()->stageId, 1);
    EXPECT_FLOAT_EQ(stage->getSectionList()->getPositionY(), stage->getGroupList()->getPositionY());

    tapNode(*stage->getBackButton());  // first back: the stage list again, same scene
    harness->step(0.6);
    EXPECT_EQ(effectCount("tap.mp3"), 2);
    EXPECT_EQ(screens(), (Names{"質問選択", "ステージ選択"}));
    EXPECT_FLOAT_EQ(stageListX(), 320);
    EXPECT_FLOAT_EQ(sectionListX(), 960);
    EXPECT_TRUE(std::dynamic_pointer_cast<StageScene>(harness->runningScene()));

    tapNode(*stage->getBackButton());  // second back: the top screen
    harness->step(0.6);
    EXPECT_TRUE(std::dynamic_pointer_cast<TopScene>(harness->runningScene()));
    const Names sent = screens();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "ステージ選択"), 1) << "leaving slides nothing";
}

TEST_F(StageSceneTest, BecomingVisibleInTheSectionViewReturnsToTheStageViewOnce) {
    showStage();
    stage->moveView(4);
    harness->step(0.6);
    host->clearCalls();

    coverAndUncover();
    EXPECT_EQ(screens(), (Names{"ステージ選択"}));
    harness->step(0.6);
    EXPECT_FLOAT_EQ(stageListX(), 320);
    EXPECT_FLOAT_EQ(sectionListX(), 960);
    tapNode(*stage->getBackButton());  // the back action is the stage view's again
    harness->step(0.6);
    EXPECT_TRUE(std::dynamic_pointer_cast<TopScene>(harness->runningScene()));
}

TEST_F(StageSceneTest, ASlideAskedMidSlideEndsWhereTheLastOneGoes) {
    showStage();
    stage->moveView(1);
    // The first slide is 0.2 s into its 0.5 s when the second is asked. Both lists must still land
    // exactly on their places, so nothing of the interrupted slide may add to the second, though
    // both names are sent.
    harness->step(0.2);
    stage->backView();
    harness->step(0.6);
    EXPECT_FLOAT_EQ(stageListX(), 320);
    EXPECT_FLOAT_EQ(sectionListX(), 960);
    EXPECT_EQ(screens(), (Names{"質問選択", "ステージ選択"}));
}

TEST_F(StageSceneTest, ChoosingASectionPushesPlayAndTheWayBackReleasesTheStageSceneBelow) {
    showStage();
    std::weak_ptr<engine::Node> firstStageScene = engine::Director::getInstance().getRunningScene();
    tapNode(*stage->getGroupList()->previewCards[0]);
    harness->step(0.6);
    tapNode(*stage->getSectionList()->cards[0]);  // stage 1 section 1 is open on a fresh install
    EXPECT_EQ(effectCount("tap.mp3"), 2);
    harness->step(0.6);
    auto& director = engine::Director::getInstance();
    EXPECT_EQ(director.getSceneStackSize(), 2u);
    auto play = std::dynamic_pointer_cast<PlayScene>(harness->runningScene());
    ASSERT_TRUE(play);
    EXPECT_EQ(play->getStageRecord().stageId, 1);
    EXPECT_EQ(play->getSectionId(), 1);

    stage.reset();
    StageScene::open();
    harness->step(0.6);
    EXPECT_EQ(director.getSceneStackSize(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<StageScene>(harness->runningScene()));
    EXPECT_TRUE(firstStageScene.expired());
}

TEST_F(StageSceneTest, StageListScreenshot) {
    // Two cleared sections give the picture counts other than zero: 2/38 in the counter and 2/14
    // on the first title.
    stages().setSectionStatus(1, 1, StageManager::Cleared);
    stages().setSectionStatus(1, 2, StageManager::Cleared);
    showStage();
    screenshot("stage_list.png");
}

}  // namespace
