// Scenes and frames: fade transitions with touches off, push / pop and "became visible",
// the order of a frame's work, frames drawn only when something changed, stopping the frame
// loop and reset.
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "engine/core/action.h"
#include "engine/core/scheduler.h"
#include "engine/platform/key_value_store.h"
#include "engine/widgets/label.h"
#include "engine_fixtures.h"
#include "tests/support/store_lock.h"

using namespace engine;
using namespace engine_test;

namespace {

// A scene that logs its lifecycle as "<name>:enter", "<name>:exit" and "<name>:visible".
class LoggingScene : public Scene {
public:
    LoggingScene(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void onEnter() override {
        // The engine's own work comes first, so an entry in the log means that the base class has
        // already handled the event.
        Scene::onEnter();
        log_.push_back(name_ + ":enter");
    }
    void onExit() override {
        Scene::onExit();
        log_.push_back(name_ + ":exit");
    }
    void onBecameVisible() override {
        Scene::onBecameVisible();
        log_.push_back(name_ + ":visible");
    }

private:
    std::string name_;
    // Held by reference: the tests read it while the scenes write to it, and it must outlive them.
    std::vector<std::string>& log_;
};

using Log = std::vector<std::string>;

TEST(Director, FadeSwitchesAtHalfTimeAndKeepsTouchesOffUntilItEnds) {
    Log log;  // outlives the harness, whose reset makes the scenes exit
    Harness h;
    auto& d = Director::getInstance();
    auto a = std::make_shared<LoggingScene>("A", log);
    auto b = std::make_shared<LoggingScene>("B", log);
    d.runWithScene(a);
    Log touches;
    logTouches(addArea(b, Rect(0, 0, 640, 1136)), "b", touches);
    logTouches(addArea(a, Rect(0, 0, 640, 1136)), "a", touches);

    h.touchDown(0, Vec2(5, 5));  // a touch in progress when the fade starts is cancelled
    log.clear();
    d.replaceScene(b, 0.5f);
    EXPECT_TRUE(d.isTransitionRunning());
    // The cancel arrives inside replaceScene itself, before a frame is stepped, so A's area is not
    // left with a touch that never ends.
    EXPECT_EQ(touches, (Log{"a:began", "a:cancelled"}));

    h.stepFrames(14);
    EXPECT_EQ(d.getRunningScene(), a);
    h.stepFrames(1);  // 0.25 s: the old scene goes, the new one comes
    EXPECT_EQ(d.getRunningScene(), b);
    EXPECT_EQ(log, (Log{"A:exit", "B:enter"}));
    h.tap(Vec2(5, 5));  // touches are still off: 17 of 30 frames
    // The tap takes two frames of its own, so 15 + 2 + 12 = 29 of the fade's 30 frames have passed
    // after this step.
    h.stepFrames(12);
    EXPECT_TRUE(d.isTransitionRunning());
    EXPECT_EQ(log.back(), "B:enter");
    h.stepFrames(1);  // 0.5 s
    EXPECT_FALSE(d.isTransitionRunning());
    EXPECT_EQ(log, (Log{"A:exit", "B:enter", "B:visible"}));
    EXPECT_EQ(d.getSceneStackSize(), 1u);

    touches.clear();
    h.tap(Vec2(5, 5));
    EXPECT_EQ(touches, (Log{"b:began", "b:ended"}));
}

TEST(Director, PushedScenesCoverAndUncoverTheSceneBelow) {
    Log log;  // outlives the harness, whose reset makes the scenes exit
    Harness h;
    auto& d = Director::getInstance();
    auto a = std::make_shared<LoggingScene>("A", log);
    auto b = std::make_shared<LoggingScene>("B", log);
    auto child = Node::create();
    int childRuns = 0;
    a->addChild(child);
    // An interval of 0 runs the callback once per frame, which makes the count a measure of the
    // frames in which A's nodes are active.
    child->schedule([&](float) { ++childRuns; }, 0, "count");
    d.runWithScene(a);
    EXPECT_EQ(log, (Log{"A:enter", "A:visible"}));

    log.clear();
    d.pushScene(b, 0.5f);
    h.step(0.5);
    EXPECT_EQ(log, (Log{"A:exit", "B:enter", "B:visible"}));
    EXPECT_EQ(d.getSceneStackSize(), 2u);
    // Read only after the fade, because the child may still run in the first half, while A is the
    // running scene.
    int before = childRuns;
    h.stepFrames(5);
    EXPECT_EQ(childRuns, before);  // a covered scene's schedules wait

    log.clear();
    d.popScene();
    EXPECT_EQ(log, (Log{"B:exit", "A:enter", "A:visible"}));
    EXPECT_EQ(d.getRunningScene(), a);
    h.stepFrames(1);
    // The schedule resumes with one run for one frame; the five frames spent covered are not made
    // up for.
    EXPECT_EQ(childRuns, before + 1);

    log.clear();
    d.popScene();  // the last scene stays
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(d.getRunningScene(), a);
}

TEST(Director, ASceneChangeDuringAFadeFinishesTheFadeFirst) {
    Log log;  // outlives the harness, whose reset makes the scenes exit
    Harness h;
    auto& d = Director::getInstance();
    d.runWithScene(std::make_shared<LoggingScene>("A", log));
    auto b = std::make_shared<LoggingScene>("B", log);
    auto c = std::make_shared<LoggingScene>("C", log);
    d.replaceScene(b, 0.5f);
    // Three of 30 frames: the fade has not reached its switch, so A is still shown and B has not
    // entered.
    h.stepFrames(3);
    log.clear();
    d.replaceScene(c);
    // The cut-short fade still goes through all its steps, so B gets a complete enter, visible and
    // exit although no frame showed it after its switch. Each scene's events stay paired whatever
    // the timing.
    EXPECT_EQ(log, (Log{"A:exit", "B:enter", "B:visible", "B:exit", "C:enter", "C:visible"}));
    EXPECT_FALSE(d.isTransitionRunning());
    // Finishing early has to turn touches back on as well, or they would stay off with no fade
    // left to restore them.
    EXPECT_TRUE(d.getEventDispatcher().isTouchEnabled());
    EXPECT_EQ(d.getSceneStackSize(), 1u);

    d.replaceScene(nullptr, 0.5f);   // ignored
    d.replaceScene(c, 0.5f);         // already shown: ignored
    EXPECT_FALSE(d.isTransitionRunning());
}

TEST(Director, AFrameDrainsTheQueueThenInputThenSchedulerThenActions) {
    Harness h;
    auto& d = Director::getInstance();
    auto scene = runScene();
    Log log;
    // The four kinds of work are registered in a different order from the expected one, so the log
    // shows the order of the frame and not that of the calls.
    scene->scheduleOnce([&] { log.push_back("scheduler"); }, 0, "once");
    scene->runAction(callFunc([&] { log.push_back("action"); }));
    d.queueInput([&] { log.push_back("input"); });
    d.runOnEngineThread([&] {
        log.push_back("queue");
        // Work posted during the drain waits for the next frame; otherwise a task that keeps
        // posting itself could hold one frame forever.
        d.runOnEngineThread([&] { log.push_back("posted while draining"); });
    });
    EXPECT_TRUE(log.empty());
    h.stepFrames(1);
    EXPECT_EQ(log, (Log{"queue", "input", "scheduler", "action"}));
    h.stepFrames(1);
    EXPECT_EQ(log.back(), "posted while draining");
}

// Counts the frames that draw it.
class DrawCounter : public Node {
public:
    // Draws nothing and only counts, so the count goes up once for each drawn frame in which the
    // node is visible.
    void draw(Renderer&, const Transform&, uint8_t) override { ++draws; }
    int draws = 0;
};

TEST(Director, SkippingDrawsOnlyFramesWithSomethingNew) {
    Harness h;
    auto& d = Director::getInstance();
    d.setSkipsUnchangedFrames(true);
    auto scene = runScene();
    auto counter = std::make_shared<DrawCounter>();
    scene->addChild(counter);
    auto label = Label::createWithTTF("a", "", 20);
    scene->addChild(label);
    h.stepFrames(3);
    EXPECT_EQ(counter->draws, 1) << "one frame for the new nodes, none after";

    struct Case {
        const char* change;
        std::function<void()> apply;
        int draws;  // in the next two frames
    };
    // The cases run in order on the same nodes and build on each other: "shown again" needs
    // "hidden" before it, and the move comes last because it goes on changing the position for a
    // second. "hidden" expects 0 since a hidden node is not drawn, whether or not the frame is.
    const Case cases[] = {
        {"the same position", [&] { counter->setPosition(counter->getPosition()); }, 0},
        {"a new position", [&] { counter->setPosition(5, 5); }, 1},
        {"the same opacity", [&] { counter->setOpacity(255); }, 0},
        {"a new colour", [&] { counter->setColor(Color3B(1, 2, 3)); }, 1},
        {"hidden", [&] { counter->setVisible(false); }, 0},
        {"shown again", [&] { counter->setVisible(true); }, 1},
        {"a label's text", [&] { label->setString("b"); }, 1},
        {"a node added", [&] { scene->addChild(Node::create()); }, 1},
        {"a delay running", [&] { counter->runAction(delayTime(1)); }, 0},
        {"asked for", [&] { d.setNeedsRedraw(); }, 1},
        {"a move running", [&] { counter->runAction(moveTo(1, Vec2(50, 50))); }, 2},
    };
    for (const Case& c : cases) {
        const int before = counter->draws;
        c.apply();
        // Two frames tell a single change from a lasting one: a new position gives 1 draw, a
        // running move gives 2, and a delay, which changes nothing visible, gives 0.
        h.stepFrames(2);
        EXPECT_EQ(counter->draws - before, c.draws) << c.change;
    }

    d.setSkipsUnchangedFrames(false);
    const int before = counter->draws;
    h.stepFrames(2);
    EXPECT_EQ(counter->draws - before, 2) << "without skipping every frame is drawn";
}

TEST(Director, StoppedAnimationStepsNothingUntilStarted) {
    Harness h;
    auto& d = Director::getInstance();
    auto scene = runScene();
    int frames = 0;
    scene->schedule([&](float) { ++frames; }, 0, "count");
    bool queued = false;
    d.stopAnimation();
    // Posted while stopped, the work is kept and not lost: it waits through the ten steps and runs
    // in the first frame after the start.
    d.runOnEngineThread([&] { queued = true; });
    h.stepFrames(10);
    EXPECT_EQ(frames, 0);
    EXPECT_FALSE(queued);
    d.startAnimation();
    h.stepFrames(1);
    // The ten steps made while stopped are not caught up on, so exactly one run is counted.
    EXPECT_EQ(frames, 1);
    EXPECT_TRUE(queued);
}

TEST(Director, StoppingForTheBackgroundPutsTheSettingsOnTheDisk) {
    Harness h;
    auto& d = Director::getInstance();
    const std::string path = h.writablePath() + "settings.sqlite";
    {
        // Lives only in this block, so the file is free again when stopAnimation is called and the
        // value can be written then.
        test_support::StoreWriteLock lock(path);
        // Without the lock the first write would succeed and the test would show nothing about
        // stopping, so it ends here.
        ASSERT_TRUE(lock.held());
        d.getKeyValueStore().setInt("progress", 7);
        // Longer than SQLite waits for a lock: the store's writer gives up on this write.
        std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    d.stopAnimation();
    // A second store on the same file can only see what has reached the disk, unlike the
    // director's own store, which was given the value directly.
    KeyValueStore fresh;
    ASSERT_TRUE(fresh.open(path));
    EXPECT_EQ(fresh.getInt("progress", 0), 7);
}

TEST(Director, ResetThrowsEverythingAway) {
    Log log;
    Harness h;
    auto& d = Director::getInstance();
    auto scene = std::make_shared<LoggingScene>("A", log);
    d.runWithScene(scene);
    // One flag for all the pending work: a posted task, a custom event listener, an action and a
    // scheduled call. None of them has had a frame or a dispatch to run in before the reset.
    bool ran = false;
    d.runOnEngineThread([&] { ran = true; });
    d.getEventDispatcher().addCustomEventListener("e", [&] { ran = true; });
    scene->runAction(callFunc([&] { ran = true; }));
    scene->scheduleOnce([&] { ran = true; }, 0, "k");
    d.getKeyValueStore().setInt("k", 1);

    d.reset();
    // The running scene gets its exit during the reset itself, so the log must still be alive at
    // that point.
    EXPECT_EQ(log.back(), "A:exit");
    EXPECT_EQ(d.getRunningScene(), nullptr);
    EXPECT_FALSE(d.hasView());
    EXPECT_FALSE(d.getKeyValueStore().isOpen());
    d.getEventDispatcher().dispatchCustomEvent("e");
    // Gives leftover work its chance to run, and shows that a frame can be stepped with neither a
    // scene nor a view.
    d.stepFrame(kManualFrameSeconds);
    EXPECT_FALSE(ran);
    // The test still holds the scene, so its actions cannot have gone through its destruction: the
    // reset has to remove them from a living scene.
    EXPECT_EQ(scene->getNumberOfRunningActions(), 0u);
}

}  // namespace
