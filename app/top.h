// top.h — the top screen: start, sound, review and information buttons on one background.
#pragma once

#include <memory>

#include "engine/core/node.h"

namespace engine {
class Scene;
}

class Top : public engine::Layer {
public:
    // A new scene holding one Top layer (node name "main_layer").
    static std::shared_ptr<engine::Scene> createScene();
    // Replaces the running scene with a new top screen inside a 0.5 s fade through black.
    static void open();
};
