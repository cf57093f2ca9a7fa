// event_dispatcher.h — delivers touches to one-by-one listeners, back presses to the topmost
// node that handles them, and named custom events to their listeners. Depends on touch.h and node.h.
//
// Custom events carry no payload. Dispatch is synchronous. A listener may add or remove
// listeners (of its own name too) during a dispatch: removed listeners that have not run yet
// are skipped, added ones wait for the next dispatch.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/events/touch.h"

namespace engine {

class Node;
class Scene;

class EventDispatcher {
public:
    using ListenerId = uint64_t;

    // --- touch ---------------------------------------------------------------------------
    // Listener ordered by the node's draw order (topmost first). Same as node->addTouchListener.
    void addListenerWithSceneGraphPriority(const std::shared_ptr<TouchListener>& listener,
                                           const std::shared_ptr<Node>& node);
    // Listener attached to nothing: negative priorities run before node listeners, others after.
    void addListenerWithFixedPriority(const std::shared_ptr<TouchListener>& listener, int priority);
    void removeListener(const std::shared_ptr<TouchListener>& listener);
    // Removes every touch listener attached to node (not its children).
    void removeListenersForNode(const Node* node);

    // Touch input in design (world) space, as the backend reports it. While touches are
    // disabled (a transition runs) began-events are ignored and followed touches are cancelled.
    void touchBegan(int id, const Vec2& location);
    void touchMoved(int id, const Vec2& location);
    void touchEnded(int id, const Vec2& location);
    void touchCancelled(int id, const Vec2& location);
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // The scene whose nodes receive touches (set by the director).
    void setRunningScene(const std::shared_ptr<Scene>& scene);

    // --- back (Escape, the mouse's back button, a phone's back key) -------------------------
    // onBack is offered a back press while node is in the running scene and effectively
    // visible, topmost-drawn first (like a new touch); it answers whether it took the press
    // (false passes it on downwards). The handler goes when the node does.
    void addBackListener(const std::shared_ptr<Node>& node, std::function<bool()> onBack);
    // Offers one back press. Returns true when a handler took it; false when none did, or
    // while touches are off (a transition runs).
    bool dispatchBack();

    // --- custom events -------------------------------------------------------------------
    ListenerId addCustomEventListener(const std::string& name, std::function<void()> fn);
    // The listener runs only while owner is alive; once owner is gone it is dropped.
    ListenerId addCustomEventListener(const std::string& name, std::weak_ptr<void> owner,
                                      std::function<void()> fn);
    void removeCustomEventListener(ListenerId id);
    // Removes every listener registered under name.
    void removeCustomEventListeners(const std::string& name);
    // Runs the listeners of name in order of registration.
    void dispatchCustomEvent(const std::string& name);
    // Listeners currently registered under name.
    size_t customListenerCount(const std::string& name) const;

    // --- keys ----------------------------------------------------------------------------
    // A key press arrives as the custom event keyEventName(key), so its listeners are custom
    // event listeners. Keys are named in lower case: "r", "escape", "f5", ...
    static std::string keyEventName(const std::string& key);
    void keyPressed(const std::string& key) { dispatchCustomEvent(keyEventName(key)); }

    // Drops all listeners (used when the director is reset).
    void clear();

private:
    struct CustomEntry;
    // Listeners in the order a new touch asks them: negative fixed priorities, node listeners
    // topmost-drawn first, then the other fixed priorities.
    std::vector<std::shared_ptr<TouchListener>> orderedListeners();
    // True when the listener may receive a new touch now.
    bool canReceive(const TouchListener& listener) const;
    void follow(int id, const Vec2& location, void (*deliver)(TouchListener&, const Touch&), bool finish);
    void pruneDeadNodeListeners();

    std::vector<std::shared_ptr<TouchListener>> nodeListeners_;
    std::vector<std::shared_ptr<TouchListener>> fixedListeners_;
    std::map<int, std::vector<std::shared_ptr<TouchListener>>> claimed_;  // touch id -> followers
    std::map<int, Touch> touches_;                                        // touches in progress
    std::weak_ptr<Scene> runningScene_;
    bool touchEnabled_ = true;

    struct BackEntry {
        std::weak_ptr<Node> node;
        std::function<bool()> onBack;
    };
    std::vector<BackEntry> back_;

    std::vector<std::shared_ptr<CustomEntry>> custom_;
    ListenerId nextId_ = 1;
};

}  // namespace engine
