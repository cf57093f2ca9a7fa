// Actions and schedules on the manual clock: exact durations, leftover time carried through
// sequences, frame animation, removal from inside an action, and nodes that are not running.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/core/action.h"
#include "engine/core/scheduler.h"
#include "engine/render/texture.h"
#include "engine/widgets/sprite.h"
#include "engine_fixtures.h"

using namespace engine;
using namespace engine_test;

namespace {

// Drives actions and scheduled functions by stepping a manual clock, so each expectation belongs
// to a known frame or elapsed time. Each test declares a Harness first and then works through the
// shared Director; those that need nodes attach them to a running scene. The two helpers supply
// textures of differing width and translate a sprite's current texture back to its index. The last
// two tests bring in real threads and check that posted work waits in the engine queue until a
// frame or an explicit drain runs it.
std::vector<std::shared_ptr<Texture>> frameTextures(int count) {
    std::vector<std::shared_ptr<Texture>> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(std::make_shared<Texture>(solidImage(4 + i, 4, Color4B(uint8_t(i * 30), 0, 0, 255))));
    return frames;
}

// Matches by pointer, not by pixels, so a sprite has to hold the very texture object from the
// list. A null or foreign texture gives -1.
int shownFrame(const Sprite& sprite, const std::vector<std::shared_ptr<Texture>>& frames) {
    for (size_t i = 0; i < frames.size(); ++i)
        if (sprite.getTexture() == frames[i]) return int(i);
    return -1;
}

// Seven units of 0.1 s played twice make 1.4 s, which is 84 frames of 1/60 s; each picture stays
// for 6 frames.
TEST(Action, SevenFramesTwiceEndAfterExactlyEightyFourFramesThenRemoveAndCall) {
    Harness h;
    auto scene = runScene();
    auto frames = frameTextures(7);
    auto sprite = Sprite::create();
    scene->addChild(sprite);
    Animation animation;
    animation.frames = frames;
    animation.delayPerUnit = 0.1;
    animation.loops = 2;
    EXPECT_DOUBLE_EQ(animation.getDuration(), 1.4);
    int calls = 0;
    // The callback sits behind the removal on purpose: removing a node stops its actions, yet the
    // sequence that caused the removal must still reach its last step.
    sprite->runAction(sequence({animate(animation), removeSelf(), callFunc([&] { ++calls; })}));
    EXPECT_EQ(shownFrame(*sprite, frames), 0);

    // Frames stepped so far -> the animation frame on show.
    const std::pair<unsigned, int> timeline[] = {{5, 0}, {6, 1}, {41, 6}, {42, 0}, {83, 6}};
    unsigned stepped = 0;
    for (auto [frame, shown] : timeline) {
        // The table holds running totals, so only the difference is stepped: 5, 1, 35, 1 and 41
        // frames. Frame 42 is where the second loop starts again at picture 0.
        h.stepFrames(frame - stepped);
        stepped = frame;
        EXPECT_EQ(shownFrame(*sprite, frames), shown) << "after " << frame << " frames";
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(sprite->getParent(), scene.get());

    // Frame 84 ends the animation, and the two instant steps after it run in that same frame.
    h.stepFrames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    // A further second shows that the finished sequence doesn't call again.
    h.step(1);
    EXPECT_EQ(calls, 1);
}

TEST(Action, AnimationEndsOnItsLastFrameOrPutsTheOriginalBack) {
    Harness h;
    auto scene = runScene();
    auto frames = frameTextures(3);
    auto original = std::make_shared<Texture>(solidImage(2, 2, Color4B::WHITE));
    for (bool restore : {false, true}) {
        auto sprite = Sprite::createWithTexture(original);
        scene->addChild(sprite);
        Animation animation{frames, 0.1, 1, restore};
        sprite->runAction(animate(animation));
        h.step(0.3);
        EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
        EXPECT_EQ(sprite->getTexture(), restore ? original : frames.back()) << "restore " << restore;
    }
    // Missing frames show nothing and never crash.
    auto sprite = Sprite::createWithTexture(original);
    scene->addChild(sprite);
    // With restore off, the unloadable frame replaces the original texture by null.
    sprite->runAction(animate(Animation::fromFiles({"no/such/frame.png"}, 0.1, 1, false)));
    h.step(0.2);
    EXPECT_EQ(sprite->getTexture(), nullptr);
}

TEST(Action, SequencesCarryLeftoverTimeIntoTheNextStep) {
    Harness h;
    auto& d = Director::getInstance();
    auto scene = runScene();
    auto node = Node::create();
    scene->addChild(node);
    node->runAction(sequence({moveBy(0.15, Vec2(150, 0)), moveBy(0.15, Vec2(0, 150))}));
    d.stepFrame(0.1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    d.stepFrame(0.1);  // 0.05 s finish the first move, 0.05 s go to the second
    EXPECT_FLOAT_EQ(node->getPositionX(), 150);
    EXPECT_FLOAT_EQ(node->getPositionY(), 50);
    d.stepFrame(0.1);
    EXPECT_FLOAT_EQ(node->getPositionY(), 150);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST(Action, IntervalActionsReachTheirTargetsExactly) {
    Harness h;
    auto scene = runScene();
    auto node = Node::create();
    scene->addChild(node);
    // Sets the fade's starting value, so it runs from 255 down to 55.
    node->setOpacity(255);
    node->runAction(moveTo(0.5, Vec2(300, 200)));
    node->runAction(scaleTo(0.5, 2));
    node->runAction(fadeTo(0.5, 55));
    auto eased = Node::create();
    scene->addChild(eased);
    eased->runAction(easeOut(moveTo(0.5, Vec2(100, 0)), 2));
    // 15 frames are 0.25 s, half of each action. The linear move is at 150 of 300, while the eased
    // one must already be past its own midpoint of 50.
    h.stepFrames(15);
    EXPECT_FLOAT_EQ(node->getPositionX(), 150);
    EXPECT_GT(eased->getPositionX(), 50);  // fast start
    EXPECT_EQ(node->getNumberOfRunningActions(), 3u);
    h.stepFrames(15);
    // The end values are compared exactly, without a float tolerance: the last step must land on
    // the target itself.
    EXPECT_EQ(node->getPosition(), Vec2(300, 200));
    EXPECT_EQ(node->getScale(), 2);
    EXPECT_EQ(node->getOpacity(), 55);
    EXPECT_EQ(eased->getPosition(), Vec2(100, 0));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST(Action, ActionsRunOnlyWhileTheNodeIsInTheRunningSceneAndStopWhenRemoved) {
    Harness h;
    auto scene = runScene();
    auto node = Node::create();
    node->runAction(moveTo(0.5, Vec2(100, 0)));  // before it is added: waits
    h.step(0.5);
    EXPECT_EQ(node->getPositionX(), 0);
    scene->addChild(node);
    // Half of the 0.5 s move gives 50, so the time stepped before the node was added did not
    // count.
    h.step(0.25);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);

    Director::getInstance().pushScene(Scene::create());
    h.step(1);
    EXPECT_FLOAT_EQ(node->getPositionX(), 50);  // covered: paused
    Director::getInstance().popScene();
    h.step(0.25);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);

    auto a = node->runAction(moveTo(1, Vec2(0, 0)));
    auto b = node->runAction(delayTime(1));
    node->stopAction(a);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    // Removal ends the delay long before its 1 s is up, and the handle still held in b reports it
    // as done.
    node->removeFromParent();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_TRUE(b->isDone());
}

TEST(Schedule, DelaysRepeatsKeysAndOwnersBehave) {
    Harness h;
    auto scene = runScene();
    auto node = Node::create();
    scene->addChild(node);
    int once = 0, replaced = 0, every = 0;
    node->scheduleOnce([&] { ++replaced; }, 0.5f, "once");
    node->scheduleOnce([&] { ++once; }, 0.5f, "once");  // same key: replaces
    node->schedule([&](float) { ++every; }, 0.1f, "tick");
    // 29 frames fall just short of 0.5 s; the 30th reaches it, which is also the fifth 0.1 s tick.
    h.stepFrames(29);
    EXPECT_EQ(once, 0);
    h.stepFrames(1);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(every, 5);
    node->unschedule("tick");
    h.step(1);
    EXPECT_EQ(every, 5);
    EXPECT_EQ(once, 1);

    // Repeat counts and ownerless entries on the scheduler itself.
    auto& scheduler = Director::getInstance().getScheduler();
    int repeated = 0;
    // The 2 counts repeats after the first run, hence three calls, although a second has room for
    // ten. The empty braces stand for no owner.
    scheduler.schedule([&](float) { ++repeated; }, {}, 0.1f, 2, 0, "three times");
    h.step(1);
    EXPECT_EQ(repeated, 3);

    // A node that is gone runs nothing; one that removes itself from its function is safe.
    int orphan = 0;
    auto gone = Node::create();
    scene->addChild(gone);
    gone->scheduleOnce([&] { ++orphan; }, 0.1f, "later");
    gone->removeFromParent();
    // Drops the test's own reference after the scene has let go, so the pending function outlives
    // its node's place in the tree and must not fire.
    gone.reset();
    // The test's own pointer keeps the node alive while its function removes it.
    node->scheduleOnce([&] { node->removeFromParent(); }, 0, "leave");
    h.step(0.2);
    EXPECT_EQ(orphan, 0);
    EXPECT_EQ(node->getParent(), nullptr);
}

TEST(Schedule, TheEngineQueueTakesWorkFromOtherThreads) {
    Harness h;
    auto& d = Director::getInstance();
    std::atomic<int> posted{0};
    int ran = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                d.runOnEngineThread([&] { ++ran; });
                ++posted;
            }
        });
    // Joining first makes the pending count final: 4 threads with 250 posts each.
    for (auto& w : workers) w.join();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(d.getEngineQueue().pending(), 1000u);
    // One frame runs the whole backlog. The plain int is enough for ran because the posted
    // functions execute on this thread only.
    h.stepFrames(1);
    EXPECT_EQ(ran, 1000);
}

TEST(Schedule, WaitingForWorkWakesWhenAnotherThreadPosts) {
    Harness h;
    EngineQueue& queue = Director::getInstance().getEngineQueue();
    const auto now = std::chrono::steady_clock::now();
    // The deadline has already passed, so this returns false without blocking. The same deadline
    // gives true below, since queued work counts first.
    EXPECT_FALSE(queue.waitForWork(now));  // nothing queued: the deadline ends the wait
    queue.post([] {});
    EXPECT_TRUE(queue.waitForWork(now));  // already queued: no wait at all
    // Empties the queue, so that the long wait below can't be satisfied by the earlier post.
    queue.drain();
    int ran = 0;
    std::thread worker([&] { Director::getInstance().runOnEngineThread([&] { ++ran; }); });
    // Far beyond any test's time-out: only the post can end it.
    EXPECT_TRUE(queue.waitForWork(std::chrono::steady_clock::now() + std::chrono::hours(1)));
    worker.join();
    // Waiting only reports work; the drain is what runs it, here on the test's thread.
    queue.drain();
    EXPECT_EQ(ran, 1);
}

}  // namespace
