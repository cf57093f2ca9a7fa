// splash.h — the splash scene shown while the remote configuration is fetched, and the
// consent check that follows it.
#pragma once

#include <memory>

#include "engine/core/node.h"

namespace engine {
class Scene;
}

class Splash : public engine::Layer {
public:
    // A new scene holding one Splash layer (node name "main_layer"); building it starts the
    // configuration request.
    static std::shared_ptr<engine::Scene> createScene();
    // Registers the two consent listeners ("show_gdpr_popup", "status_none").
    void standbyGDPR();
    // Opens the consent popup over the splash layer.
    void openGDPRPopup();
};
