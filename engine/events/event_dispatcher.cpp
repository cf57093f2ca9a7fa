/*
 * Routes touches, back presses and named events to handlers, synchronously on the caller's stack.
 * A new touch is offered down an ordered copy of the listeners, and those that accept are kept in
 * claimed_ under its id; moves, ends and cancels then go only to them, through follow. Node
 * listeners and back handlers are ranked afresh from the running scene for each press, so without
 * a scene they get no new one. Handlers may change the lists while they run, so the loops that
 * call them walk copies, and the attached_ and removed flags tell the touch and custom-event loops
 * what has gone meanwhile.
 */
#include "engine/events/event_dispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/node.h"

namespace engine {

// Held by shared_ptr so that a dispatch's snapshot keeps an entry alive after it leaves custom_;
// removed is how the snapshot learns of it. hasOwner tells an entry that never had an owner from
// one whose owner has died, as both have an empty lock().
struct EventDispatcher::CustomEntry {
    ListenerId id = 0;
    std::string name;
    std::function<void()> fn;
    std::weak_ptr<void> owner;
    bool hasOwner = false;
    bool removed = false;
};

namespace {

// Numbers every node of the tree in draw order (what is drawn later gets a higher number).
void numberInDrawOrder(const Node& node, std::unordered_map<const Node*, size_t>& order) {
    const auto& kids = node.getChildren();
    size_t i = 0;
    // Relies on children with a negative z-order coming first in the list. With children A (-1)
    // and B (0), A gets 0, the node itself 1 and B 2.
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) numberInDrawOrder(*kids[i], order);
    // The right side is evaluated before the insertion (C++17), so numbering starts at 0 without
    // gaps.
    order[&node] = order.size();
    for (; i < kids.size(); ++i) numberInDrawOrder(*kids[i], order);
}

const Node* rootOf(const Node* node) {
    while (node->getParent()) node = node->getParent();
    return node;
}

template <typename T>
void eraseValue(std::vector<T>& v, const T& value) {
    v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

}  // namespace

// --- touch ---------------------------------------------------------------------------------

void EventDispatcher::addListenerWithSceneGraphPriority(const std::shared_ptr<TouchListener>& listener,
                                                        const std::shared_ptr<Node>& node) {
    if (!listener || !node) return;
    // Attaching again to the same node changes nothing, so the listener keeps its place and the
    // touches it follows; moving it to another node goes through removeListener and loses both.
    if (listener->attached_ && listener->node_.lock() == node) return;
    if (listener->attached_) removeListener(listener);
    pruneDeadNodeListeners();
    listener->node_ = node;
    listener->fixed_ = false;
    listener->attached_ = true;
    nodeListeners_.push_back(listener);
}

void EventDispatcher::addListenerWithFixedPriority(const std::shared_ptr<TouchListener>& listener, int priority) {
    if (!listener) return;
    // Taken out first even when only the priority changes, so that the list never holds a listener
    // twice.
    if (listener->attached_) removeListener(listener);
    listener->node_.reset();
    listener->fixed_ = true;
    listener->fixedPriority_ = priority;
    listener->attached_ = true;
    fixedListeners_.push_back(listener);
    // Stable, so listeners of equal priority are asked in the order they were added.
    std::stable_sort(fixedListeners_.begin(), fixedListeners_.end(),
                     [](const auto& a, const auto& b) { return a->fixedPriority_ < b->fixedPriority_; });
}

void EventDispatcher::removeListener(const std::shared_ptr<TouchListener>& listener) {
    if (!listener) return;
    listener->attached_ = false;
    eraseValue(nodeListeners_, listener);
    eraseValue(fixedListeners_, listener);
    // Touches in progress forget the listener too; it gets no cancel for them.
    for (auto& [id, followers] : claimed_) eraseValue(followers, listener);
}

void EventDispatcher::removeListenersForNode(const Node* node) {
    // Collected first because removeListener erases from nodeListeners_, which would upset a loop
    // over it.
    std::vector<std::shared_ptr<TouchListener>> doomed;
    for (const auto& l : nodeListeners_) {
        auto n = l->node_.lock();
        // A node already being destroyed can no longer be locked, so listeners whose node is gone
        // are taken along with those of the given node.
        if (!n || n.get() == node) doomed.push_back(l);
    }
    for (const auto& l : doomed) removeListener(l);
}

void EventDispatcher::pruneDeadNodeListeners() {
    std::vector<std::shared_ptr<TouchListener>> doomed;
    for (const auto& l : nodeListeners_)
        if (l->node_.expired()) doomed.push_back(l);
    for (const auto& l : doomed) removeListener(l);
}

void EventDispatcher::setRunningScene(const std::shared_ptr<Scene>& scene) { runningScene_ = scene; }

// Asked only when a touch begins: a listener disabled or hidden later still follows the touches it
// has claimed. Fixed listeners need no node and no scene.
bool EventDispatcher::canReceive(const TouchListener& listener) const {
    if (!listener.attached_ || !listener.enabled_) return false;
    if (listener.fixed_) return true;
    auto node = listener.node_.lock();
    auto scene = runningScene_.lock();
    return node && scene && node->isEffectivelyVisible() && rootOf(node.get()) == scene.get();
}

std::vector<std::shared_ptr<TouchListener>> EventDispatcher::orderedListeners() {
    pruneDeadNodeListeners();
    std::unordered_map<const Node*, size_t> order;
    if (auto scene = runningScene_.lock()) numberInDrawOrder(*scene, order);
    auto rank = [&](const std::shared_ptr<TouchListener>& l) -> long {
        auto node = l->node_.lock();
        auto it = node ? order.find(node.get()) : order.end();
        // Nodes outside the running scene rank -1, below the lowest drawn node (0).
        return it == order.end() ? -1 : long(it->second);
    };
    std::vector<std::pair<long, std::shared_ptr<TouchListener>>> ranked;
    for (const auto& l : nodeListeners_) ranked.emplace_back(rank(l), l);
    // Highest draw number first, so the topmost node is asked first; listeners on one node keep
    // the order they were attached in. With fixed priorities -5 and 3 and nodes ranked 2 and 7,
    // the result is -5, node 7, node 2, 3.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    std::vector<std::shared_ptr<TouchListener>> out;
    for (const auto& l : fixedListeners_)
        if (l->fixedPriority_ < 0) out.push_back(l);
    for (const auto& r : ranked) out.push_back(r.second);
    for (const auto& l : fixedListeners_)
        if (l->fixedPriority_ >= 0) out.push_back(l);
    return out;
}

void EventDispatcher::touchBegan(int id, const Vec2& location) {
    if (!touchEnabled_) return;
    // A second began without an end for the same id: the first touch is over.
    if (touches_.count(id)) touchCancelled(id, touches_[id].location);
    Touch touch;
    touch.id = id;
    touch.location = touch.previousLocation = touch.startLocation = location;
    // Recorded before any handler runs, so that a handler calling setTouchEnabled(false) finds
    // this touch among those to cancel.
    touches_[id] = touch;
    claimed_[id].clear();

    for (const auto& listener : orderedListeners()) {
        // Checked just before each call, not once for the list, because an earlier handler may
        // have removed, disabled or hidden this listener.
        if (!canReceive(*listener) || !listener->onTouchBegan) continue;
        auto keepNode = listener->getNode();  // the handler may remove its own node
        // Called through a copy, as the handler may replace or clear onTouchBegan while it runs.
        auto began = listener->onTouchBegan;
        bool accepted = began(touch);
        // A listener that removed itself in its handler neither follows the touch nor swallows it,
        // even if it answered true.
        if (accepted && listener->attached_) {
            claimed_[id].push_back(listener);
            if (listener->swallow_) break;
        }
        if (!touchEnabled_) break;
    }
    // A handler that switched touches off (it started a transition) cancels this touch too.
    if (!touchEnabled_) {
        // setTouchEnabled(false) has already cancelled and erased this touch for the earlier
        // followers. The listener that switched touches off may have been added to claimed_ after
        // that, so the touch is put back for touchCancelled to find and reach it.
        touches_[id] = touch;
        touchCancelled(id, location);
        return;
    }
    // Nobody wants the touch: with its entry gone, follow ignores its later moves and end.
    if (claimed_[id].empty()) {
        claimed_.erase(id);
        touches_.erase(id);
    }
}

void EventDispatcher::follow(int id, const Vec2& location, void (*deliver)(TouchListener&, const Touch&),
                             bool finish) {
    auto t = touches_.find(id);
    if (t == touches_.end()) return;
    // Shifts the points by one event: a touch at (10, 10) moved to (14, 13) gets previousLocation
    // (10, 10) and so a delta of (4, 3).
    t->second.previousLocation = t->second.location;
    t->second.location = location;
    Touch touch = t->second;
    auto followers = claimed_[id];
    // Forgotten before delivery, so a handler that cancels all touches does not finish this one
    // twice. location may refer into the erased entry (touchBegan passes it that way), so it must
    // not be read after this.
    if (finish) {
        claimed_.erase(id);
        touches_.erase(id);
    }
    for (const auto& listener : followers) {
        // Listeners removed by an earlier follower, or whose node is gone, are skipped.
        if (!listener->attached_) continue;
        auto keepNode = listener->getNode();
        if (!listener->fixed_ && !keepNode) continue;
        deliver(*listener, touch);
    }
}

void EventDispatcher::touchMoved(int id, const Vec2& location) {
    follow(id, location, [](TouchListener& l, const Touch& t) {
        auto fn = l.onTouchMoved;
        if (fn) fn(t);
    }, false);
}

void EventDispatcher::touchEnded(int id, const Vec2& location) {
    follow(id, location, [](TouchListener& l, const Touch& t) {
        auto fn = l.onTouchEnded;
        if (fn) fn(t);
    }, true);
}

void EventDispatcher::touchCancelled(int id, const Vec2& location) {
    follow(id, location, [](TouchListener& l, const Touch& t) {
        auto fn = l.onTouchCancelled;
        if (fn) fn(t);
    }, true);
}

void EventDispatcher::setTouchEnabled(bool enabled) {
    // Set before the cancels go out, so that a touch begun from a cancel handler is ignored.
    touchEnabled_ = enabled;
    if (enabled) return;
    // Copied because each touchCancelled erases from touches_.
    std::vector<std::pair<int, Vec2>> open;
    for (const auto& [id, touch] : touches_) open.emplace_back(id, touch.location);
    for (const auto& [id, location] : open) touchCancelled(id, location);
}

// --- custom events ---------------------------------------------------------------------------

EventDispatcher::ListenerId EventDispatcher::addCustomEventListener(const std::string& name,
                                                                    std::function<void()> fn) {
    // Listeners whose owner has gone are dropped here too, not only when their event comes: an
    // event that never comes would otherwise keep one per screen built, for the whole run.
    custom_.erase(std::remove_if(custom_.begin(), custom_.end(),
                                 [](const auto& e) { return e->removed || (e->hasOwner && e->owner.expired()); }),
                  custom_.end());
    auto entry = std::make_shared<CustomEntry>();
    entry->id = nextId_++;
    entry->name = name;
    entry->fn = std::move(fn);
    custom_.push_back(entry);
    return entry->id;
}

EventDispatcher::ListenerId EventDispatcher::addCustomEventListener(const std::string& name,
                                                                    std::weak_ptr<void> owner,
                                                                    std::function<void()> fn) {
    ListenerId id = addCustomEventListener(name, std::move(fn));
    // The call above has just appended the entry, so back() is the new one.
    custom_.back()->owner = std::move(owner);
    custom_.back()->hasOwner = true;
    return id;
}

void EventDispatcher::removeCustomEventListener(ListenerId id) {
    for (auto& e : custom_)
        if (e->id == id) e->removed = true;
    custom_.erase(std::remove_if(custom_.begin(), custom_.end(), [](const auto& e) { return e->removed; }),
                  custom_.end());
}

void EventDispatcher::removeCustomEventListeners(const std::string& name) {
    for (auto& e : custom_)
        if (e->name == name) e->removed = true;
    custom_.erase(std::remove_if(custom_.begin(), custom_.end(), [](const auto& e) { return e->removed; }),
                  custom_.end());
}

void EventDispatcher::dispatchCustomEvent(const std::string& name) {
    // Listeners added during the dispatch are not in the snapshot; removed ones are flagged.
    std::vector<std::shared_ptr<CustomEntry>> snapshot;
    for (const auto& e : custom_)
        if (e->name == name) snapshot.push_back(e);
    for (const auto& e : snapshot) {
        if (e->removed) continue;
        std::shared_ptr<void> owner;
        if (e->hasOwner) {
            // Held through the call, so the owner outlives its handler even if the handler lets go
            // of the last other reference.
            owner = e->owner.lock();
            if (!owner) {
                // Erases from custom_ only; the loop walks the snapshot.
                removeCustomEventListener(e->id);
                continue;
            }
        }
        if (e->fn) e->fn();
    }
}

size_t EventDispatcher::customListenerCount(const std::string& name) const {
    return size_t(std::count_if(custom_.begin(), custom_.end(), [&](const auto& e) {
        // Entries of dead owners may still be in the list, so they are left out of the count here.
        return e->name == name && !e->removed && (!e->hasOwner || !e->owner.expired());
    }));
}

void EventDispatcher::addBackListener(const std::shared_ptr<Node>& node, std::function<bool()> onBack) {
    if (!node || !onBack) return;
    // NOTE: a weak pointer keeps its object's memory (made by make_shared) until it goes, so the
    // entries of nodes gone are dropped as each is added, not only when Back is pressed.
    back_.erase(std::remove_if(back_.begin(), back_.end(), [](const BackEntry& e) { return e.node.expired(); }),
                back_.end());
    back_.push_back(BackEntry{node, std::move(onBack)});
}

bool EventDispatcher::dispatchBack() {
    back_.erase(std::remove_if(back_.begin(), back_.end(), [](const BackEntry& e) { return e.node.expired(); }),
                back_.end());
    const auto scene = runningScene_.lock();
    if (!touchEnabled_ || !scene) return false;
    std::unordered_map<const Node*, size_t> order;
    numberInDrawOrder(*scene, order);
    // Holds copies of the entries, so a handler may add back listeners, which changes back_, while
    // this list is walked.
    std::vector<std::pair<size_t, BackEntry>> ranked;
    for (const BackEntry& e : back_) {
        const auto node = e.node.lock();
        const auto it = order.find(node.get());
        if (it != order.end() && node->isEffectivelyVisible()) ranked.emplace_back(it->second, e);
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [rank, entry] : ranked) {
        const auto keepNode = entry.node.lock();  // the handler may remove its own node
        if (entry.onBack()) return true;
    }
    return false;
}

std::string EventDispatcher::keyEventName(const std::string& key) {
    // "r" becomes "engine_key_r"; the prefix keeps keys apart from custom events that are plainly
    // named "r".
    return "engine_key_" + key;
}

void EventDispatcher::clear() {
    back_.clear();
    // Flags go down before the lists are emptied, so a delivery already under way skips these
    // listeners. Followers get no cancel, and nextId_ runs on, so an id from before does not match
    // a later listener.
    for (auto& l : nodeListeners_) l->attached_ = false;
    for (auto& l : fixedListeners_) l->attached_ = false;
    nodeListeners_.clear();
    fixedListeners_.clear();
    claimed_.clear();
    touches_.clear();
    runningScene_.reset();
    touchEnabled_ = true;
    for (auto& e : custom_) e->removed = true;
    custom_.clear();
}

}  // namespace engine
