// scroll_view.h — a vertical (or horizontal) list that the player drags, with inertia,
// clipping and a scroll bar. Depends on node.h. Anchor (0, 0) like a layer; callers that
// place it by its centre set the anchor to (0.5, 0.5).
//
// The inner container holds the content; its size is at least the view's size. Children of
// the container keep their own touch listeners: the scroll view follows touches without
// swallowing them, so a tap on an item reaches the item, and a drag beyond a few units
// scrolls the list.
#pragma once

#include <memory>

#include "engine/core/node.h"

namespace engine {

class TouchListener;

class ScrollView : public Node {
public:
    enum class Direction { Vertical, Horizontal, Both };

    static std::shared_ptr<ScrollView> create(const Size& viewSize,
                                              Direction direction = Direction::Vertical);
    ScrollView();

    // The view's size (the visible, clipped area) is the node's content size.
    void setViewSize(const Size& size) { setContentSize(size); }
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

    void onEnter() override;
    void visit(Renderer& renderer, const Transform& parentWorld, uint8_t parentOpacity) override;

private:
    std::shared_ptr<Node> container_;
    std::shared_ptr<TouchListener> listener_;
    Direction direction_ = Direction::Vertical;
    bool scrollBarEnabled_ = true;
    bool scrollBarAutoHide_ = true;
    Color4B scrollBarColor_ = Color4B(80, 80, 80, 160);
    bool inertia_ = true;
    bool bounce_ = false;
};

}  // namespace engine
