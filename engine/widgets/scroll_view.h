// scroll_view.h — a vertical (or horizontal) list that the player drags, with inertia,
// clipping and a scroll bar. Depends on node.h. Anchor (0, 0) like a layer; callers that
// place it by its centre set the anchor to (0.5, 0.5).
//
// The inner container holds the content; its size is at least the view's size. Children of
// the container keep their own touch listeners: the scroll view follows touches without
// swallowing them, so a tap on an item reaches the item, and a drag beyond a few units
// scrolls the list. Items scrolled out of the view are not drawn.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/node.h"

namespace engine {

class TouchListener;
struct Touch;

class ScrollView : public Node {
public:
    enum class Direction { Vertical, Horizontal, Both };

    static std::shared_ptr<ScrollView> create(const Size& viewSize,
                                              Direction direction = Direction::Vertical);
    ScrollView();

    // The view's size (the visible, clipped area) is the node's content size.
    void setViewSize(const Size& size) { setContentSize(size); }
    // Resizes the view; the inner container grows to at least the view's size.
    void setContentSize(const Size& size) override;
    // Sets the content's size (at least the view's). The distance scrolled from the top is
    // kept (clamped), so a fresh list shows its top and a rebuilt one stays where it was.
    void setInnerContainerSize(const Size& size);
    Size getInnerContainerSize() const;
    std::shared_ptr<Node> getInnerContainer() const { return container_; }
    // Adds to the inner container (the usual way to fill the list).
    void addContent(const std::shared_ptr<Node>& child, int z = 0);
    void removeAllContent();

    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }
    // Scroll bar: shown while scrolling; setScrollBarAutoHide(false) keeps it shown.
    void setScrollBarEnabled(bool enabled) { scrollBarEnabled_ = enabled; }
    void setScrollBarAutoHide(bool autoHide) { scrollBarAutoHide_ = autoHide; }
    void setScrollBarColor(const Color4B& c) { scrollBarColor_ = c; }
    void setInertiaEnabled(bool enabled) { inertia_ = enabled; }
    void setBounceEnabled(bool enabled) { bounce_ = enabled; }

    void jumpToTop();
    void jumpToBottom();
    // 0 at the top, 1 at the bottom (vertical lists).
    float getScrolledPercentVertical() const;
    bool isScrolling() const;

    // True while a touch drags the list (from the moment it moved beyond a few units).
    bool isDragging() const { return dragging_; }

    // A child that takes its own touches (a button swallows them) passes them on here, so a
    // drag that starts on it still scrolls the list; the child asks isDragging() before its
    // touch ends to know whether the touch became a scroll.
    void handleChildTouchBegan(const Touch& touch);
    void handleChildTouchMoved(const Touch& touch);
    void handleChildTouchEnded(const Touch& touch);
    void handleChildTouchCancelled(const Touch& touch);

    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const Transform& parentWorld, uint8_t parentOpacity) override;

private:
    bool touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch, bool cancelled);
    // Inertia, spring-back from an overscroll and the scroll bar's fading, once per frame.
    void update(float dt);
    // Container position range: min is (view − inner) per axis, max is (0, 0).
    Vec2 minPosition() const;
    Vec2 clampPosition(const Vec2& p) const;
    // Moves the container to p on the axes the direction allows.
    void moveContainer(const Vec2& p);
    void drawScrollBar(Renderer& renderer, const Transform& world, uint8_t opacity);

    std::shared_ptr<Node> container_;
    std::shared_ptr<TouchListener> listener_;
    int touchId_ = -1;       // the touch being followed, -1 when none
    Vec2 touchStart_;        // node space
    Vec2 containerStart_;
    bool dragging_ = false;
    struct Sample {
        double time;
        Vec2 point;
    };
    std::vector<Sample> samples_;  // recent touch points, for the release velocity
    Vec2 velocity_;                // units per second while gliding
    bool gliding_ = false;
    bool springing_ = false;
    float barAlpha_ = 0;           // 0..1
    double idleSince_ = 0;
    Direction direction_ = Direction::Vertical;
    bool scrollBarEnabled_ = true;
    bool scrollBarAutoHide_ = true;
    Color4B scrollBarColor_ = Color4B(80, 80, 80, 160);
    bool inertia_ = true;
    bool bounce_ = false;
};

}  // namespace engine
