#include "app/author_mode.h"

#include <memory>

#include "app/splash_scene.h"
#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/events/event_dispatcher.h"
#include "navigation/stage_scene.h"
#include "remote/remote_settings.h"
#include "util/localize.h"
#include "util/singleton.h"

namespace {

bool reloading = false;

bool splashShowing() {
    const auto scene = engine::Director::getInstance().getRunningScene();
    return !scene || std::dynamic_pointer_cast<SplashScene>(scene) != nullptr;
}

void showReloaded(bool fetched) {
    reloading = false;
    StageManager& stages = Singleton<StageManager>::getInstance();
    stages.clearCatalogue();
    stages.initialize();
    if (fetched) {
        engine::logLine("author: reloaded the document: %zu stages, %d sections", stages.getStages().size(),
                        stages.getAllStageCount());
    } else {
        engine::logLine("author: the document could not be fetched or is no catalogue; the saved one is shown");
    }
    StageScene::open();
}

}  // namespace

void AuthorMode::enable() {
    reloading = false;
    engine::Director::getInstance().getEventDispatcher().addCustomEventListener(
        engine::EventDispatcher::keyEventName(kReloadKey), [] { reload(); });
}

void AuthorMode::reload() {
    if (reloading || splashShowing()) return;
    reloading = true;
    engine::logLine("author: reloading the document");
    Singleton<RemoteSettings>::getInstance().fetchDocument(Localize::getString("app_category"),
                                                           Localize::getString("app_name"), showReloaded);
}

bool AuthorMode::isReloading() {
    return reloading;
}
