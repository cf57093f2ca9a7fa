// zoom_scroll_view.h — a clipped view onto a container that the player pans by drag and
// zooms by pinch (the desktop wheel is a pinch about the pointer). Depends on node.h.
//
// Arithmetic (all in the view's node space, origin at its bottom-left corner):
//   content offset = the container's position; zoom = the container's scale;
//   node point = offset + content point × zoom;
//   minimum container offset = (viewW − contentW × zoom, viewH − contentH × zoom);
//   maximum container offset = (0, 0).
// Without bounce the offset stays between the two (per axis, the minimum wins when the
// content is smaller than the view). Zooming keeps a centre point still: the view's centre
// for setZoomScale, the pinch centre for a pinch.
#pragma once

#include <memory>

#include "engine/core/node.h"

namespace engine {

class TouchListener;

class ZoomScrollView : public Node {
public:
    enum class Direction { Horizontal, Vertical, Both };

    static std::shared_ptr<ZoomScrollView> create(const Size& viewSize);
    ZoomScrollView();

    void setViewSize(const Size& size);
    Size getViewSize() const { return viewSize_; }
    std::shared_ptr<Node> getContainer() const { return container_; }
    // The container's unscaled size (the content size at zoom 1).
    void setContainerSize(const Size& size);
    Size getContainerSize() const;

    void setContentOffset(const Vec2& offset, bool animated = false);
    Vec2 getContentOffset() const;
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const;

    void setMinScale(float s) { minScale_ = s; }
    void setMaxScale(float s) { maxScale_ = s; }
    float getMinScale() const { return minScale_; }
    float getMaxScale() const { return maxScale_; }
    // Clamped to [min, max]; keeps the view's centre still.
    void setZoomScale(float s, bool animated = false);
    float getZoomScale() const;

    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }
    void setBounceable(bool b) { bounceable_ = b; }
    bool isBounceable() const { return bounceable_; }

    // The view's own one-by-one listener (created when the view enters the scene; nullptr
    // before). Its swallowing can be changed at any time.
    std::shared_ptr<TouchListener> getTouchListener() const { return listener_; }
    void setTouchEnabled(bool enabled);

    void onEnter() override;
    void visit(Renderer& renderer, const Transform& parentWorld, uint8_t parentOpacity) override;

protected:
    std::shared_ptr<TouchListener> listener_;

private:
    void createListener();
    std::shared_ptr<Node> container_;
    Size viewSize_;
    float minScale_ = 1, maxScale_ = 1;
    Direction direction_ = Direction::Both;
    bool bounceable_ = true;
    bool touchEnabled_ = true;
};

}  // namespace engine
