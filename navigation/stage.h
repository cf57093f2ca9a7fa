// stage.h — the stage scene: the stage list and, one width to the right, the section list of
// one stage, sliding between them; a counter of cleared sections and a back button.
// Depends on the stage and section lists and the engine's layers.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/node.h"

namespace engine {
class Scene;
}

class Stage : public engine::Layer {
public:
    // A new scene holding one Stage layer (node name "main_layer").
    static std::shared_ptr<engine::Scene> createScene();
    // Replaces every scene with a fresh stage scene inside a 0.5 s fade through black, so the
    // stage scene left under a pushed play scene is released rather than piling up.
    static void open();

    // Shows the section list of a stage / the stage list.
    void moveView(int stageId);
    void backView();
};
