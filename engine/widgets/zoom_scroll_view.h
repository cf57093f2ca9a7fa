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
// Gestures: one finger pans (the content point under it follows it); two fingers pinch (the
// zoom follows their spread, clamped to [min, max], and the content point under their
// midpoint follows the midpoint). The direction limits panning to one axis. There is no
// inertia: the offset when the last finger lifts is where the view stays (a bouncing view
// then springs back inside its limits). The view size is also the node's content size.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/node.h"

namespace engine {

class TouchListener;
struct Touch;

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

    // The view's own one-by-one listener, swallowing by default. It is created with the view
    // (never nullptr) and attached when the view enters the scene, so its swallowing can be
    // changed at any time, before the view is added included.
    std::shared_ptr<TouchListener> getTouchListener() const { return listener_; }
    void setTouchEnabled(bool enabled);

    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const Transform& parentWorld, uint8_t parentOpacity) override;

protected:
    std::shared_ptr<TouchListener> listener_;

private:
    void createListener();
    bool touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch);
    // Restarts the gesture from the fingers now down (a finger added or lifted).
    void restartGesture();
    // The offset kept inside [min, max] when the view does not bounce (per direction).
    Vec2 allowedOffset(const Vec2& offset) const;
    float clampZoom(float zoom) const;
    // Moves a pan / pinch delta onto the axes the direction allows.
    Vec2 alongDirection(const Vec2& delta) const;
    // Glides to a zoom and offset over a short time (or jumps when not running).
    void animateTo(float zoom, const Vec2& offset);
    void stepAnimation(float dt);
    std::shared_ptr<Node> container_;
    Size viewSize_;
    float minScale_ = 1, maxScale_ = 1;
    Direction direction_ = Direction::Both;
    bool bounceable_ = true;
    bool touchEnabled_ = true;

    struct Finger {
        int id;
        Vec2 point;  // node space
    };
    std::vector<Finger> fingers_;  // at most two: one pans, two pinch
    Vec2 gestureOffset_;           // offset when the current gesture (re)started
    float gestureZoom_ = 1;
    Vec2 gestureCentre_;           // node space: the finger, or the midpoint of two
    float gestureSpread_ = 0;      // distance between two fingers
    struct Animation {
        float fromZoom, toZoom;
        Vec2 fromOffset, toOffset;
        double elapsed;
    };
    std::unique_ptr<Animation> animation_;
};

}  // namespace engine
