// touch.h — touches and one-by-one touch listeners.
// Depends on geometry.h. The event dispatcher (event_dispatcher.h) delivers touches.
//
// Order: listeners attached to nodes are asked topmost-drawn first; listeners with a fixed
// priority come before them when the priority is negative and after them otherwise. A
// listener whose onTouchBegan answers true follows that touch (moved / ended / cancelled go to
// it); when it also swallows, listeners below never see the touch.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/geometry.h"

namespace engine {

class Node;

struct Touch {
    int id = 0;               // 0 for the mouse / first finger
    Vec2 location;            // current point, design (world) space
    Vec2 previousLocation;    // point of the previous event of this touch
    Vec2 startLocation;       // where the touch began

    Vec2 getLocation() const { return location; }
    Vec2 getDelta() const { return location - previousLocation; }
};

class TouchListener {
public:
    static std::shared_ptr<TouchListener> create() { return std::make_shared<TouchListener>(); }

    // Answers whether this listener follows the touch. An empty handler answers false.
    std::function<bool(const Touch&)> onTouchBegan;
    std::function<void(const Touch&)> onTouchMoved;
    std::function<void(const Touch&)> onTouchEnded;
    std::function<void(const Touch&)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // The node this listener is attached to (null for fixed-priority listeners or when the
    // node is gone).
    std::shared_ptr<Node> getNode() const { return node_.lock(); }

private:
    friend class EventDispatcher;
    friend class Node;
    bool swallow_ = false;
    bool enabled_ = true;
    std::weak_ptr<Node> node_;
    int fixedPriority_ = 0;
    bool fixed_ = false;  // attached to nothing, by priority
    bool attached_ = false;
};

}  // namespace engine
