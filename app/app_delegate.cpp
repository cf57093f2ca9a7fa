#include "app/app_delegate.h"

#include "app/splash_scene.h"
#include "app/top_scene.h"
#include "player/player_flags.h"
#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/host_channel.h"
#include "host/native_manager.h"
#include "host/sound_manager.h"
#include "navigation/stage_scene.h"
#include "util/localize.h"
#include "util/scene_changes.h"
#include "util/singleton.h"

namespace {

constexpr float kDesignWidth = 640;
constexpr float kDesignHeight = 1136;
constexpr double kFrameInterval = 1.0 / 60.0;
// The edition a player whose language the game lacks is given.
constexpr const char* kFallbackLanguage = "en";

// Section 1 of stage 1 becomes playable and is where the start button leads. It writes only
// keys, so it does not need the catalogue, which is loaded later.
void seedFirstBoot() {
    StageManager& stages = Singleton<StageManager>::getInstance();
    stages.setSectionStatus(1, 1, StageManager::Open);
    stages.setLastPlayedStage(1);
    stages.setLastPlayedSection(1);
    Singleton<PlayerFlags>::getInstance().updateFirstBoot();
}

}  // namespace

bool AppDelegate::applicationDidFinishLaunching() {
    engine::Director& director = engine::Director::getInstance();
    // The backend has installed the view (window or off-screen) before launching finishes.
    director.setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::ShowAll);
    director.setAnimationInterval(kFrameInterval);
    engine::FileUtils& files = director.getFileUtils();
    for (const char* path : {"sound", "data", "particle", "localizable"}) {
        files.addSearchPath(path);
    }
    installLanguage();
    installSceneOpeners();

    if (Singleton<PlayerFlags>::getInstance().isFirstBoot()) {
        seedFirstBoot();
    } else {
        NativeManager::showAdSilicon();
    }

    Singleton<SoundManager>::getInstance().initialize();
    director.runWithScene(engine::Scene::make<SplashScene>());
    return true;
}

void AppDelegate::installSceneOpeners() {
    SceneChanges::setOpener(SceneChanges::Target::Top, &TopScene::open);
    SceneChanges::setOpener(SceneChanges::Target::Stages, &StageScene::open);
}

void AppDelegate::installLanguage() {
    // A host that lacks the method (or answers nothing) would leave the game looking for
    // "Localizable_.strings" and "image_/": no text and no picture. The base language is what
    // such a player can still play.
    const std::string code = NativeManager::getLanguageCode();
    if (code.empty()) {
        Localize::setLanguage(Localize::kBaseLanguage);
        return;
    }
    // A language the game has no table for ("fr" from a French phone) would show no text and
    // no picture at all: such a player gets the English edition, or the base one without it.
    if (!Localize::hasTable(code)) {
        const std::string played = Localize::hasTable(kFallbackLanguage) ? kFallbackLanguage : Localize::kBaseLanguage;
        engine::log("the host's language \"%s\" is not among the game's; it plays in %s",
                    engine::hostTextForLog(code).c_str(), played.c_str());
        Localize::setLanguage(played);
        return;
    }
    Localize::setLanguage(code);
}

void AppDelegate::applicationDidEnterBackground() {
    engine::Director::getInstance().stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    engine::Director::getInstance().startAnimation();
}
