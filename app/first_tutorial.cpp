#include "app/first_tutorial.h"

#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "play/play_scene.h"
#include "player/player_flags.h"
#include "util/singleton.h"

namespace {

constexpr float kFadeSeconds = 0.5f;

// The section a first launch opens and points Start at.
constexpr int kFirstStageId = 1;
constexpr int kFirstSectionId = 1;

// A player from before every new player got the tutorial has cleared something, or has moved
// on from where a first launch starts.
bool hasPlayed(const StageManager& stages) {
    const int stage = stages.getLastPlayedStage(), section = stages.getLastPlayedSection();
    const bool atFirstSection = (stage == kFirstStageId && section == kFirstSectionId) || (stage == 0 && section == 0);
    return !atFirstSection || stages.getStageCount(StageManager::Cleared) > 0;
}

}  // namespace

bool FirstTutorial::isDue() {
    const StageManager& stages = Singleton<StageManager>::getInstance();
    // Without the tutorial in the catalogue the play scene would open on an empty section.
    return !Singleton<PlayerFlags>::getInstance().isTutorialPlayed() && stages.hasSection(kStageId, kSectionId) &&
           !hasPlayed(stages);
}

void FirstTutorial::open() {
    Singleton<PlayerFlags>::getInstance().markTutorialPlayed();
    engine::Director::getInstance().replaceScene(PlayScene::createScene(kStageId, kSectionId), kFadeSeconds);
}
