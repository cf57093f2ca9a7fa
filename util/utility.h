// utility.h — the one factory of the game's TTF labels, in the font named by the localized
// key "font". Depends on Localize and the engine's Label.
#pragma once

#include <memory>
#include <string>

#include "engine/core/geometry.h"

namespace engine {
class Label;
}

class Utility {
public:
    // A label in the game font: left / top aligned, wrapping at width (no wrap when width <= 0),
    // its height growing with the text, in the given colour.
    static std::shared_ptr<engine::Label> createCustomLabel(const std::string& text, float fontSize,
                                                            float width, const engine::Color4B& color);
};
