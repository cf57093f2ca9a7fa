/*
 * Puts process-wide game state back between tests and, on top of that clean state, repeats a
 * launch's preparation. The launch part works on the current Director's file utilities, so the
 * harness has to exist first.
 */
#include "tests/support/game_state.h"

#include "app/app_delegate.h"
#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "host/five_ad.h"
#include "host/sound_manager.h"
#include "player/player_flags.h"
#include "remote/remote_settings.h"
#include "util/localize.h"
#include "util/singleton.h"

void resetGameState() {
    Localize::clearCache();
    Singleton<StageManager>::getInstance().clearCatalogue();
    Singleton<RemoteSettings>::getInstance().reset();
    Singleton<PlayerFlags>::getInstance().resultCount = 0;
    FiveAd::reset();
}

void setUpLikeLaunch() {
    // Starts from the reset, so nothing a previous test left in these singletons carries over.
    resetGameState();
    auto& files = engine::Director::getInstance().getFileUtils();
    for (const char* path : {"sound", "data", "particle", "localizable"}) {
        files.addSearchPath(path);
    }
    AppDelegate::installSceneOpeners();
    Singleton<SoundManager>::getInstance().initialize();
}
