/*
 * Decides whether a touch reaches a widget: the point is tested against the widget's own
 * rectangle, then the parent chain is climbed to test each scrolling ancestor's.
 */
#include "engine/widgets/widget_touch.h"

#include "engine/widgets/scroll_view.h"
#include "engine/widgets/zoom_scroll_view.h"

namespace engine {

namespace {

bool clips(const Node& node) {
    return dynamic_cast<const ScrollView*>(&node) || dynamic_cast<const ZoomScrollView*>(&node);
}

bool insideContent(const Node& node, const Vec2& worldPoint) {
    const Size& size = node.getContentSize();
    // A node without size is never hit, so a clipping ancestor without size blocks everything
    // inside it.
    if (size.width <= 0 || size.height <= 0) return false;
    return Rect(0, 0, size.width, size.height).containsPoint(node.convertToNodeSpace(worldPoint));
}

}  // namespace

bool insideClippingAncestors(const Node& node, const Vec2& worldPoint) {
    for (const Node* p = node.getParent(); p; p = p->getParent()) {
        if (clips(*p) && !insideContent(*p, worldPoint)) return false;
    }
    return true;
}

bool widgetHit(const Node& node, const Vec2& worldPoint) {
    return insideContent(node, worldPoint) && insideClippingAncestors(node, worldPoint);
}

// Only ScrollView ancestors match; a ZoomScrollView on the way up is passed over.
ScrollView* enclosingScrollView(const Node& node) {
    for (Node* p = node.getParent(); p; p = p->getParent()) {
        if (auto* list = dynamic_cast<ScrollView*>(p)) return list;
    }
    return nullptr;
}

}  // namespace engine
