/*
 * Keeps a tree in which parents own their children and each child points back with a raw pointer.
 * Adding and removing drive the lifecycle: a child that joins a running parent gets onEnter, one
 * that leaves gets onExit, and removal for good also runs cleanup. Actions, scheduled functions
 * and touch listeners are held by the Director's services and registered against the node, so
 * cleanup has to drop them there. Setters ask for a redraw when a value changes, and visit then
 * walks the sorted children, combining transforms and opacity on the way down.
 */
#include "engine/core/node.h"

#include <algorithm>

#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/scheduler.h"
#include "engine/events/event_dispatcher.h"
#include "engine/events/touch.h"

namespace engine {

namespace {

// Ties between equal z-orders are broken by the order in which children were added.
unsigned nextOrderOfArrival() {
    static unsigned counter = 0;
    return ++counter;
}

Scheduler& scheduler() { return Director::getInstance().getScheduler(); }

}  // namespace

std::shared_ptr<Node> Node::create() { return std::make_shared<Node>(); }

Node::Node() = default;

Node::~Node() {
    // Children can outlive this node through other shared_ptrs, so their raw back pointers are
    // cleared before they dangle.
    for (auto& child : children_) child->parent_ = nullptr;
}

// --- hierarchy ---------------------------------------------------------------------------

void Node::addChild(const std::shared_ptr<Node>& child) { addChild(child, child ? child->localZOrder_ : 0); }

void Node::addChild(const std::shared_ptr<Node>& child, int localZOrder) {
    if (!child) return;
    // The walk starts at this node itself. Accepting an ancestor as a child would close a loop of
    // shared_ptrs and make walks up parent_ endless.
    for (const Node* n = this; n; n = n->parent_) {
        if (n == child.get()) {
            log("addChild: a node cannot be added below itself");
            return;
        }
    }
    auto keep = child;
    // Uses detachChild and not removeChild, so moving a node between parents does not run cleanup
    // and its actions and scheduled functions are not dropped by the move.
    if (keep->parent_) keep->parent_->detachChild(keep);
    keep->parent_ = this;
    keep->localZOrder_ = localZOrder;
    // A new number on each add places a re-added node after its siblings of equal z-order, even
    // under the same parent.
    keep->orderOfArrival_ = nextOrderOfArrival();
    children_.push_back(keep);
    childrenDirty_ = true;
    drawChanged();
    // Comes last because onEnter is virtual: an override then finds the node linked to its parent
    // and present in the child list.
    if (running_ && !keep->running_) keep->onEnter();
}

void Node::addChild(const std::shared_ptr<Node>& child, int localZOrder, int tag) {
    if (!child) return;
    // Set before the add, so an onEnter triggered by addChild already sees the tag.
    child->setTag(tag);
    addChild(child, localZOrder);
}

void Node::addChild(const std::shared_ptr<Node>& child, int localZOrder, const std::string& name) {
    if (!child) return;
    child->setName(name);
    addChild(child, localZOrder);
}

void Node::detachChild(const std::shared_ptr<Node>& child) {
    // NOTE: `child` may refer to the element of children_ that is erased below.
    auto keep = child;
    if (!keep || keep->parent_ != this) return;
    // onExit runs while the node still has its parent. The position in children_ is looked up only
    // afterwards, since the callback may have changed the list.
    if (keep->running_) keep->onExit();
    auto it = std::find(children_.begin(), children_.end(), keep);
    // Erasing keeps the order of the remaining children, so no new sort is needed.
    if (it != children_.end()) children_.erase(it);
    keep->parent_ = nullptr;
    drawChanged();
}

void Node::removeChild(const std::shared_ptr<Node>& child) {
    auto keep = child;
    if (!keep || keep->parent_ != this) return;
    detachChild(keep);
    keep->cleanup();
}

void Node::removeFromParent() {
    if (!parent_) return;
    // The parent may hold the last reference; keep this node alive until the call returns.
    auto self = weak_from_this().lock();
    if (!self) return;
    parent_->removeChild(self);
}

void Node::removeChildByTag(int tag) {
    // Removes only the first match in draw order; siblings with the same tag stay.
    if (auto child = getChildByTag(tag)) removeChild(child);
}

void Node::removeAllChildren() {
    if (!children_.empty()) drawChanged();
    // Callbacks may change children_, so both passes run over a copy. The first pass takes the
    // children out of the scene while they are still linked, the second unlinks them. A child that
    // a callback moved elsewhere fails the parent_ test and is left alone, and one added meanwhile
    // is not in the copy and stays.
    auto old = children_;
    for (auto& child : old) {
        if (child->parent_ != this) continue;
        if (child->running_) child->onExit();
        child->cleanup();
    }
    for (auto& child : old) {
        if (child->parent_ != this) continue;
        child->parent_ = nullptr;
        auto it = std::find(children_.begin(), children_.end(), child);
        if (it != children_.end()) children_.erase(it);
    }
}

const std::vector<std::shared_ptr<Node>>& Node::getChildren() const {
    sortChildrenIfNeeded();
    // This is the live list, not a copy. A loop that may add or remove children needs its own
    // copy, as onEnter and visit take.
    return children_;
}

void Node::sortChildrenIfNeeded() const {
    // Sorting waits until the order is needed, so a run of adds costs one sort.
    if (!childrenDirty_) return;
    // Children with (z-order, arrival) of (1, 5), (0, 7) and (1, 2) end up as (0, 7), (1, 2), (1,
    // 5).
    std::stable_sort(children_.begin(), children_.end(), [](const auto& a, const auto& b) {
        if (a->localZOrder_ != b->localZOrder_) return a->localZOrder_ < b->localZOrder_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenDirty_ = false;
}

std::shared_ptr<Node> Node::getChildByTag(int tag) const {
    for (const auto& child : getChildren())
        if (child->tag_ == tag) return child;
    return nullptr;
}

std::shared_ptr<Node> Node::getChildByName(const std::string& name) const {
    for (const auto& child : getChildren())
        if (child->name_ == name) return child;
    return nullptr;
}

std::shared_ptr<Node> Node::findDescendantByName(const std::string& name) const {
    // Each child is tested before its subtree, and that subtree before the next sibling, so a deep
    // match under the first child wins over a direct child further on.
    for (const auto& child : getChildren()) {
        if (child->name_ == name) return child;
        if (auto found = child->findDescendantByName(name)) return found;
    }
    return nullptr;
}

// --- properties ----------------------------------------------------------------------------

void Node::drawChanged() { Director::getInstance().setNeedsRedraw(); }

namespace {

// Sets a property; a new value asks for the next frame to be drawn.
template <typename T>
void change(T& property, const T& value) {
    // Setting the same value again, for example on every frame, does not cause a redraw.
    if (property == value) return;
    property = value;
    Director::getInstance().setNeedsRedraw();
}

}  // namespace

void Node::setPosition(const Vec2& p) { change(position_, p); }
void Node::setAnchorPoint(const Vec2& anchor) { change(anchor_, anchor); }
void Node::setContentSize(const Size& size) { change(contentSize_, size); }

void Node::setScale(float s) {
    change(scaleX_, s);
    change(scaleY_, s);
}

void Node::setScaleX(float s) { change(scaleX_, s); }
void Node::setScaleY(float s) { change(scaleY_, s); }
void Node::setVisible(bool v) { change(visible_, v); }
void Node::setOpacity(uint8_t o) { change(opacity_, o); }
void Node::setColor(const Color3B& c) { change(color_, c); }
void Node::setIgnoreAnchorPointForPosition(bool ignore) { change(ignoreAnchor_, ignore); }

void Node::setLocalZOrder(int z) {
    if (localZOrder_ == z) return;
    localZOrder_ = z;
    drawChanged();
    // The parent sorts at its next getChildren call. The arrival number is kept, so among equal
    // z-orders the node takes its place by when it was added, not by when its z-order changed.
    if (parent_) parent_->childrenDirty_ = true;
}

// --- geometry ----------------------------------------------------------------------------------

Transform Node::getNodeToParentTransform() const {
    // Scaling pivots on the anchor point. The anchor sits at the position, unless the anchor is
    // ignored for positioning, in which case the unscaled bottom-left corner does.
    Vec2 anchorPoints(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
    Vec2 pivot = ignoreAnchor_ ? position_ + anchorPoints : position_;
    Transform t;
    t.sx = scaleX_;
    t.sy = scaleY_;
    // With width 100, anchor 0.5, scale 2 and position 200, tx is 200 - 50 * 2 = 100: the node
    // spans 100 to 300 and its centre stays at 200. With the anchor ignored the pivot is 250 and
    // tx is 150.
    t.tx = pivot.x - anchorPoints.x * scaleX_;
    t.ty = pivot.y - anchorPoints.y * scaleY_;
    return t;
}

Transform Node::getNodeToWorldTransform() const {
    Transform t = getNodeToParentTransform();
    // Each parent is multiplied in on the left, so a point goes through this node's own transform
    // first and the root's last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    // A zero scale on this node or an ancestor makes that axis of the result a constant, whatever
    // the world point is.
    return getNodeToWorldTransform().inverse().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().apply(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// --- actions -----------------------------------------------------------------------------------

std::shared_ptr<Action> Node::runAction(const std::shared_ptr<Action>& action) {
    if (!action) return nullptr;
    Director::getInstance().addAction(action, this);
    return action;
}

void Node::stopAction(const std::shared_ptr<Action>& action) {
    // The target check keeps a node from stopping an action that runs on another node.
    if (action && action->getTarget() == this) Director::getInstance().removeAction(action);
}

void Node::stopAllActions() { Director::getInstance().removeAllActionsFromTarget(this); }

size_t Node::getNumberOfRunningActions() const {
    return Director::getInstance().getNumberOfRunningActionsInTarget(this);
}

// --- scheduling -------------------------------------------------------------------------------

void Node::scheduleOnce(std::function<void()> fn, float delay, const std::string& key) {
    // The scheduler is given its owner as a weak_ptr, which is empty for a node on the stack or
    // one still inside its constructor.
    if (weak_from_this().expired()) {
        log("scheduleOnce: the node is not held by a shared_ptr; '%s' never runs", key.c_str());
        return;
    }
    scheduler().scheduleOnce(std::move(fn), weak_from_this(), delay, key);
    // Scheduling before the node enters the scene is allowed: its functions are paused here and
    // released by onEnter.
    if (!running_) scheduler().setPaused(this, true);
}

void Node::schedule(std::function<void(float)> fn, float interval, const std::string& key) {
    if (weak_from_this().expired()) {
        log("schedule: the node is not held by a shared_ptr; '%s' never runs", key.c_str());
        return;
    }
    scheduler().schedule(std::move(fn), weak_from_this(), interval, UINT32_MAX, 0, key);
    if (!running_) scheduler().setPaused(this, true);
}

void Node::unschedule(const std::string& key) { scheduler().unschedule(this, key); }

void Node::unscheduleAll() { scheduler().unscheduleAllForOwner(this); }

// --- lifecycle ---------------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children are visited, so a child added by a callback during the loop is
    // entered by addChild itself. The running_ test below then keeps a child from being entered
    // twice.
    running_ = true;
    scheduler().setPaused(this, false);
    auto kids = getChildren();
    for (auto& child : kids)
        if (child->parent_ == this && !child->running_) child->onEnter();
}

void Node::onExit() {
    // The reverse of onEnter: scheduled functions pause first, the children leave next, and
    // running_ drops last, so isRunning is still true for this node while its children exit.
    scheduler().setPaused(this, true);
    auto kids = getChildren();
    for (auto& child : kids)
        if (child->parent_ == this && child->running_) child->onExit();
    running_ = false;
}

void Node::onBecameVisible() {
    auto kids = getChildren();
    for (auto& child : kids)
        if (child->parent_ == this && child->running_) child->onBecameVisible();
}

// Only drops registrations, for the whole subtree. Calling onExit and unlinking from the parent
// are left to removeChild and removeAllChildren.
void Node::cleanup() {
    auto& director = Director::getInstance();
    director.removeAllActionsFromTarget(this);
    director.getScheduler().unscheduleAllForOwner(this);
    director.getEventDispatcher().removeListenersForNode(this);
    auto kids = children_;
    for (auto& child : kids) child->cleanup();
}

// --- drawing -------------------------------------------------------------------------------------

void Node::draw(Renderer&, const Transform&, uint8_t) {}

void Node::visit(Renderer& renderer, const Transform& parentWorld, uint8_t parentOpacity) {
    // Hides the whole subtree, since the children are reached only from here.
    if (!visible_) return;
    Transform world = parentWorld * getNodeToParentTransform();
    // A node at 128 under a parent at 128 draws at 128 * 128 / 255 = 64, rounded down; a parent at
    // 255 leaves the value unchanged.
    auto opacity = uint8_t(unsigned(parentOpacity) * opacity_ / 255);
    // A copy: drawing code must not change the tree, but if it does the walk stays valid.
    auto kids = getChildren();
    size_t i = 0;
    // Relies on the list being sorted by z-order. With -2, -1, 0 and 3 this loop stops at i = 2,
    // the node draws itself, and the last loop goes on from there.
    for (; i < kids.size() && kids[i]->localZOrder_ < 0; ++i) kids[i]->visit(renderer, world, opacity);
    draw(renderer, world, opacity);
    for (; i < kids.size(); ++i) kids[i]->visit(renderer, world, opacity);
}

// --- touch ---------------------------------------------------------------------------------------

void Node::addTouchListener(const std::shared_ptr<TouchListener>& listener) {
    if (!listener) return;
    auto self = weak_from_this().lock();
    if (!self) {
        log("addTouchListener: the node is not held by a shared_ptr; the listener is ignored");
        return;
    }
    Director::getInstance().getEventDispatcher().addListenerWithSceneGraphPriority(listener, self);
}

bool Node::isEffectivelyVisible() const {
    // The running state is read from this node alone, while visibility is checked all the way up
    // to the root.
    if (!running_) return false;
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

// --- Layer and Scene ---------------------------------------------------------------------------

std::shared_ptr<Layer> Layer::create() { return std::make_shared<Layer>(); }

Layer::Layer() {
    ignoreAnchor_ = true;
    // The anchor does not affect placement here but is still the scaling pivot: a 640-wide layer
    // at position 0 and scale 0.5 gets tx = 320 - 320 * 0.5 = 160 and shrinks towards its centre.
    anchor_ = Vec2(0.5f, 0.5f);
    contentSize_ = Director::getInstance().getDesignResolutionSize();
}

std::shared_ptr<Scene> Scene::create() { return std::make_shared<Scene>(); }

Scene::Scene() {
    ignoreAnchor_ = true;
    anchor_ = Vec2(0.5f, 0.5f);
    // The size is copied once at construction, so the design resolution should be set before
    // scenes are created.
    contentSize_ = Director::getInstance().getDesignResolutionSize();
}

}  // namespace engine
