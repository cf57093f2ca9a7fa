#include "app/first_tutorial.h"

#include <cstdint>

#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "play/play_scene.h"
#include "player/player_flags.h"
#include "util/singleton.h"

namespace {

constexpr float kFadeSeconds = 0.5f;

// Where a new player starts: the tutorial stage's first section.
constexpr int32_t kTutorialSectionId = 1;
// The section a first launch opens and points Start at.
constexpr int32_t kFirstStageId = 1;
constexpr int32_t kFirstSectionId = 1;

// A player from before every new player got the tutorial has cleared something, or has moved
// on from where a first launch starts (or from nothing recorded at all, "last_stage" 0 and
// "last_section" 0).
bool hasPlayed(const StageManager& stages) {
    const int32_t stage = stages.getLastPlayedStage(), section = stages.getLastPlayedSection();
    const bool atStart = (stage == kFirstStageId && section == kFirstSectionId) || (stage == 0 && section == 0);
    return !atStart || stages.getStageCount(StageManager::Cleared) > 0;
}

}  // namespace

bool FirstTutorial::isDue() {
    const StageManager& stages = Singleton<StageManager>::getInstance();
    // Without the tutorial in the catalogue the play scene would open on an empty section.
    return !Singleton<PlayerFlags>::getInstance().isTutorialPlayed() &&
           stages.hasSection(StageManager::kTutorialStageId, kTutorialSectionId) && !hasPlayed(stages);
}

void FirstTutorial::open() {
    Singleton<PlayerFlags>::getInstance().markTutorialPlayed();
    engine::Director::getInstance().replaceScene(
        engine::Scene::make<PlayScene>(StageManager::kTutorialStageId, kTutorialSectionId), kFadeSeconds);
}
