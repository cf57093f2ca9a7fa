// The node tree: positions and anchors, scale about the anchor, layers that ignore their
// anchor, space conversions, bounding boxes, draw order and lookup, lifecycle, opacity, and a
// screen's scene built in one step.
#include <gtest/gtest.h>

#include "engine_fixtures.h"

using namespace engine;
using namespace engine_test;

namespace {

// A screen that keeps what it was made from and lays itself out in build.
class NumberScene : public Scene {
public:
    NumberScene(Key key, int number) : Scene(key), number(number) {}
    int number;
    int builds = 0;
    bool heldWhileBuilding = false;

private:
    void build() override {
        ++builds;
        heldWhileBuilding = !weak().expired();
        auto label = Node::create();
        label->setTag(number);
        addChild(label);
    }
};

TEST(Node, AScreensSceneIsMadeAndBuiltOnceWhileHeld) {
    Harness h;
    auto scene = Scene::make<NumberScene>(7);
    EXPECT_EQ(scene->number, 7);
    EXPECT_EQ(scene->builds, 1);
    EXPECT_TRUE(scene->heldWhileBuilding) << "build may hand out weak handles";
    ASSERT_TRUE(scene->getChildByTag(7));
    EXPECT_EQ(scene->getContentSize(), Size(640, 1136));
    Director::getInstance().runWithScene(scene);
    EXPECT_EQ(Director::getInstance().getRunningScene(), scene);
}

TEST(Node, AnchorScaleAndIgnoredAnchorPlaceTheContent) {
    struct Case {
        const char* what;
        Vec2 anchor;
        float scale;
        bool ignoreAnchor;
        Rect box;  // bounding box in the parent for a 100 x 50 node at (200, 300)
    };
    // Without the ignore flag the anchor point sits at the position: the centre anchor at scale 2
    // gives 200 - 0.5 * 200 = 100 and 300 - 0.5 * 100 = 250. With it, the position is the unscaled
    // bottom-left corner, which puts the anchor point at (250, 325); scaling by 2 about that point
    // moves the corner to (150, 275).
    const Case cases[] = {
        {"bottom-left anchor", {0, 0}, 1, false, Rect(200, 300, 100, 50)},
        {"centre anchor", {0.5f, 0.5f}, 1, false, Rect(150, 275, 100, 50)},
        {"centre anchor, scale 2", {0.5f, 0.5f}, 2, false, Rect(100, 250, 200, 100)},
        {"ignored anchor", {0.5f, 0.5f}, 1, true, Rect(200, 300, 100, 50)},
        {"ignored anchor, scale 2 about the anchor", {0.5f, 0.5f}, 2, true, Rect(150, 275, 200, 100)},
    };
    Harness h;
    for (const auto& c : cases) {
        auto n = Node::create();
        n->setContentSize(Size(100, 50));
        n->setPosition(200, 300);
        n->setAnchorPoint(c.anchor);
        n->setScale(c.scale);
        n->setIgnoreAnchorPointForPosition(c.ignoreAnchor);
        Rect b = n->getBoundingBox();
        EXPECT_EQ(b.origin, c.box.origin) << c.what;
        EXPECT_EQ(b.size, c.box.size) << c.what;
    }
}

TEST(Node, LayersFillTheDesignAndNestedSpacesConvertBothWays) {
    Harness h;
    auto layer = Layer::create();
    EXPECT_EQ(layer->getContentSize(), Size(640, 1136));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    layer->setPosition(10, 20);
    EXPECT_EQ(layer->getBoundingBox().origin, Vec2(10, 20));
    // "Placed by its centre".
    layer->setIgnoreAnchorPointForPosition(false);
    // The layer's anchor now counts and is its centre, so half of 640 x 1136 is taken off the
    // position and the corner lands on (0, 0).
    layer->setPosition(320, 568);
    EXPECT_EQ(layer->getBoundingBox().origin, Vec2(0, 0));

    auto parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    auto child = Node::create();
    child->setPosition(10, 5);
    child->setScale(0.5f);
    parent->addChild(child);
    // Each level scales first and then moves: (4, 4) * 0.5 + (10, 5) = (12, 7) in the parent, and
    // (12, 7) * 2 + (100, 100) = (124, 114) in the world.
    EXPECT_EQ(child->convertToWorldSpace(Vec2(4, 4)), Vec2(124, 114));
    EXPECT_EQ(child->convertToNodeSpace(Vec2(124, 114)), Vec2(4, 4));
    // A zero scale has no inverse: no crash, a defined answer.
    parent->setScale(0);
    EXPECT_NO_FATAL_FAILURE(child->convertToNodeSpace(Vec2(1, 1)));
}

TEST(Node, ChildrenSortByZThenArrivalAndAreFoundByTagAndName) {
    Harness h;
    auto root = Node::create();
    auto a = Node::create(), b = Node::create(), c = Node::create(), deep = Node::create();
    // The third argument is a name when it is a string and a tag when it is an integer.
    root->addChild(a, 1, "a");
    root->addChild(b, -1, 7);
    root->addChild(c, 1, "c");
    c->addChild(deep, 0, "deep");
    // The order is by z, lowest first; a and c share z 1 and keep the order in which they were
    // added.
    EXPECT_EQ(root->getChildren(), (std::vector<std::shared_ptr<Node>>{b, a, c}));
    a->setLocalZOrder(5);
    EXPECT_EQ(root->getChildren().back(), a);
    EXPECT_EQ(root->getChildByTag(7), b);
    EXPECT_EQ(root->getChildByName("c"), c);
    // getChildByName looks at direct children only, while findDescendantByName also searches below
    // them.
    EXPECT_EQ(root->getChildByName("deep"), nullptr);
    EXPECT_EQ(root->findDescendantByName("deep"), deep);
    root->removeChildByTag(7);
    EXPECT_EQ(root->getChildrenCount(), 2u);

    // Adding to a new parent moves the node; a node never goes below itself.
    a->addChild(c);
    EXPECT_EQ(c->getParent(), a.get());
    EXPECT_EQ(root->getChildrenCount(), 1u);
    // By now deep is below c, c below a and a below root, so this call would close a loop. It is
    // refused and root stays without a parent.
    deep->addChild(root);
    EXPECT_EQ(root->getParent(), nullptr);
}

TEST(Node, EnterAndExitReachTheWholeSubtree) {
    Harness h;
    auto scene = runScene();
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    EXPECT_FALSE(child->isRunning());
    scene->addChild(parent);
    // Adding the parent to a running scene starts the child too, although the child was attached
    // earlier.
    EXPECT_TRUE(child->isRunning());
    EXPECT_TRUE(child->isEffectivelyVisible());
    parent->setVisible(false);
    // Effective visibility depends on the ancestors as well: only the parent was hidden here.
    EXPECT_FALSE(child->isEffectivelyVisible());
    // The local pointer keeps the child alive after its removal, so its state can still be
    // checked.
    parent->removeAllChildren();
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST(Node, OpacityCascadesAndNegativeZDrawsBelowTheParent) {
    Harness h;
    auto scene = runScene();
    auto parent = Box::create(Rect(0, 0, 200, 200), Color4B(0, 0, 255, 255));
    parent->setOpacity(128);
    auto child = Box::create(Rect(0, 0, 100, 100), Color4B(255, 0, 0, 255));
    parent->addChild(child);
    auto below = Box::create(Rect(100, 100, 100, 100), Color4B(0, 255, 0, 255));
    // At z -1 this box is drawn before its parent's own content, yet it still takes on the
    // parent's opacity.
    parent->addChild(below, -1);
    scene->addChild(parent);

    std::string path = h.writablePath() + "opacity.png";
    ASSERT_TRUE(h.screenshot(path));
    auto shot = loadImageFile(path);
    ASSERT_TRUE(shot);
    Color4B c = pixelAt(*shot, 50, 50);      // red child at half the parent's opacity over blue
    // Over black, the parent leaves blue at 128. The child, also at alpha 128, adds red 128 and
    // keeps about half of the blue, 64. The tolerance of 2 allows for rounding.
    EXPECT_NEAR(c.r, 128, 2);
    EXPECT_NEAR(c.b, 64, 2);
    Color4B g = pixelAt(*shot, 150, 150);    // the green box is covered by its parent
    // Here the order is reversed: green is drawn first at 128, then halved to 64 by the blue drawn
    // over it.
    EXPECT_NEAR(g.g, 64, 2);
    EXPECT_NEAR(g.b, 128, 2);
}

}  // namespace
