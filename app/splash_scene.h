// splash_scene.h — the splash scene shown while the remote configuration is fetched, and the
// consent check that follows it. Depends on RemoteSettings (the fetch), the catalogue, NativeManager
// and the host events (consent region), the consent popup, the top screen and the play scene.
#pragma once

#include <memory>

#include "engine/core/node.h"


class SplashScene : public engine::Scene {
public:
    // The splash screen (engine::Scene::make builds it); building it starts the configuration
    // request.
    explicit SplashScene(Key key);
    // Registers the two consent listeners ("show_gdpr_popup", "status_none").
    void awaitConsentRegion();
    // Opens the consent popup over the splash scene.
    void openConsentPopup();

    // A host that never answers the consent check would keep the splash up for ever: after
    // this much game time the player plays on as if no consent were needed.
    static constexpr float kConsentAnswerSeconds = 10.0f;

private:
    // Listeners, the splash picture and the configuration request.
    void build() override;
    // Runs once the configuration attempt has ended and the catalogue is installed: the top
    // screen or the host's consent check.
    static void onConfigured(const std::weak_ptr<SplashScene>& weakSplash);
    // What the consent popup's "Consent" does: banner, store the consent, then the tutorial
    // for a new player (first_tutorial.h), else the top screen.
    static void onConsent();

    bool askingHost = false;  // inside the host's consent check call
};
