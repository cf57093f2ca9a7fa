/*
 * Moves an inner container behind a clipped view in response to touches, then carries the motion
 * on after release. A touch passes through touchBegan, touchMoved and touchEnded, whether it comes
 * from the view's own listener or from a child through the handleChildTouch methods. The release
 * leaves the list at rest, gliding or springing, and update() advances the last two and fades the
 * scroll bar. Container positions run from minPosition(), which shows the top and the right end,
 * to (0, 0), which shows the bottom and the left end, and the percentage and the bar are derived
 * from that range.
 */
#include "engine/widgets/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "engine/render/renderer.h"
#include "engine/widgets/widget_touch.h"

namespace engine {

namespace {

constexpr float kDragThreshold = 10;         // units a touch moves before it drags the list
constexpr double kVelocityWindow = 0.1;      // seconds of touch samples behind the release speed
constexpr float kFriction = 2.5f;            // glide speed decays by e^(-kFriction * t)
constexpr float kStopSpeed = 10;             // units per second below which a glide stops
// Share of the distance past an end that the list still follows while dragged.
constexpr float kOverscrollResistance = 0.5f;
constexpr float kSpringRate = 12;            // per second, spring-back after an overscroll
constexpr double kBarHideDelay = 0.6;
constexpr double kBarFadeSeconds = 0.3;
constexpr float kBarThickness = 6, kBarMargin = 3, kBarMinLength = 24;
const char* const kUpdateKey = "scroll_view.update";

double now() { return Director::getInstance().getTotalTime(); }

}  // namespace

std::shared_ptr<ScrollView> ScrollView::create(const Size& viewSize, Direction direction) {
    auto view = std::make_shared<ScrollView>();
    view->setDirection(direction);
    view->setContentSize(viewSize);
    return view;
}

ScrollView::ScrollView() : container_(Node::create()), listener_(TouchListener::create()) {
    addChild(container_);
}

// The base call comes first because setInnerContainerSize reads the new view size through
// getContentSize().
void ScrollView::setContentSize(const Size& size) {
    Node::setContentSize(size);
    setInnerContainerSize(container_->getContentSize());
}

void ScrollView::setInnerContainerSize(const Size& size) {
    const Size view = getContentSize();
    const Size oldInner = container_->getContentSize();
    const Size inner(std::max(size.width, view.width), std::max(size.height, view.height));
    const Vec2 p = container_->getPosition();
    // Distance of the container's top edge above the view's top edge, which is how far the list is
    // scrolled down. With view 300, inner 1000 and y = -500 it is 200; growing inner to 1200 then
    // gives y = 300 + 200 - 1200 = -700, again 200 from the top.
    const float fromTop = p.y + oldInner.height - view.height;
    container_->setContentSize(inner);
    container_->setPosition(clampPosition(Vec2(p.x, view.height + fromTop - inner.height)));
}

Size ScrollView::getInnerContainerSize() const { return container_->getContentSize(); }

void ScrollView::addContent(const std::shared_ptr<Node>& child, int z) { container_->addChild(child, z); }

void ScrollView::removeAllContent() { container_->removeAllChildren(); }

void ScrollView::jumpToTop() {
    // Both motions are cancelled, or the next update() would carry the list away from the position
    // set here.
    gliding_ = springing_ = false;
    container_->setPosition(Vec2(container_->getPositionX(), minPosition().y));
}

void ScrollView::jumpToBottom() {
    gliding_ = springing_ = false;
    container_->setPosition(Vec2(container_->getPositionX(), 0));
}

float ScrollView::getScrolledPercentVertical() const {
    const float minY = minPosition().y;
    // Content that fits the view has no range to scroll, and returning here also avoids dividing
    // by zero. With minY = -700 and y = -500 the result is 200 / 700, about 0.29.
    if (minY >= 0) return 0;
    return std::clamp((container_->getPositionY() - minY) / -minY, 0.0f, 1.0f);
}

bool ScrollView::isScrolling() const { return dragging_ || gliding_ || springing_; }

Vec2 ScrollView::minPosition() const {
    const Size view = getContentSize();
    const Size inner = container_->getContentSize();
    // Capped at 0 so that the lower bound cannot exceed the upper bound of 0, which std::clamp
    // requires. View 300 and inner 1000 give -700.
    return Vec2(std::min(0.0f, view.width - inner.width), std::min(0.0f, view.height - inner.height));
}

Vec2 ScrollView::clampPosition(const Vec2& p) const {
    const Vec2 lo = minPosition();
    return Vec2(std::clamp(p.x, lo.x, 0.0f), std::clamp(p.y, lo.y, 0.0f));
}

void ScrollView::moveContainer(const Vec2& p) {
    Vec2 next = container_->getPosition();
    if (direction_ != Direction::Vertical) next.x = p.x;
    if (direction_ != Direction::Horizontal) next.y = p.y;
    container_->setPosition(next);
}

bool ScrollView::touchBegan(const Touch& touch) {
    // One touch is followed at a time, so a second finger is refused until touchEnded or onExit
    // resets touchId_.
    if (touchId_ != -1 || !isEffectivelyVisible() || !widgetHit(*this, touch.location)) return false;
    touchId_ = touch.id;
    // Touch points are kept in the view's own space and not the container's, since the container
    // moves under the finger during a drag.
    touchStart_ = convertToNodeSpace(touch.location);
    containerStart_ = container_->getPosition();
    // Touching a list that is still moving stops it at once.
    dragging_ = gliding_ = springing_ = false;
    samples_.assign(1, Sample{now(), touchStart_});
    return true;
}

void ScrollView::touchMoved(const Touch& touch) {
    if (touch.id != touchId_) return;
    const Vec2 point = convertToNodeSpace(touch.location);
    const Vec2 delta = point - touchStart_;
    // Movement is measured along the scroll direction, so a sideways swipe does not start dragging
    // a vertical list. A move of exactly 10 units is still a tap, and once dragging starts it
    // lasts until the touch ends, even if the finger returns.
    const float along = direction_ == Direction::Vertical     ? std::fabs(delta.y)
                        : direction_ == Direction::Horizontal ? std::fabs(delta.x)
                                                              : delta.length();
    if (!dragging_ && along > kDragThreshold) dragging_ = true;
    const double t = now();
    // Samples older than the velocity window are dropped below, but two are kept so that a speed
    // can still be computed.
    samples_.push_back(Sample{t, point});
    while (samples_.size() > 2 && samples_.front().time < t - kVelocityWindow) samples_.erase(samples_.begin());
    if (!dragging_) return;
    // The target is built from the positions at touch begin and not from the last move, so
    // overscroll damping and clamping do not add up from one event to the next.
    Vec2 target = containerStart_ + delta;
    const Vec2 clamped = clampPosition(target);
    if (bounce_) {
        // Only the part beyond the end is damped: a target 40 units past it puts the list 20 units
        // past it.
        target = clamped + (target - clamped) * kOverscrollResistance;
    } else {
        target = clamped;
    }
    moveContainer(target);
    barAlpha_ = 1;
    idleSince_ = t;
}

void ScrollView::touchEnded(const Touch& touch, bool cancelled) {
    if (touch.id != touchId_) return;
    touchId_ = -1;
    const bool wasDragging = dragging_;
    dragging_ = false;
    const double t = now();
    idleSince_ = t;
    if (!wasDragging) return;
    // An overscrolled list springs back even when the touch was cancelled or inertia is off, so
    // this test comes before those checks.
    if (clampPosition(container_->getPosition()) != container_->getPosition()) {
        springing_ = true;
        return;
    }
    if (cancelled || !inertia_ || samples_.empty()) return;
    // A finger that stood still before lifting throws nothing.
    const Sample& last = samples_.back();
    const Sample& first = samples_.front();
    // The second condition rules out a division by zero when the samples share one time stamp. A
    // finger that moved 30 units in the last 0.1 s releases the list at 300 units per second.
    if (t - last.time > kVelocityWindow || last.time <= first.time) return;
    velocity_ = (last.point - first.point) / float(last.time - first.time);
    gliding_ = velocity_.length() > kStopSpeed;
}

void ScrollView::update(float dt) {
    const double t = now();
    const float barAlphaBefore = barAlpha_;
    if (gliding_) {
        Vec2 p = container_->getPosition() + velocity_ * dt;
        // Exponential decay makes the slowdown independent of the frame rate: about 8% of the
        // speed is left after one second.
        velocity_ = velocity_ * std::exp(-kFriction * dt);
        const Vec2 clamped = clampPosition(p);
        if (clamped != p) {
            // Hitting an end: a bouncing list springs back from a little beyond it.
            if (bounce_) {
                springing_ = true;
            } else {
                p = clamped;
            }
            gliding_ = false;
        }
        if (velocity_.length() < kStopSpeed) gliding_ = false;
        moveContainer(p);
        barAlpha_ = 1;
        idleSince_ = t;
    } else if (springing_ && touchId_ == -1) {
        const Vec2 p = container_->getPosition();
        const Vec2 target = clampPosition(p);
        // Covers a fixed share of the remaining distance per unit of time, about 18% in a frame of
        // 1/60 s. That alone would approach the target without reaching it, so the last half unit
        // is snapped.
        Vec2 next = p + (target - p) * (1 - std::exp(-kSpringRate * dt));
        if (next.distance(target) < 0.5f) {
            next = target;
            springing_ = false;
        }
        moveContainer(next);
        idleSince_ = t;
    }
    if (!scrollBarAutoHide_) {
        barAlpha_ = 1;
    } else if (!isScrolling() && t - idleSince_ > kBarHideDelay) {
        // The bar stays fully shown for 0.6 s after the last movement and then fades out over 0.3
        // s.
        barAlpha_ = std::max(0.0f, barAlpha_ - float(dt / kBarFadeSeconds));
    }
    if (barAlpha_ != barAlphaBefore && scrollBarEnabled_) drawChanged();
}

// The result is dropped because a refused touch does no harm: its later events carry an id that
// differs from touchId_ and are ignored.
void ScrollView::handleChildTouchBegan(const Touch& touch) { touchBegan(touch); }
void ScrollView::handleChildTouchMoved(const Touch& touch) { touchMoved(touch); }
void ScrollView::handleChildTouchEnded(const Touch& touch) { touchEnded(touch, false); }
void ScrollView::handleChildTouchCancelled(const Touch& touch) { touchEnded(touch, true); }

void ScrollView::onEnter() {
    Node::onEnter();
    // The view owns the listener that holds these callbacks, so a weak pointer avoids an ownership
    // cycle.
    const std::weak_ptr<Node> self = weak();
    listener_->onTouchBegan = [self](const Touch& t) {
        auto view = lockWidget<ScrollView>(self);
        return view && view->touchBegan(t);
    };
    listener_->onTouchMoved = [self](const Touch& t) {
        if (auto view = lockWidget<ScrollView>(self)) view->touchMoved(t);
    };
    listener_->onTouchEnded = [self](const Touch& t) {
        if (auto view = lockWidget<ScrollView>(self)) view->touchEnded(t, false);
    };
    listener_->onTouchCancelled = [self](const Touch& t) {
        if (auto view = lockWidget<ScrollView>(self)) view->touchEnded(t, true);
    };
    addTouchListener(listener_);
    schedule(
        [self](float dt) {
            if (auto view = lockWidget<ScrollView>(self)) view->update(dt);
        },
        0, kUpdateKey);
}

// Clearing touchId_ matters because touchBegan refuses new touches while an id is stored, and a
// list that enters the scene again would stay deaf to them.
void ScrollView::onExit() {
    // A touch in progress is not finished for a list that leaves the scene.
    touchId_ = -1;
    dragging_ = false;
    Node::onExit();
}

void ScrollView::drawScrollBar(Renderer& renderer, const Transform& world, uint8_t opacity) {
    if (!scrollBarEnabled_ || barAlpha_ <= 0) return;
    const Size view = getContentSize();
    const Size inner = container_->getContentSize();
    const Vec2 p = container_->getPosition();
    const Vec2 lo = minPosition();
    Color4B color = scrollBarColor_;
    // The bar's own alpha, its fade and the node's opacity multiply: 160 at full fade and opacity
    // 128 gives 80.
    color.a = uint8_t(color.a * barAlpha_ * opacity / 255);
    // Requiring inner to exceed the view also keeps lo.y below zero for the division that follows.
    if (direction_ != Direction::Horizontal && inner.height > view.height) {
        // The bar is to the view as the view is to the content: view 300 and inner 1000 give 90
        // units. Very long content would shrink it to a sliver, hence the minimum length.
        const float length = std::max(kBarMinLength, view.height * view.height / inner.height);
        const float fromTop = std::clamp((p.y - lo.y) / -lo.y, 0.0f, 1.0f);
        const float top = view.height - fromTop * (view.height - length);
        renderer.fillRect(world.apply(Rect(view.width - kBarMargin - kBarThickness, top - length, kBarThickness, length)),
                          color);
    }
    if (direction_ != Direction::Vertical && inner.width > view.width) {
        const float length = std::max(kBarMinLength, view.width * view.width / inner.width);
        const float fromLeft = std::clamp(-p.x / -lo.x, 0.0f, 1.0f);
        const float left = fromLeft * (view.width - length);
        renderer.fillRect(world.apply(Rect(left, kBarMargin, length, kBarThickness)), color);
    }
}

void ScrollView::visit(Renderer& renderer, const Transform& parentWorld, uint8_t parentOpacity) {
    // Returning before pushClip keeps the clip stack balanced.
    if (!isVisible()) return;
    const Transform world = parentWorld * getNodeToParentTransform();
    const Size& size = getContentSize();
    renderer.pushClip(world.apply(Rect(0, 0, size.width, size.height)));
    // The base visit gets the parent's transform, not world. The bar is drawn after it so that it
    // lies on top of the content, still inside the clip.
    Node::visit(renderer, parentWorld, parentOpacity);
    drawScrollBar(renderer, world, uint8_t(parentOpacity * getOpacity() / 255));
    renderer.popClip();
}

}  // namespace engine
