#include "app/author_mode.h"

#include <memory>

#include "app/splash_scene.h"
#include "catalogue/launch_document.h"
#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/events/event_dispatcher.h"
#include "navigation/stage_scene.h"
#include "util/localize.h"
#include "util/singleton.h"

namespace {

bool reloading = false;

bool splashShowing() {
    const auto scene = engine::Director::getInstance().getRunningScene();
    if (!scene) return true;
    for (const auto& child : scene->getChildren()) {
        if (std::dynamic_pointer_cast<SplashScene>(child)) return true;
    }
    return false;
}

void showReloaded(bool fetched) {
    reloading = false;
    StageManager& stages = Singleton<StageManager>::getInstance();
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
    reloadLaunchDocument(Localize::getString("app_category"), Localize::getString("app_name"), showReloaded);
}

bool AuthorMode::isReloading() {
    return reloading;
}
