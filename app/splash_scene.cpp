#include "app/splash_scene.h"

#include <string>

#include "app/first_tutorial.h"
#include "app/top_scene.h"
#include "player/player_flags.h"
#include "catalogue/launch_document.h"
#include "engine/core/director.h"
#include "engine/widgets/sprite.h"
#include "host/native_callbacks.h"
#include "host/native_manager.h"
#include "remote/consent_popup.h"
#include "util/localize.h"
#include "util/singleton.h"

SplashScene::SplashScene(Key key) : engine::Scene(key) {}

void SplashScene::build() {
    // Before anything can make the host answer the consent check.
    awaitConsentRegion();

    auto picture = engine::Sprite::create(Localize::getImagePath("splash.png"));
    const engine::Size& size = getContentSize();
    picture->setPosition(size.width / 2, size.height / 2);
    addChild(picture);

    std::weak_ptr<SplashScene> weakSplash = std::static_pointer_cast<SplashScene>(shared());
    loadLaunchDocument(Localize::getString("app_category"), Localize::getString("app_name"),
                       [weakSplash] { onConfigured(weakSplash); });
}

void SplashScene::onConfigured(const std::weak_ptr<SplashScene>& weakSplash) {
    NativeManager::hideBanner();
    // The next screen is chosen only from a splash that is still shown.
    auto splash = weakSplash.lock();
    if (!splash) {
        return;
    }
    if (Singleton<PlayerFlags>::getInstance().isConsent()) {
        TopScene::open();
        return;
    }
    splash->askingHost = true;
    HostEvents::ask("checkGDPR", NativeManager::checkGDPR, HostEvents::kStatusNone, weakSplash, kConsentAnswerSeconds);
    splash->askingHost = false;
}

void SplashScene::awaitConsentRegion() {
    std::weak_ptr<SplashScene> weakSplash = std::static_pointer_cast<SplashScene>(shared());
    // The listeners die with the splash: when it is left without either event (consent was
    // already given), an answer arriving later reaches nobody.
    HostEvents::awaitFirst(
        weakSplash,
        {{HostEvents::kShowGdprPopup,
          [weakSplash] {
              engine::Director::getInstance().runOnEngineThread([weakSplash] {
                  if (auto splash = weakSplash.lock()) {
                      splash->openConsentPopup();
                  }
              });
          }},
         {HostEvents::kStatusNone, [weakSplash] {
              // Only while the splash is still what the player sees it leave from.
              auto splash = weakSplash.lock();
              if (!splash) {
                  return;
              }
              // An answer given later (host events reach the engine thread) opens the top screen
              // in its own frame; one given inside the host's call waits for the next frame, so
              // that nothing leaves from under the call.
              if (!splash->askingHost) {
                  TopScene::open();
                  return;
              }
              engine::Director::getInstance().runOnEngineThread([weakSplash] {
                  if (weakSplash.lock()) {
                      TopScene::open();
                  }
              });
          }}});
}

void SplashScene::openConsentPopup() {
    ModalPopup::open<ConsentPopup>(*this)->onConsent = &SplashScene::onConsent;
}

void SplashScene::onConsent() {
    NativeManager::showBanner();
    Singleton<PlayerFlags>::getInstance().updateConsent();
    if (FirstTutorial::isDue()) {
        FirstTutorial::open();
        return;
    }
    TopScene::open();
}
