// node.h — the scene graph: Node, Layer and Scene.
// Depends on geometry.h; actions (action.h), the scheduler and touch listeners act on nodes.
//
// Ownership: a parent holds its children by shared_ptr. Anything that waits for a later
// event on a node holds a weak_ptr (see weak()). Removing a node — itself included — from
// inside its own touch handler, action or scheduled function is safe: the tree keeps the
// node alive until the callback returns.
//
// Coordinates: y grows upwards. A node's position is where its anchor point sits in the
// parent's space; the anchor is a fraction of the content size ((0.5, 0.5) is the centre).
// A Layer ignores its anchor for positioning (its bottom-left corner sits at the position)
// until setIgnoreAnchorPointForPosition(false) ("placed by its centre" with anchor 0.5).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

class Action;
class Renderer;
class TouchListener;

class Node : public std::enable_shared_from_this<Node> {
public:
    static constexpr int INVALID_TAG = -1;

    // A new empty node: anchor (0, 0), no content size.
    static std::shared_ptr<Node> create();
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // --- hierarchy -------------------------------------------------------------------
    // Adds child with the given local z-order (and tag / name when given). A child that has a
    // parent is first removed from it.
    void addChild(const std::shared_ptr<Node>& child);
    void addChild(const std::shared_ptr<Node>& child, int localZOrder);
    void addChild(const std::shared_ptr<Node>& child, int localZOrder, int tag);
    void addChild(const std::shared_ptr<Node>& child, int localZOrder, const std::string& name);
    // Removes this node from its parent (stops its actions and scheduled functions, drops its
    // touch listeners, all for the whole subtree). Safe inside the node's own callbacks. Does
    // nothing when the node has no parent.
    void removeFromParent();
    void removeChild(const std::shared_ptr<Node>& child);
    void removeChildByTag(int tag);
    void removeAllChildren();
    // The parent, or nullptr.
    Node* getParent() const { return parent_; }
    // Children in draw order (z-order, then order of adding).
    const std::vector<std::shared_ptr<Node>>& getChildren() const;
    size_t getChildrenCount() const { return children_.size(); }
    // First child with that tag / name, or nullptr.
    std::shared_ptr<Node> getChildByTag(int tag) const;
    std::shared_ptr<Node> getChildByName(const std::string& name) const;
    // Depth-first search of the whole subtree by name (this node excluded), or nullptr.
    std::shared_ptr<Node> findDescendantByName(const std::string& name) const;
    // Shared / weak handles to this node. NOTE: only valid once the node is held by a shared_ptr.
    std::shared_ptr<Node> shared() { return shared_from_this(); }
    std::weak_ptr<Node> weak() { return weak_from_this(); }

    // --- properties --------------------------------------------------------------------
    void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    void setScale(float s);
    void setScaleX(float s);
    void setScaleY(float s);
    // The x scale (the uniform scale when both are equal).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    virtual void setVisible(bool v);
    bool isVisible() const { return visible_; }

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }

    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }

    // Opacity 0..255 of this node's own drawing, multiplied into its children's (cascading).
    void setOpacity(uint8_t o);
    uint8_t getOpacity() const { return opacity_; }
    // Tint of this node's own drawing (white draws the image as it is).
    void setColor(const Color3B& c);
    const Color3B& getColor() const { return color_; }

    // When true (the default for Layer and Scene) the bottom-left corner sits at the position
    // whatever the anchor is.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

    // --- geometry ------------------------------------------------------------------------
    // Node space → parent space.
    Transform getNodeToParentTransform() const;
    // Node space → world (scene / design) space.
    Transform getNodeToWorldTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The content rectangle (0, 0, w, h) in the parent's space.
    Rect getBoundingBox() const;

    // --- actions ---------------------------------------------------------------------------
    // Starts an action on this node; returns it (for stopAction). Runs only while the node is
    // in the running scene; actions added before that start when it enters.
    std::shared_ptr<Action> runAction(const std::shared_ptr<Action>& action);
    void stopAction(const std::shared_ptr<Action>& action);
    void stopAllActions();
    // Actions started on this node that have not finished.
    size_t getNumberOfRunningActions() const;

    // --- scheduling ----------------------------------------------------------------------
    // Runs fn once after delay seconds of stepped time, while the node is alive and running.
    // A key replaces an earlier function of the same key.
    void scheduleOnce(std::function<void()> fn, float delay, const std::string& key);
    // Runs fn(dt) every frame (interval 0) or every interval seconds.
    void schedule(std::function<void(float)> fn, float interval, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAll();

    // --- lifecycle -------------------------------------------------------------------------
    // Called when the node (or an ancestor) enters the running scene.
    virtual void onEnter();
    // Called when the node leaves the running scene: removed from it, its scene replaced, or
    // covered by a pushed scene. Its touch listeners, actions and scheduled functions are
    // paused until it enters again; removal from the tree (or the scene's end) drops them.
    virtual void onExit();
    // Called each time the scene holding this node becomes visible: after its transition in,
    // and again when a scene pushed over it goes away.
    // NOTE: overrides of onEnter, onExit and onBecameVisible must call the base version, which
    // passes the notification on to the children.
    virtual void onBecameVisible();
    bool isRunning() const { return running_; }

    // --- drawing -------------------------------------------------------------------------------
    // Draws this node's own content in node space; `world` maps node space to design space.
    virtual void draw(Renderer& renderer, const Transform& world, uint8_t opacity);
    // Draws this node and its children in order (negative z below the node's own drawing).
    virtual void visit(Renderer& renderer, const Transform& parentWorld, uint8_t parentOpacity);

    // --- touch -----------------------------------------------------------------------------
    // Attaches a one-by-one touch listener to this node: it is ordered by this node's draw
    // order, skipped while the node or an ancestor is invisible or not in the running scene,
    // and dropped when the node is removed from the tree (a scene covered by a pushed scene
    // keeps its listeners for when it is shown again). Attaching it again changes nothing.
    void addTouchListener(const std::shared_ptr<TouchListener>& listener);
    // True when this node and every ancestor are visible and the node is running.
    bool isEffectivelyVisible() const;

protected:
    // Draw-order bookkeeping for the event dispatcher.
    friend class EventDispatcher;
    friend class Director;
    void sortChildrenIfNeeded() const;
    // Stops the actions, scheduled functions and touch listeners of this node and its subtree
    // (a node removed from the tree, or a scene the director drops, does nothing more).
    void cleanup();
    // Detaches child without cleaning it up (it leaves the running scene when this node runs).
    void detachChild(const std::shared_ptr<Node>& child);
    // Asks for the next frame to be drawn (Director::setNeedsRedraw): a setter changed what
    // this node shows.
    static void drawChanged();

    Node* parent_ = nullptr;
    mutable std::vector<std::shared_ptr<Node>> children_;
    mutable bool childrenDirty_ = false;
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    bool visible_ = true;
    bool ignoreAnchor_ = false;
    bool running_ = false;
    int tag_ = INVALID_TAG;
    std::string name_;
    int localZOrder_ = 0;
    unsigned orderOfArrival_ = 0;
    uint8_t opacity_ = 255;
    Color3B color_;
};

// A full-design-size node that ignores its anchor for positioning, the base of screens.
class Layer : public Node {
public:
    static std::shared_ptr<Layer> create();
    Layer();
};

// The root of what the director shows. A screen of the game is a Scene subclass built by
// Scene::make<S>(args...): S's constructor takes the Key (which only make can produce) and
// keeps its arguments; make then runs S's build() once, with S held by a shared_ptr, so build may
// hand out weak handles. A screen is never seen half built, and never built twice.
class Scene : public Node {
protected:
    class Key {
        Key() {}
        friend class Scene;
    };

public:
    // An empty scene.
    static std::shared_ptr<Scene> create();
    Scene();
    // A scene of type S, made from args and built.
    template <class S, class... Args>
    static std::shared_ptr<S> make(Args&&... args) {
        auto scene = std::make_shared<S>(Key(), std::forward<Args>(args)...);
        static_cast<Scene&>(*scene).build();
        return scene;
    }

protected:
    explicit Scene(Key) : Scene() {}
    // Lays out what the scene shows; make runs it once.
    virtual void build() {}
};

}  // namespace engine
