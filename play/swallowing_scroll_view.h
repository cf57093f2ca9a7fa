// swallowing_scroll_view.h — the illustration's zoomable, pannable frame: the engine's zoom
// scroll view whose own touch listener can be told not to swallow, so that the illustration
// node's listener sees the same touches. Depends on engine/widgets/zoom_scroll_view.h.
#pragma once

#include <memory>

#include "engine/widgets/zoom_scroll_view.h"

class SwallowingScrollView : public engine::ZoomScrollView {
public:
    // A scroll view showing viewSize of its container.
    static std::shared_ptr<SwallowingScrollView> create(const engine::Size& viewSize);

    // Sets whether the view's own touch listener swallows the touches it follows; does
    // nothing while the view has no listener.
    void setSwallowsTouches(bool swallows);
};
