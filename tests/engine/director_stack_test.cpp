// Replacing the whole scene stack: every scene kept below a pushed one is dropped at the
// switch, gets its exit and cleanup, and is released.
#include <gtest/gtest.h>

#include "engine/core/action.h"
#include "engine_fixtures.h"

using namespace engine;
using namespace engine_test;

namespace {

using Log = std::vector<std::string>;

// A scene that logs "<name>:enter", "<name>:exit" and "<name>:visible".
class LoggingScene : public Scene {
public:
    LoggingScene(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    void onEnter() override {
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
    // A reference, so the log has to outlive the scene and whatever makes it exit.
    Log& log_;
};

// A under B (pushed), ready for the replacement.
struct TwoDeep {
    std::shared_ptr<LoggingScene> a, b;
    std::weak_ptr<Scene> weakA, weakB;
};

// Leaves B running and A covered. The caller gets strong references too, and must reset a and b
// before the weak ones can show whether the engine released the scenes.
TwoDeep pushTwo(Log& log) {
    auto& d = Director::getInstance();
    TwoDeep s;
    s.a = std::make_shared<LoggingScene>("A", log);
    s.b = std::make_shared<LoggingScene>("B", log);
    s.weakA = s.a;
    s.weakB = s.b;
    d.runWithScene(s.a);
    d.pushScene(s.b);
    return s;
}

TEST(DirectorStack, ReplacingAllDropsEverySceneBelowAtTheFadesHalfAndReleasesThem) {
    // Declared before the harness so that it is destroyed after it: the scene still running then
    // logs its exit into it.
    Log log;
    Harness h;
    auto& d = Director::getInstance();
    auto s = pushTwo(log);
    // Work left on the covered scene must never run once it is dropped.
    bool coveredWorkRan = false;
    // The delay of 0.1 s is far shorter than the time stepped below, so the flag would be set if
    // A's actions ever ran again.
    s.a->runAction(sequence({delayTime(0.1), callFunc([&] { coveredWorkRan = true; })}));
    s.a.reset();
    s.b.reset();
    log.clear();

    auto c = std::make_shared<LoggingScene>("C", log);
    d.replaceAllScenes(c, 0.5f);
    // Half of the 0.5 s fade is 0.25 s, or 15 frames. After 14 the old stack must be untouched.
    h.stepFrames(14);
    EXPECT_EQ(d.getSceneStackSize(), 2u);
    EXPECT_TRUE(log.empty());

    h.stepFrames(1);  // 0.25 s: the switch
    EXPECT_EQ(d.getRunningScene(), c);
    EXPECT_EQ(d.getSceneStackSize(), 1u);
    // A has no exit here because it already exited when B was pushed over it, before the log was
    // cleared.
    EXPECT_EQ(log, (Log{"B:exit", "C:enter"}));
    EXPECT_TRUE(s.weakA.expired());
    EXPECT_TRUE(s.weakB.expired());

    // 0.25 s + 0.3 s = 0.55 s, just past the end of the fade, which is when C becomes visible.
    h.step(0.3);
    EXPECT_FALSE(d.isTransitionRunning());
    EXPECT_EQ(log, (Log{"B:exit", "C:enter", "C:visible"}));
    EXPECT_FALSE(coveredWorkRan);

    d.popScene();  // nothing is left below
    EXPECT_EQ(d.getRunningScene(), c);
}

TEST(DirectorStack, ReplacingAllWithoutAFadeSwitchesAtOnce) {
    Log log;
    Harness h;
    auto& d = Director::getInstance();
    auto s = pushTwo(log);
    s.a.reset();
    s.b.reset();
    log.clear();

    auto c = std::make_shared<LoggingScene>("C", log);
    // No frame is stepped after this call, so the exit, the enter, "visible" and the release must
    // all happen inside it.
    d.replaceAllScenes(c);
    EXPECT_EQ(d.getSceneStackSize(), 1u);
    EXPECT_EQ(log, (Log{"B:exit", "C:enter", "C:visible"}));
    EXPECT_TRUE(s.weakA.expired());
    EXPECT_TRUE(s.weakB.expired());
}

TEST(DirectorStack, ReplacingAllAskedDuringAPushFadeDropsThePushedSceneToo) {
    Log log;
    Harness h;
    auto& d = Director::getInstance();
    auto a = std::make_shared<LoggingScene>("A", log);
    d.runWithScene(a);
    auto b = std::make_shared<LoggingScene>("B", log);
    std::weak_ptr<Scene> weakB = b;
    d.pushScene(b, 0.5f);
    b.reset();
    // Three frames are well short of the half at frame 15, so A is still the running scene and B
    // has not entered when the replacement is asked for.
    h.stepFrames(3);

    auto c = std::make_shared<LoggingScene>("C", log);
    d.replaceAllScenes(c, 0.5f);  // the push finishes at once, then this fade starts
    h.step(0.5);
    EXPECT_EQ(d.getRunningScene(), c);
    EXPECT_EQ(d.getSceneStackSize(), 1u);
    EXPECT_TRUE(weakB.expired());
}

TEST(DirectorStack, BadRequestsChangeNothing) {
    Log log;
    Harness h;
    auto& d = Director::getInstance();
    // The strong references are kept this time, since A is passed in again below and B is compared
    // at the end.
    auto s = pushTwo(log);

    d.replaceAllScenes(nullptr, 0.5f);
    d.replaceAllScenes(s.a, 0.5f);  // already kept below
    EXPECT_FALSE(d.isTransitionRunning());
    EXPECT_EQ(d.getSceneStackSize(), 2u);
    EXPECT_EQ(d.getRunningScene(), s.b);
}

TEST(DirectorStack, ReplacingAllOnAnEmptyStackRunsTheScene) {
    Log log;
    Harness h;
    auto& d = Director::getInstance();
    auto c = std::make_shared<LoggingScene>("C", log);
    // With no scene to fade from, the duration has no effect: C enters and becomes visible within
    // the call, without a frame being stepped.
    d.replaceAllScenes(c, 0.5f);
    EXPECT_EQ(d.getRunningScene(), c);
    EXPECT_EQ(log, (Log{"C:enter", "C:visible"}));
}

}  // namespace
