// widget_touch.h — hit tests and listener plumbing shared by the widgets (engine-internal).
// Depends on node.h, touch.h, scroll_view.h and zoom_scroll_view.h.
#pragma once

#include <memory>

#include "engine/core/node.h"
#include "engine/events/touch.h"

namespace engine {

class ScrollView;

// True when the world point lies in the node's content rectangle (which must have a size)
// and inside the view of every scroll view that clips the node: a list item scrolled out of
// sight is not touchable.
bool widgetHit(const Node& node, const Vec2& worldPoint);
// True when the world point lies inside the view of every scroll view above the node.
bool insideClippingAncestors(const Node& node, const Vec2& worldPoint);
// The nearest scroll view above the node, or nullptr.
ScrollView* enclosingScrollView(const Node& node);

// The widget a listener's handler acts on, kept alive for the handler's run; nullptr once the
// widget is gone (the listener must never act on a destroyed node).
template <class T>
std::shared_ptr<T> lockWidget(const std::weak_ptr<Node>& node) {
    return std::static_pointer_cast<T>(node.lock());
}

}  // namespace engine
