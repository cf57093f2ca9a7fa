// Touch delivery: order, swallowing, visibility, scene membership, removal mid-dispatch,
// several followers, multi-touch and the life of node listeners.
#include <gtest/gtest.h>

#include "engine_fixtures.h"

using namespace engine;
using namespace engine_test;

namespace {

using Log = std::vector<std::string>;

TEST(Touch, PopupOverAButtonTakesTheTouchUntilItCloses) {
    // The popup is added after the button and covers the whole area, so it is drawn on top. Both
    // listeners swallow, which is why the first one asked keeps the touch to itself.
    Harness h;
    auto scene = runScene();
    Log log;
    auto button = addArea(scene, Rect(270, 520, 100, 100));
    logTouches(button, "button", log);
    auto popup = addArea(scene, Rect(0, 0, 640, 1136));
    logTouches(popup, "popup", log);

    // The point lies inside both areas: the button spans x 270 to 370 and y 520 to 620. Only the
    // drawing order decides who gets the tap.
    h.tap(Vec2(320, 570));
    EXPECT_EQ(log, (Log{"popup:began", "popup:ended"}));

    popup->removeFromParent();
    log.clear();
    // The same point now reaches the button, so a removed popup leaves nothing behind that still
    // blocks touches.
    h.tap(Vec2(320, 570));
    EXPECT_EQ(log, (Log{"button:began", "button:ended"}));
}

TEST(Touch, ListenersAreAskedTopmostDrawnFirst) {
    Harness h;
    auto scene = runScene();
    Log log;
    const Rect all(0, 0, 640, 1136);
    // Draw order: C (z -5), A1 (z -1 under A), A, A2, B, B1.
    auto a = addArea(scene, all);
    // A child with a negative z is drawn before its parent, so A1 lies under A and is asked after
    // it. A2 has a positive z and is asked before A.
    auto a1 = addArea(a, all, -1);
    auto a2 = addArea(a, all, 1);
    auto b = addArea(scene, all);
    auto b1 = addArea(b, all);
    auto c = addArea(scene, all, -5);
    // Passing false makes these listeners let the touch through. With swallowing ones the log
    // would stop at B1 and say nothing about the other five.
    for (auto& [node, name] : std::vector<std::pair<std::shared_ptr<Node>, std::string>>{
             {a, "A"}, {a1, "A1"}, {a2, "A2"}, {b, "B"}, {b1, "B1"}, {c, "C"}})
        logTouches(node, name, log, false);

    h.touchDown(0, Vec2(10, 10));
    EXPECT_EQ(log, (Log{"B1:began", "B:began", "A2:began", "A:began", "A1:began", "C:began"}));

    // Raising A above B changes the order at once.
    log.clear();
    // Touch 0 has to end before the same id can go down again. Its end events are of no interest
    // here, so the log is cleared once more afterwards.
    h.touchUp(0, Vec2(10, 10));
    log.clear();
    // Raising A to z 3 lifts its whole subtree over B, which stays at 0. The first one asked is
    // therefore A2, the topmost node inside A, and not A itself.
    a->setLocalZOrder(3);
    h.touchDown(0, Vec2(10, 10));
    EXPECT_EQ(log.front(), "A2:began");
}

TEST(Touch, HiddenDetachedAndCoveredNodesGetNothing) {
    Harness h;
    auto scene = runScene();
    Log log;
    const Rect all(0, 0, 640, 1136);
    // The hidden, detached and other-tree listeners all swallow, and the visible one lies lowest
    // at z -10. If one of them were wrongly asked, it would take the touch and "visible" would be
    // missing from the log.
    auto hidden = addArea(scene, all);
    hidden->setVisible(false);
    logTouches(hidden, "hidden", log);
    auto hiddenParent = addArea(scene, all);
    hiddenParent->setVisible(false);
    // This child is itself visible. It must be skipped because of its parent, so a check of the
    // node's own flag would not be enough.
    logTouches(addArea(hiddenParent, all), "underHidden", log);
    auto detached = Node::create();
    // The node gets a full size so that it would contain the point. What keeps it from being
    // touched is that it has no parent.
    detached->setContentSize(all.size);
    logTouches(detached, "detached", log);
    auto otherTree = Scene::create();
    logTouches(addArea(otherTree, all), "otherTree", log);
    logTouches(addArea(scene, all, -10), "visible", log, false);

    h.tap(Vec2(320, 568));
    EXPECT_EQ(log, (Log{"visible:began", "visible:ended"}));

    // A scene pushed over this one makes all of it untouchable.
    log.clear();
    Director::getInstance().pushScene(Scene::create());
    h.tap(Vec2(320, 568));
    EXPECT_TRUE(log.empty());
}

TEST(Touch, EveryNonSwallowingFollowerGetsMovesAndTheEnd) {
    Harness h;
    auto scene = runScene();
    Log log;
    const Rect all(0, 0, 640, 1136);
    logTouches(addArea(scene, all), "under", log, false);
    logTouches(addArea(scene, all), "over", log, false);
    // A drag lasting two frames gives two moves. Each move goes to both followers, topmost first,
    // before the next one is delivered, and the end follows in the same order.
    h.drag(Vec2(100, 100), Vec2(100, 300), 2 * kManualFrameSeconds);
    EXPECT_EQ(log, (Log{"over:began", "under:began", "over:moved", "under:moved", "over:moved", "under:moved",
                        "over:ended", "under:ended"}));
}

TEST(Touch, RemovingNodesAndListenersDuringADispatchIsSafe) {
    Harness h;
    auto scene = runScene();
    Log log;
    const Rect all(0, 0, 640, 1136);
    auto bottom = addArea(scene, all);
    logTouches(bottom, "bottom", log, false);
    auto middle = addArea(scene, all);
    auto middleListener = logTouches(middle, "middle", log, false);

    // The top node removes itself when touched and, on its way out, the middle listener.
    std::weak_ptr<Node> topWeak = addArea(scene, all);
    auto selfRemoving = TouchListener::create();
    selfRemoving->onTouchBegan = [&](const Touch&) {
        log.push_back("top:began");
        // The middle listener is removed while this very touch is still being offered down the
        // list. It must not be asked any more, although it was registered when the touch began.
        Director::getInstance().getEventDispatcher().removeListener(middleListener);
        topWeak.lock()->removeFromParent();
        return true;
    };
    selfRemoving->onTouchEnded = [&](const Touch&) { log.push_back("top:ended"); };
    topWeak.lock()->addTouchListener(selfRemoving);

    h.tap(Vec2(5, 5));
    EXPECT_TRUE(topWeak.expired());
    // The top handler returned true, yet there is no "top:ended": its claim on the touch goes with
    // its node. The bottom listener is unaffected and follows to the end.
    EXPECT_EQ(log, (Log{"top:began", "bottom:began", "bottom:ended"}));

    // A follower whose end handler removes its own node (a popup's close button).
    log.clear();
    auto closer = TouchListener::create();
    closer->onTouchBegan = [](const Touch&) { return true; };
    closer->onTouchEnded = [&](const Touch&) {
        log.push_back("closer:ended");
        bottom->removeFromParent();
    };
    // This is a second listener on the same node. It is asked after the first, and since the first
    // does not swallow, both follow the touch. The node therefore removes itself in the last
    // handler of the dispatch.
    bottom->addTouchListener(closer);
    h.tap(Vec2(5, 5));
    EXPECT_EQ(log, (Log{"bottom:began", "bottom:ended", "closer:ended"}));
    EXPECT_EQ(bottom->getParent(), nullptr);
    // The closing handler captures this variable by reference, so after the reset a stray call
    // would go through a null pointer. The last tap shows that neither listener runs again.
    bottom.reset();
    log.clear();
    h.tap(Vec2(5, 5));
    EXPECT_TRUE(log.empty());
}

TEST(Touch, TouchIdsAreFollowedSeparately) {
    Harness h;
    auto scene = runScene();
    auto node = addArea(scene, Rect(0, 0, 640, 1136));
    std::vector<std::pair<int, Vec2>> moves;
    std::vector<int> ended;
    auto listener = TouchListener::create();
    listener->onTouchBegan = [](const Touch&) { return true; };
    // The delta is measured from the same touch's previous position. Touch 2 goes from 300 to 320
    // to 330, which gives 20 and then 10, however the moves of touch 1 fall in between.
    listener->onTouchMoved = [&](const Touch& t) { moves.emplace_back(t.id, t.getDelta()); };
    listener->onTouchEnded = [&](const Touch& t) {
        ended.push_back(t.id);
        // The start location stays where the touch went down, although both touches have moved by
        // the time they end.
        EXPECT_EQ(t.startLocation, t.id == 1 ? Vec2(100, 100) : Vec2(300, 100));
    };
    node->addTouchListener(listener);

    h.touchDown(1, Vec2(100, 100));
    h.touchDown(2, Vec2(300, 100));
    h.touchMove(1, Vec2(90, 100));
    h.touchMove(2, Vec2(320, 100));
    h.touchUp(1, Vec2(90, 100));
    // Touch 1 has already ended here, and touch 2 must still be followed.
    h.touchMove(2, Vec2(330, 100));
    h.touchUp(2, Vec2(330, 100));
    EXPECT_EQ(moves, (std::vector<std::pair<int, Vec2>>{{1, Vec2(-10, 0)}, {2, Vec2(20, 0)}, {2, Vec2(10, 0)}}));
    EXPECT_EQ(ended, (std::vector<int>{1, 2}));
}

TEST(Touch, FixedPrioritiesComeBeforeOrAfterNodeListeners) {
    Harness h;
    auto scene = runScene();
    Log log;
    auto& dispatcher = Director::getInstance().getEventDispatcher();
    auto fixed = [&](const std::string& name) {
        auto l = TouchListener::create();
        // The name is captured by value because the listener outlives this call. Returning false
        // leaves the touch unclaimed, so it goes on to the next listener and the log shows the
        // complete order.
        l->onTouchBegan = [&log, name](const Touch&) {
            log.push_back(name);
            return false;
        };
        return l;
    };
    // The listeners are registered out of order, so the numbers alone decide: -2, then -1, then
    // the node listeners, then 1.
    dispatcher.addListenerWithFixedPriority(fixed("after"), 1);
    dispatcher.addListenerWithFixedPriority(fixed("first"), -2);
    dispatcher.addListenerWithFixedPriority(fixed("second"), -1);
    logTouches(addArea(scene, Rect(0, 0, 640, 1136)), "node", log, false);
    h.touchDown(0, Vec2(1, 1));
    EXPECT_EQ(log, (Log{"first", "second", "node:began", "after"}));
}

TEST(Touch, NodeListenersOutliveACoveringSceneAndGoWithTheirNode) {
    Harness h;
    auto scene = runScene();
    Log log;
    auto node = addArea(scene, Rect(0, 0, 640, 1136));
    logTouches(node, "node", log);
    auto& director = Director::getInstance();

    director.pushScene(Scene::create());
    director.popScene();
    h.tap(Vec2(1, 1));
    EXPECT_EQ(log, (Log{"node:began", "node:ended"}));

    // Removed from the tree, it is dropped for good, even if it comes back.
    node->removeFromParent();
    // The local pointer kept the node alive in between. It is leaving the tree that drops the
    // listener, not the destruction of the node, so a node that is put back needs its listener
    // added again.
    scene->addChild(node);
    log.clear();
    h.tap(Vec2(1, 1));
    EXPECT_TRUE(log.empty());
}

TEST(Touch, DisabledListenersAndEmptyHandlersAreSkipped) {
    Harness h;
    auto scene = runScene();
    Log log;
    const Rect all(0, 0, 640, 1136);
    logTouches(addArea(scene, all), "bottom", log);
    // This listener swallows and lies above the bottom one. If it were asked despite being
    // disabled, the bottom one would get nothing.
    auto disabled = logTouches(addArea(scene, all), "disabled", log);
    disabled->setEnabled(false);
    addArea(scene, all)->addTouchListener(TouchListener::create());  // no handlers: never follows
    h.tap(Vec2(1, 1));
    EXPECT_EQ(log, (Log{"bottom:began", "bottom:ended"}));
}

}  // namespace

// Back presses go to the topmost-drawn node with a handler that takes them; hidden nodes,
// nodes outside the running scene and removed nodes are skipped, and nothing runs during a fade.
TEST(Back, TheTopmostHandlerThatTakesItGetsIt) {
    Harness h;
    auto scene = runScene();
    Log log;
    const Rect all(0, 0, 640, 1136);
    auto screen = addArea(scene, all);
    auto popup = addArea(screen, all);
    // At z 5 this node is asked before the popup. Its handler returns false, so it is logged but
    // the press goes on.
    auto passing = addArea(scene, all, 5);
    auto hidden = addArea(scene, all, 6);
    hidden->setVisible(false);
    EventDispatcher& events = Director::getInstance().getEventDispatcher();
    const auto handler = [&log](const char* name, bool takes) {
        return [&log, name, takes] {
            log.push_back(name);
            return takes;
        };
    };
    events.addBackListener(screen, handler("screen", true));
    events.addBackListener(popup, handler("popup", true));
    events.addBackListener(passing, handler("passing", false));
    events.addBackListener(hidden, handler("hidden", true));
    events.addBackListener(addArea(Scene::create(), all), handler("elsewhere", true));

    EXPECT_TRUE(events.dispatchBack());
    // The popup takes the press, so the screen beneath it is never asked. The result of
    // dispatchBack() tells whether some handler took it.
    EXPECT_EQ(log, (Log{"passing", "popup"}));
    popup->removeFromParent();
    popup.reset();
    log.clear();
    h.back();
    EXPECT_EQ(log, (Log{"passing", "screen"}));

    passing->removeFromParent();
    // The touch switch blocks back presses too. The screen's handler is still registered and would
    // take the press, so the false below comes from the switch alone.
    events.setTouchEnabled(false);  // what a fade does
    log.clear();
    EXPECT_FALSE(events.dispatchBack());
    EXPECT_TRUE(log.empty());
}
