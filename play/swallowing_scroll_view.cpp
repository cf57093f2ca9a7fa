/*
 * Creates a scroll view of a given size and passes the swallow setting straight to its touch
 * listener; without one, the setting is not remembered.
 */
#include "play/swallowing_scroll_view.h"

#include "engine/events/touch.h"

std::shared_ptr<SwallowingScrollView> SwallowingScrollView::create(const engine::Size& viewSize) {
    auto view = std::make_shared<SwallowingScrollView>();
    view->setViewSize(viewSize);
    return view;
}

void SwallowingScrollView::setSwallowsTouches(bool swallows) {
    if (const auto listener = getTouchListener()) {
        listener->setSwallowTouches(swallows);
    }
}
