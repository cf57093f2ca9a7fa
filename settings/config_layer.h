// config_layer.h — the settings popup: share, sound on/off, review and close.
#pragma once

#include <functional>
#include <memory>

#include "engine/widgets/color_layer.h"

class ConfigLayer : public engine::LayerColor {
public:
    // A popup the size of the visible area, placed by its centre; the opener sets the callbacks,
    // places it at its own centre and adds it.
    static std::shared_ptr<ConfigLayer> create();

    std::function<void()> onShare;  // required
    std::function<void()> onClose;  // optional
};
