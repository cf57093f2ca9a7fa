/*
 * Pans and zooms a container node inside a clipped view. The container's own position and scale
 * are the only record of offset and zoom, so setters, gestures and the animation all write there.
 * A finger that joins or leaves restarts the gesture: pinch moves are computed from the state
 * saved at that moment, one-finger moves from the finger's previous point. A new touch cancels a
 * running animation. The touch handlers and the animation step are attached when the view enters
 * the scene.
 */
#include "engine/widgets/zoom_scroll_view.h"

#include <algorithm>

#include "engine/events/touch.h"
#include "engine/render/renderer.h"
#include "engine/widgets/widget_touch.h"

namespace engine {

namespace {
constexpr double kAnimationSeconds = 0.2;
const char* const kAnimationKey = "zoom_scroll_view.animation";
}  // namespace

std::shared_ptr<ZoomScrollView> ZoomScrollView::create(const Size& viewSize) {
    auto view = std::make_shared<ZoomScrollView>();
    view->setViewSize(viewSize);
    return view;
}

ZoomScrollView::ZoomScrollView() : container_(Node::create()) {
    addChild(container_);
    createListener();
}

void ZoomScrollView::createListener() {
    listener_ = TouchListener::create();
    listener_->setSwallowTouches(true);
}

void ZoomScrollView::setViewSize(const Size& size) {
    viewSize_ = size;
    setContentSize(size);
    // The limits depend on the view size, so the current offset has to be checked again.
    container_->setPosition(allowedOffset(container_->getPosition()));
}

void ZoomScrollView::setContainerSize(const Size& size) {
    container_->setContentSize(size);
    container_->setPosition(allowedOffset(container_->getPosition()));
}

Size ZoomScrollView::getContainerSize() const { return container_->getContentSize(); }

void ZoomScrollView::setContentOffset(const Vec2& offset, bool animated) {
    const Vec2 target = allowedOffset(offset);
    if (animated) {
        animateTo(getZoomScale(), target);
    } else {
        animation_.reset();
        container_->setPosition(target);
    }
}

Vec2 ZoomScrollView::getContentOffset() const { return container_->getPosition(); }

Vec2 ZoomScrollView::minContainerOffset() const {
    const Size content = container_->getContentSize();
    const float zoom = getZoomScale();
    // A view 100 wide over content 300 wide at zoom 2 gives -500, where the content's right edge
    // meets the view's. Content 80 wide at zoom 1 gives 20, which is above the maximum of 0.
    return Vec2(viewSize_.width - content.width * zoom, viewSize_.height - content.height * zoom);
}

Vec2 ZoomScrollView::maxContainerOffset() const { return Vec2(0, 0); }

Vec2 ZoomScrollView::allowedOffset(const Vec2& offset) const {
    // A bouncing view accepts offsets beyond the limits; touchEnded brings it back when the last
    // finger lifts.
    if (bounceable_) return offset;
    const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    // max after min: when the content is smaller than the view, the minimum wins.
    return Vec2(std::max(lo.x, std::min(offset.x, hi.x)), std::max(lo.y, std::min(offset.y, hi.y)));
}

// If the two limits are crossed, the minimum wins. Changing a limit does not adjust the current
// zoom, only later calls see it.
float ZoomScrollView::clampZoom(float zoom) const { return std::max(minScale_, std::min(zoom, maxScale_)); }

void ZoomScrollView::setZoomScale(float s, bool animated) {
    const float zoom = clampZoom(s);
    const float old = getZoomScale();
    const Vec2 centre(viewSize_.width / 2, viewSize_.height / 2);
    // The content point now at the view's centre. In a view 100 wide at offset 0 and zoom 1 it is
    // 50; zoom 2 then needs offset 50 - 100 = -50 to keep it there.
    const Vec2 contentPoint = old != 0 ? (centre - getContentOffset()) / old : Vec2();
    const Vec2 offset = centre - contentPoint * zoom;
    if (animated) {
        animateTo(zoom, offset);
        return;
    }
    animation_.reset();
    // The scale must be set before the position, because allowedOffset reads the limits at the
    // container's current scale.
    container_->setScale(zoom);
    container_->setPosition(allowedOffset(offset));
}

float ZoomScrollView::getZoomScale() const { return container_->getScale(); }

void ZoomScrollView::setTouchEnabled(bool enabled) {
    touchEnabled_ = enabled;
    listener_->setEnabled(enabled);
    // Later moves and ends of the forgotten fingers find no entry and are ignored.
    if (!enabled) fingers_.clear();
}

Vec2 ZoomScrollView::alongDirection(const Vec2& delta) const {
    switch (direction_) {
        case Direction::Horizontal: return Vec2(delta.x, 0);
        case Direction::Vertical: return Vec2(0, delta.y);
        case Direction::Both: break;
    }
    return delta;
}

void ZoomScrollView::restartGesture() {
    // Taking these values afresh when the number of fingers changes keeps the content from
    // jumping, since a pinch is measured from them.
    gestureOffset_ = getContentOffset();
    gestureZoom_ = getZoomScale();
    if (fingers_.size() >= 2) {
        gestureCentre_ = (fingers_[0].point + fingers_[1].point) / 2;
        gestureSpread_ = fingers_[0].point.distance(fingers_[1].point);
    } else if (!fingers_.empty()) {
        gestureCentre_ = fingers_[0].point;
        gestureSpread_ = 0;
    }
}

bool ZoomScrollView::touchBegan(const Touch& touch) {
    // A third finger is refused, as is a touch where a clipping ancestor hides the view.
    if (!touchEnabled_ || fingers_.size() >= 2 || !isEffectivelyVisible() || !widgetHit(*this, touch.location)) {
        return false;
    }
    animation_.reset();
    // Points are kept in the view's space, not the container's, so they do not shift as the
    // content moves.
    fingers_.push_back(Finger{touch.id, convertToNodeSpace(touch.location)});
    restartGesture();
    return true;
}

void ZoomScrollView::touchMoved(const Touch& touch) {
    auto finger = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == touch.id; });
    if (finger == fingers_.end()) return;
    const Vec2 previous = finger->point;
    finger->point = convertToNodeSpace(touch.location);
    if (fingers_.size() == 1) {
        // The content follows the finger; a view that does not bounce stops at its limits and
        // follows again as soon as the finger turns back.
        container_->setPosition(allowedOffset(getContentOffset() + alongDirection(finger->point - previous)));
        return;
    }
    const Vec2 centre = (fingers_[0].point + fingers_[1].point) / 2;
    const float spread = fingers_[0].point.distance(fingers_[1].point);
    // A spread growing from 100 to 150 multiplies the starting zoom by 1.5, before clamping. Two
    // fingers that began on one spot have no ratio, so the zoom stays.
    const float zoom = gestureSpread_ > 0 ? clampZoom(gestureZoom_ * spread / gestureSpread_) : gestureZoom_;
    // With a starting centre of 60, offset -40 and zoom 1, the content point is 100. At zoom 2
    // with the midpoint moved to 70, the offset becomes 70 - 200 = -130.
    const Vec2 contentPoint = (gestureCentre_ - gestureOffset_) / gestureZoom_;
    // The direction limits only how far the midpoint carries the content; the zoom still applies
    // to both axes.
    const Vec2 movedCentre = gestureCentre_ + alongDirection(centre - gestureCentre_);
    container_->setScale(zoom);
    container_->setPosition(allowedOffset(movedCentre - contentPoint * zoom));
}

void ZoomScrollView::touchEnded(const Touch& touch) {
    auto finger = std::find_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == touch.id; });
    if (finger == fingers_.end()) return;
    fingers_.erase(finger);
    if (!fingers_.empty()) {
        // The finger left behind goes on as a pan from where it is.
        restartGesture();
        return;
    }
    if (bounceable_) {
        const Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
        const Vec2 o = getContentOffset();
        // Clamped by hand because allowedOffset returns offsets unchanged while the view bounces.
        const Vec2 inside(std::max(lo.x, std::min(o.x, hi.x)), std::max(lo.y, std::min(o.y, hi.y)));
        if (inside != o) animateTo(getZoomScale(), inside);
    }
}

void ZoomScrollView::animateTo(float zoom, const Vec2& offset) {
    // The step that advances a glide is only scheduled in onEnter, so a view that is not running
    // takes the end state at once.
    if (!isRunning()) {
        animation_.reset();
        container_->setScale(zoom);
        container_->setPosition(offset);
        return;
    }
    animation_ = std::make_unique<Animation>(Animation{getZoomScale(), zoom, getContentOffset(), offset, 0});
}

void ZoomScrollView::stepAnimation(float dt) {
    if (!animation_) return;
    Animation& a = *animation_;
    a.elapsed += dt;
    // Capped at 1, so a long frame lands exactly on the target instead of overshooting.
    const float f = float(std::min(1.0, a.elapsed / kAnimationSeconds));
    // Fast at first, then slowing: after 0.1 s, half the time, 0.75 of the way is done.
    const float eased = 1 - (1 - f) * (1 - f);
    container_->setScale(a.fromZoom + (a.toZoom - a.fromZoom) * eased);
    container_->setPosition(a.fromOffset + (a.toOffset - a.fromOffset) * eased);
    if (f >= 1) animation_.reset();
}

void ZoomScrollView::onEnter() {
    Node::onEnter();
    // The view owns the listener, so a strong pointer in its handlers would keep the view alive
    // for good.
    const std::weak_ptr<Node> self = weak();
    listener_->onTouchBegan = [self](const Touch& t) {
        auto view = lockWidget<ZoomScrollView>(self);
        return view && view->touchBegan(t);
    };
    listener_->onTouchMoved = [self](const Touch& t) {
        if (auto view = lockWidget<ZoomScrollView>(self)) view->touchMoved(t);
    };
    listener_->onTouchEnded = [self](const Touch& t) {
        if (auto view = lockWidget<ZoomScrollView>(self)) view->touchEnded(t);
    };
    // A cancelled touch must also give up its finger and let the view spring back.
    listener_->onTouchCancelled = listener_->onTouchEnded;
    addTouchListener(listener_);
    schedule(
        [self](float dt) {
            if (auto view = lockWidget<ZoomScrollView>(self)) view->stepAnimation(dt);
        },
        0, kAnimationKey);
}

void ZoomScrollView::onExit() {
    // Touches in progress are not finished for a view that leaves the scene.
    fingers_.clear();
    // A glide cut short here leaves the container where it was; the target is not applied.
    animation_.reset();
    Node::onExit();
}

void ZoomScrollView::visit(Renderer& renderer, const Transform& parentWorld, uint8_t parentOpacity) {
    if (!isVisible()) return;
    const Transform world = parentWorld * getNodeToParentTransform();
    // Pushed after the visibility test, so each push has its pop, and before the visit, so the
    // children are clipped too.
    renderer.pushClip(world.apply(Rect(0, 0, viewSize_.width, viewSize_.height)));
    Node::visit(renderer, parentWorld, parentOpacity);
    renderer.popClip();
}

}  // namespace engine
