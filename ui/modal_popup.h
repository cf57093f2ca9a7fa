// modal_popup.h — what every popup shares: a colour layer the size of the visible area, placed
// by its centre, that swallows every touch its own buttons do not take, and the tap sound its
// buttons close with. Depends on the engine's colour layer and touch listener, and SoundManager.
//
// A popup derives from ModalPopup, calls setUpModal(fill) first when it builds, and lays its
// panel out in the layer's own space (the visible area, origin at its bottom-left corner).
#pragma once

#include <memory>

#include "engine/widgets/color_layer.h"

namespace engine {
class TouchListener;
}  // namespace engine

class ModalPopup : public engine::LayerColor {
public:
    // Attaches the swallowing listener: leaving the scene drops a node's listeners, so it is
    // attached again on every entry.
    void onEnter() override;

protected:
    // Fills the layer with fill (transparent for a popup that is all picture), sizes it to the
    // visible area and anchors it at its centre.
    void setUpModal(const engine::Color4B& fill);
    // The tap sound a popup's button makes.
    static void playTapSound();

private:
    std::shared_ptr<engine::TouchListener> swallow_;
};
