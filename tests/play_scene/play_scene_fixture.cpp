/*
 * Sets up a headless play scene over a small catalogue and carries out the steps that tests share:
 * opening a section, pressing a button, closing question panels and converting picture points.
 * SetUp loads the catalogue but opens no scene; openPlay does that and stores the result in play,
 * which the popup helpers search. The wall clock, the stage data and the director are global, so
 * TearDown has to undo what SetUp changed.
 */
#include "tests/play_scene/play_scene_fixture.h"

#include <fstream>

#include "player/player_flags.h"
#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/wall_clock.h"
#include "host/sound_manager.h"
#include "play/play_scene.h"
#include "play/question_popup.h"
#include "engine/widgets/button.h"
#include "util/localize.h"
#include "tests/support/game_state.h"
#include "util/singleton.h"
#include "tests/support/screenshot.h"

// In a raw string the \n inside an answer stays a backslash and an n, which JSON reads as a line
// break.
const char* const PlaySceneFixture::kCatalogue = R"({
 "data": [
  {"stageId": 1, "stageName": "リビング", "illust": "s01_living.png", "group": 1, "section": [
   {"sectionId": 1, "sectionName": "とけい", "question": "針があるのに、ぬいものをしないものは？",
    "answer": "答えは「とけい」！\n針はあっても、ぬいものはしないね。", "answer_image": "s01_living_1.png",
    "hint": "かべを見てみよう", "answer_x": 300, "answer_y": 500, "answer_w": 100, "answer_h": 80},
   {"sectionId": 2, "sectionName": "いす", "question": "二つ目の問題", "answer": "いす",
    "answer_image": "s01_living_2.png", "hint": "", "answer_x": 100, "answer_y": 100, "answer_w": 50, "answer_h": 50},
   {"sectionId": 3, "sectionName": "まど", "question": "三つ目の問題", "answer": "まど",
    "answer_image": "s01_living_3.png", "hint": "", "answer_x": 100, "answer_y": 100, "answer_w": 50, "answer_h": 50},
   {"sectionId": 4, "sectionName": "えらぶ", "question": "", "answer": "えらぶ",
    "answer_image": "s01_living_4.png", "hint": "", "answer_x": 0, "answer_y": 0, "answer_w": 0, "answer_h": 0}
  ]},
  {"stageId": 2, "stageName": "キッチン", "illust": "s02_kitchen.png", "group": 1, "section": [
   {"sectionId": 1, "sectionName": "フライパン", "question": "食べられない目玉やきは？", "answer": "フライパン",
    "answer_image": "s02_kitchen_1.png", "hint": "", "answer_x": 200, "answer_y": 300, "answer_w": 100, "answer_h": 100},
   {"sectionId": 2, "sectionName": "なべ", "question": "最後の問題", "answer": "なべ",
    "answer_image": "s02_kitchen_2.png", "hint": "", "answer_x": 200, "answer_y": 300, "answer_w": 100, "answer_h": 100}
  ]},
  {"stageId": 3, "stageName": "こどもべや", "illust": "s03_kids_room.png", "group": 2, "section": [
   {"sectionId": 4, "sectionName": "くま", "question": "四つ目でも問題はある", "answer": "くま",
    "answer_image": "s03_kids_room_4.png", "hint": "", "answer_x": 300, "answer_y": 400, "answer_w": 100, "answer_h": 100}
  ]}
 ]
})";

void PlaySceneFixture::SetUp() {
    harness = std::make_unique<engine::Harness>();
    host = std::make_unique<ScriptedHost>();
    setUpLikeLaunch();
    // The callback reads clockMicros at each call, so a test moves time just by changing the
    // field. It captures this fixture and must be removed before the fixture is gone.
    engine::setWallClockOverride([this] { return clockMicros; });
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the stage data is initialised.
    std::ofstream(engine::Director::getInstance().getFileUtils().getWritablePath() + "data.json") << kCatalogue;
    Singleton<StageManager>::getInstance().initStageData();
}

// Lets go of the scene first, then the host and the harness, and ends with the global state.
void PlaySceneFixture::TearDown() {
    play.reset();
    host.reset();
    harness.reset();
    engine::setWallClockOverride({});
    resetGameState();
}

// The first call starts the director and later calls replace its scene, so one test can open
// several sections in turn.
std::shared_ptr<PlayScene> PlaySceneFixture::openPlay(int stageId, int sectionId) {
    auto& director = engine::Director::getInstance();
    if (director.getRunningScene()) {
        director.replaceScene(engine::Scene::make<PlayScene>(stageId, sectionId));
    } else {
        director.runWithScene(engine::Scene::make<PlayScene>(stageId, sectionId));
    }
    harness->stepFrames(2);
    // Read back from the harness instead of kept from make, so play is the scene really running.
    // If another kind of scene runs, the cast gives null and the expectation fails.
    play = std::dynamic_pointer_cast<PlayScene>(harness->runningScene());
    EXPECT_TRUE(play);
    return play;
}

void PlaySceneFixture::press(const std::shared_ptr<engine::Node>& node) {
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(node);
    const engine::Size size = node->getContentSize();
    // The tap goes to the point on screen, not to the node, so whatever lies above the button may
    // take it. Tests use this to show that a popup blocks what is below.
    harness->tap(node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
}

void PlaySceneFixture::closeQuestions() {
    // Looks up the topmost panel again each round, since several can be stacked. Without the
    // parent check, a panel that refused to close would keep this loop running forever.
    for (auto panel = top<QuestionPopup>(); panel; panel = top<QuestionPopup>()) {
        press(panel->getCloseButton());
        if (panel->getParent()) {
            ADD_FAILURE() << "the question panel did not close";
            return;
        }
    }
}

// The picture's y runs down and the design's y runs up. The answer centre (300, 500) of stage 1
// section 1 becomes (20 + 300, 150 + 300) = (320, 450).
engine::Vec2 PlaySceneFixture::pictureToWorld(float x, float yDown) {
    // The background fills the design area; the frame sits at (20, 150) on it, and these
    // pictures are 600 x 800, shown at scale 1 with their top at the frame's top.
    return engine::Vec2(20 + x, 150 + (800 - yDown));
}

std::string PlaySceneFixture::screenshot(const std::string& name) {
    return test_support::saveScreenshot(*harness, name);
}
