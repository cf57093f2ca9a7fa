#include "app/splash.h"

#include <string>

#include "app/top.h"
#include "catalogue/game_manager.h"
#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/platform/key_value_store.h"
#include "engine/widgets/sprite.h"
#include "host/native_callbacks.h"
#include "host/native_manager.h"
#include "play/play.h"
#include "remote/app_info.h"
#include "remote/gdpr_layer.h"
#include "util/localize.h"
#include "util/singleton.h"

namespace {

constexpr float kFadeSeconds = 0.5f;

}  // namespace

std::shared_ptr<engine::Scene> Splash::createScene() {
    auto scene = engine::Scene::create();
    auto layer = std::make_shared<Splash>();
    layer->setName("main_layer");
    scene->addChild(layer);
    layer->init();
    return scene;
}

void Splash::init() {
    // Before anything can make the host answer the consent check.
    standbyGDPR();

    auto picture = engine::Sprite::create(Localize::getImagePath("splash.png"));
    const engine::Size& size = getContentSize();
    picture->setPosition(size.width / 2, size.height / 2);
    addChild(picture);

    std::weak_ptr<Splash> weakSplash = std::static_pointer_cast<Splash>(shared());
    Singleton<AppInfo>::getInstance().initialize(Localize::getString("app_category"),
                                                 Localize::getString("app_name"),
                                                 [weakSplash] { onConfigured(weakSplash); });
}

void Splash::onConfigured(const std::weak_ptr<Splash>& weakSplash) {
    Singleton<StageManager>::getInstance().initialize();
    NativeManager::hideBanner();
    // The next screen is chosen only from a splash that is still shown.
    if (!weakSplash.lock()) {
        return;
    }
    if (Singleton<GameManager>::getInstance().isConsent()) {
        Top::open();
        return;
    }
    NativeManager::checkStartGDPR();
}

void Splash::standbyGDPR() {
    std::weak_ptr<Splash> weakSplash = std::static_pointer_cast<Splash>(shared());
    // The listeners die with the splash: when it is left without either event (consent was
    // already given), an answer arriving later reaches nobody.
    HostEvents::awaitFirst(
        weakSplash,
        {{HostEvents::kShowGdprPopup,
          [weakSplash] {
              engine::Director::getInstance().runOnEngineThread([weakSplash] {
                  if (auto splash = weakSplash.lock()) {
                      splash->openGDPRPopup();
                  }
              });
          }},
         {HostEvents::kStatusNone, [weakSplash] {
              engine::Director::getInstance().runOnEngineThread([weakSplash] {
                  // Only while the splash is still what the player sees it leave from.
                  if (weakSplash.lock()) {
                      Top::open();
                  }
              });
          }}});
}

void Splash::openGDPRPopup() {
    auto popup = GDPRLayer::create();
    const engine::Size& size = getContentSize();
    popup->setPosition(size.width / 2, size.height / 2);
    popup->onConsent = &Splash::onConsent;
    addChild(popup);
}

void Splash::onConsent() {
    NativeManager::showBanner();
    Singleton<GameManager>::getInstance().updateConsent();
    engine::KeyValueStore& store = engine::Director::getInstance().getKeyValueStore();
    // Without the tutorial in the catalogue (a first launch with no network) the play scene
    // would open on an empty section, so the player goes to the top screen instead.
    const bool tutorialLoaded = Singleton<StageManager>::getInstance()
                                    .getStageData(kTutorialStageId)
                                    .getSectionData(kTutorialSectionId)
                                    .sectionId == kTutorialSectionId;
    if (store.getBool(kPlayedTutorialKey, false) || !tutorialLoaded) {
        Top::open();
        return;
    }
    store.setBool(kPlayedTutorialKey, true);
    engine::Director::getInstance().replaceScene(Play::createScene(kTutorialStageId, kTutorialSectionId),
                                                 kFadeSeconds);
}
