/*
 * Drives the calls a host makes into the game and checks the events they post, the host calls they
 * cause and the waits they settle. Functions of NativeCallbacks act at once on the calling thread,
 * while the event-posting ones of NativeCallbackEntries may be called from other threads and take
 * effect when the harness steps the next frame. The fixture supplies the harness, a scripted host
 * and a log of received events. The later tests build on HostEvents::awaitFirst, which acts on the
 * first of several events, and HostEvents::ask, which posts a fallback event when the host gives
 * no answer.
 */
#include "host/native_callbacks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "player/player_flags.h"
#include "engine/core/director.h"
#include "engine/core/host_handover.h"
#include "engine/events/event_dispatcher.h"
#include "engine/testing/harness.h"
#include "host/native_manager.h"
#include "remote/remote_settings.h"
#include "tests/support/scripted_host.h"

namespace {

using Names = std::vector<std::string>;

// The checks for "exactly this event" and "nothing posted" reach only as far as this list: an
// event left out of it would go unheard and could not fail them.
const char* const kAllEvents[] = {
    HostEvents::kAdstirSuccess,    HostEvents::kAdstirFailed,         HostEvents::kConfirmPositive,
    HostEvents::kConfirmNegative,  HostEvents::kVideoDidCompletePlaying, HostEvents::kDidCloseInterstitial,
    HostEvents::kShowGdprPopup,    HostEvents::kStatusNone,
};

// Members are built in declaration order and destroyed in reverse, so the harness is up before the
// scripted host and outlives it.
class NativeCallbacksTest : public ::testing::Test {
protected:
    // The settings are a singleton that outlives each test, so they are reset on both sides:
    // nothing comes in from an earlier test and nothing leaks to a later one.
    void SetUp() override { Singleton<RemoteSettings>::getInstance().reset(); }
    void TearDown() override { Singleton<RemoteSettings>::getInstance().reset(); }

    engine::EventDispatcher& events() { return engine::Director::getInstance().getEventDispatcher(); }
    // Listens to every host event and records what arrives.
    void recordAllEvents() {
        // The name is captured by value because each listener outlives its turn of the loop; this
        // ties the listeners to the fixture's lifetime.
        for (const char* name : kAllEvents) {
            events().addCustomEventListener(name, [this, name] { received.push_back(name); });
        }
    }

    engine::Harness harness;
    ScriptedHost host;
    // Event names in order of arrival. Tests clear it between steps, so each comparison covers one
    // step only.
    Names received;
};

TEST_F(NativeCallbacksTest, EachCallbackPostsExactlyItsEvent) {
    // The expected event is written out as text instead of through the HostEvents constant, so a
    // change to a constant's value fails here. The isLocationInEEA row holds only while consent
    // has not been given.
    struct Case {
        const char* callback;
        std::function<void()> call;
        const char* event;
    };
    const Case cases[] = {
        {"adstirSuccess", NativeCallbacks::adstirSuccess, "adstir_callback_sccess"},
        {"adstirFailed", NativeCallbacks::adstirFailed, "adstir_callback_failed"},
        {"confirmPositive", NativeCallbacks::confirmPositive, "confirm_positive"},
        {"confirmNegative", NativeCallbacks::confirmNegative, "confirm_negative"},
        {"adDidCompletePlaying", NativeCallbacks::adDidCompletePlaying, "rewardBasedVideoAdDidCompletePlaying"},
        {"didCloseInterstitial", NativeCallbacks::didCloseInterstitial, "did_close_interstitial"},
        {"statusNone", NativeCallbacks::statusNone, "status_none"},
        {"isLocationInEEA", NativeCallbacks::isLocationInEEA, "show_gdpr_popup"},
    };
    // Registered once, outside the loop; doing it for each case would record every event several
    // times.
    recordAllEvents();
    for (const Case& c : cases) {
        received.clear();
        c.call();
        EXPECT_EQ(received, Names{c.event}) << c.callback;
    }
}

// The table the host's Java side is written from says what each callback really posts.
TEST_F(NativeCallbacksTest, TheCallbackTableNamesTheEventEachCallbackPosts) {
    struct Row {
        const char* name;
        const char* event;
        std::function<void()> call;
    };
    // The table macro expands the row once for each callback, so a new callback is covered without
    // an edit here. The lambda drops any return value, which lets queries and void callbacks share
    // one function type.
    const Row rows[] = {
#define ENAZO_TEST_CALLBACK_ROW(name, returnType, signature, event, comment) {#name, event, [] { NativeCallbacks::name(); }},
        ENAZO_NATIVE_CALLBACKS(ENAZO_TEST_CALLBACK_ROW)
#undef ENAZO_TEST_CALLBACK_ROW
    };
    // The macro's rows and the kCallbacks array must agree in number.
    ASSERT_EQ(std::size(rows), std::size(HostMethods::kCallbacks));
    recordAllEvents();
    for (const Row& row : rows) {
        received.clear();
        row.call();
        // A row with no event text expects silence, not an event with an empty name.
        EXPECT_EQ(received, row.event[0] ? Names{row.event} : Names{}) << row.name;
    }
}

TEST_F(NativeCallbacksTest, IsLocationInEEAHidesTheBannerAndAsksForConsentOnlyWithoutConsent) {
    recordAllEvents();
    Names order;
    // The hook runs while isLocationInEEA is still in progress, so an empty log at that moment
    // proves that the event had not been posted yet.
    host.onCall("hideFooterBanner", [this, &order] {
        order.push_back("hideFooterBanner");
        EXPECT_TRUE(received.empty()) << "the banner goes before the popup is asked for";
    });
    NativeCallbacks::isLocationInEEA();
    EXPECT_EQ(order, Names{"hideFooterBanner"});
    EXPECT_EQ(received, Names{"show_gdpr_popup"});

    // With consent given, the same callback must do neither half: no popup event and no call to
    // the host. Both logs are cleared first so that the earlier call cannot hide a new one.
    Singleton<PlayerFlags>::getInstance().updateConsent();
    host.clearCalls();
    received.clear();
    NativeCallbacks::isLocationInEEA();
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(NativeCallbacksTest, UseOtherRectangleIdAnswersTheSettingAndPostsNothing) {
    recordAllEvents();
    EXPECT_FALSE(NativeCallbacks::useOtherRectangleId());
    // Asked before and after, so the answer is shown to follow the setting and not to be a
    // constant.
    NativeManager::setupRectangle(1, {false, true});
    EXPECT_TRUE(NativeCallbacks::useOtherRectangleId());
    EXPECT_TRUE(received.empty());
}

TEST_F(NativeCallbacksTest, APairIsAnsweredOnceAndTheLateAnswerIsDropped) {
    // Only the lifetime of this pointer matters; it stands for a screen and its value is never
    // read.
    auto screen = std::make_shared<int>(0);
    Names acted;
    HostEvents::awaitFirst(screen, {{HostEvents::kConfirmPositive, [&acted] { acted.push_back("positive"); }},
                                    {HostEvents::kConfirmNegative, [&acted] { acted.push_back("negative"); }}});
    // Each event of the pair gets a listener of its own.
    EXPECT_EQ(events().customListenerCount(HostEvents::kConfirmPositive), 1u);
    EXPECT_EQ(events().customListenerCount(HostEvents::kConfirmNegative), 1u);

    NativeCallbacks::confirmPositive();
    NativeCallbacks::confirmNegative();
    NativeCallbacks::confirmPositive();
    EXPECT_EQ(acted, Names{"positive"});
    // The first answer removes the listeners of the whole group, its partner's included. That is
    // why the negative and the repeated positive find nobody to act.
    EXPECT_EQ(events().customListenerCount(HostEvents::kConfirmPositive), 0u);
    EXPECT_EQ(events().customListenerCount(HostEvents::kConfirmNegative), 0u);

    // The second event of a pair acts just the same when it comes first.
    acted.clear();
    HostEvents::awaitFirst(screen, {{HostEvents::kAdstirSuccess, [&acted] { acted.push_back("success"); }},
                                    {HostEvents::kAdstirFailed, [&acted] { acted.push_back("failed"); }}});
    // The order is reversed here, so the result cannot depend on the position in the list.
    NativeCallbacks::adstirFailed();
    NativeCallbacks::adstirSuccess();
    EXPECT_EQ(acted, Names{"failed"});
}

TEST_F(NativeCallbacksTest, AWaitCanRegisterTheNextWaitFromInsideItsAction) {
    // The positive confirmation starts the video at once, inside the listener.
    auto screen = std::make_shared<int>(0);
    Names acted;
    HostEvents::awaitFirst(screen, {{HostEvents::kConfirmPositive,
                                     [&acted, screen] {
                                         // This runs inside the dispatch of the first event, while
                                         // the outer wait is being settled. The wait registered
                                         // next must survive that clean-up, or the first
                                         // adstirSuccess below would find no listener.
                                         acted.push_back("positive");
                                         HostEvents::awaitFirst(
                                             screen, {{HostEvents::kAdstirSuccess, [&acted] { acted.push_back("reveal"); }},
                                                      {HostEvents::kAdstirFailed, nullptr}});
                                     }},
                                    {HostEvents::kConfirmNegative, nullptr}});
    NativeCallbacks::confirmPositive();
    NativeCallbacks::adstirSuccess();
    // The inner wait is also used up by one event, so "reveal" appears once.
    NativeCallbacks::adstirSuccess();
    EXPECT_EQ(acted, (Names{"positive", "reveal"}));
}

TEST_F(NativeCallbacksTest, AScreenThatIsGoneDoesNothingAndASingleEventWaitWorks) {
    auto screen = std::make_shared<int>(0);
    bool acted = false;
    HostEvents::awaitFirst(screen, {{HostEvents::kShowGdprPopup, [&acted] { acted = true; }},
                                    {HostEvents::kStatusNone, [&acted] { acted = true; }}});
    // Drops the last owner. If awaitFirst kept the screen alive itself, the two callbacks below
    // would still set acted.
    screen.reset();
    NativeCallbacks::statusNone();
    NativeCallbacks::isLocationInEEA();
    EXPECT_FALSE(acted);

    auto topScreen = std::make_shared<int>(0);
    int popups = 0;
    HostEvents::awaitFirst(topScreen, {{HostEvents::kShowGdprPopup, [&popups] { ++popups; }}});
    NativeCallbacks::isLocationInEEA();
    // The event is posted again, as consent is still missing, but the wait was used up by the
    // first one.
    NativeCallbacks::isLocationInEEA();
    EXPECT_EQ(popups, 1);
}

// A host's entries from threads of its own: nothing of the game runs on them; every call takes
// effect at the start of the next frame, on the engine thread, once.
TEST_F(NativeCallbacksTest, EntriesFromOtherThreadsTakeEffectOnceOnTheNextFrameOnTheEngineThread) {
    // The test's own thread steps the frames, so it is the engine thread.
    const std::thread::id engineThread = std::this_thread::get_id();
    int successes = 0;
    bool offTheEngineThread = false;
    // The listener changes plain, unlocked variables, which is sound only because it is expected
    // to run on the engine thread alone.
    events().addCustomEventListener(HostEvents::kAdstirSuccess, [&] {
        ++successes;
        offTheEngineThread |= std::this_thread::get_id() != engineThread;
    });
    constexpr int kThreads = 4;
    constexpr int kCalls = 500;
    std::vector<std::thread> hosts;
    for (int t = 0; t < kThreads; ++t) {
        hosts.emplace_back([] {
            for (int i = 0; i < kCalls; ++i) {
                NativeCallbackEntries::adstirSuccess();
                NativeCallbackEntries::isLocationInEEA();
                // A query posts no event; it is called here only to be exercised from several
                // threads together with the others.
                NativeCallbackEntries::useOtherRectangleId();
            }
        });
    }
    for (std::thread& t : hosts) t.join();
    // All threads have been joined, so every call has been made by now, yet none may have taken
    // effect before a frame.
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(host.count("hideFooterBanner"), 0u) << "isLocationInEEA called the host on the host's thread";
    harness.stepFrames(1);
    // 4 threads times 500 calls gives 2000: equal calls are neither merged nor lost, and one frame
    // takes them all.
    EXPECT_EQ(successes, kThreads * kCalls);
    EXPECT_FALSE(offTheEngineThread);
    EXPECT_EQ(host.count("hideFooterBanner"), size_t(kThreads * kCalls));
    // A second frame must find nothing left to run again.
    harness.stepFrames(1);
    EXPECT_EQ(successes, kThreads * kCalls);
}

// Each thread's calls run in the order it made them; one made while a frame runs waits for the
// next frame; once the game is torn down, calls are dropped and what was waiting never runs.
TEST_F(NativeCallbacksTest, TheHandOverKeepsOrderWaitsForTheNextFrameAndDropsWithoutAGame) {
    // Filled without a lock: the posting threads only hand jobs over, and the jobs run on the
    // thread that steps the frame.
    std::vector<std::pair<int, int>> ran;
    std::vector<std::thread> hosts;
    for (int t = 0; t < 3; ++t) {
        hosts.emplace_back([t, &ran] {
            for (int i = 0; i < 300; ++i) engine::HostHandover::post("ordered", [t, i, &ran] { ran.emplace_back(t, i); });
        });
    }
    for (std::thread& t : hosts) t.join();
    harness.stepFrames(1);
    ASSERT_EQ(ran.size(), 900u);
    // The next index expected from each thread. Threads may interleave freely: (0,0), (2,0), (0,1)
    // passes, while (0,1) before (0,0) fails.
    int next[3] = {0, 0, 0};
    for (const auto& [t, i] : ran) EXPECT_EQ(i, next[t]++) << "thread " << t;

    int inner = 0;
    // The first frame runs the outer job, which posts the inner one too late for that frame, so
    // inner stays 0 until the second.
    engine::HostHandover::post("outer", [&inner] { engine::HostHandover::post("inner", [&inner] { ++inner; }); });
    harness.stepFrames(1);
    EXPECT_EQ(inner, 0);
    harness.stepFrames(1);
    EXPECT_EQ(inner, 1);

    // Accepted while the game is up, but no frame runs before the reset. A late run would add 100,
    // so it could not be mistaken for the 1 already counted.
    EXPECT_TRUE(engine::HostHandover::post("waiting", [&inner] { inner += 100; }));
    engine::Director::getInstance().reset();
    EXPECT_FALSE(engine::HostHandover::isOpen());
    EXPECT_FALSE(engine::HostHandover::post("dropped", [&inner] { inner += 100; }));
    // An entry called after the teardown is dropped too; the query after it needs no frame and
    // still answers.
    NativeCallbackEntries::statusNone();
    EXPECT_EQ(NativeCallbackEntries::useOtherRectangleId(), NativeManager::usesOtherRectangleId()) << "a query is answered still";
    // Stepped on the director directly, to give anything left in the queue a chance to run; inner
    // must stay 1.
    engine::Director::getInstance().stepFrame(1.0 / 60);
    EXPECT_EQ(inner, 1);
}

// A request whose host lacks it gets its fallback answer at once; one the host leaves
// unanswered gets it when its time is up, unless an answer came first or its screen is gone.
TEST_F(NativeCallbacksTest, AnUnansweredRequestGetsItsFallbackAnswer) {
    auto screen = std::make_shared<int>(0);
    Names acted;
    // Called before each ask, because the fallback may be posted before ask returns and would then
    // find no listener.
    const auto wait = [&] {
        HostEvents::awaitFirst(screen, {{HostEvents::kStatusNone, [&acted] { acted.push_back("none"); }},
                                        {HostEvents::kShowGdprPopup, [&acted] { acted.push_back("popup"); }}});
    };
    wait();
    // Returning false means the host lacks the method. No frame is stepped before the check, so
    // the fallback comes at once.
    HostEvents::ask("checkGDPR", [] { return false; }, HostEvents::kStatusNone, screen);
    EXPECT_EQ(acted, Names{"none"});

    acted.clear();
    wait();
    // Returning true means the host took the request, so the two-second limit applies: nothing at
    // 1.9 seconds, the fallback by 2.1.
    HostEvents::ask("checkGDPR", [] { return true; }, HostEvents::kStatusNone, screen, 2.0f);
    harness.step(1.9);
    EXPECT_TRUE(acted.empty());
    harness.step(0.2);
    EXPECT_EQ(acted, Names{"none"});
    harness.step(3);
    EXPECT_EQ(acted, Names{"none"}) << "the time-out came twice";

    acted.clear();
    wait();
    HostEvents::ask("checkGDPR", [] { return true; }, HostEvents::kStatusNone, screen, 2.0f);
    // A real answer arrives first and settles the wait, so passing the limit must not add "none"
    // after "popup".
    NativeCallbacks::isLocationInEEA();
    harness.step(3);
    EXPECT_EQ(acted, Names{"popup"});

    acted.clear();
    wait();
    HostEvents::ask("checkGDPR", [] { return true; }, HostEvents::kStatusNone, screen, 2.0f);
    // The limit runs out after the screen has gone, and no action may run then. This case comes
    // last because wait uses the same screen pointer.
    screen.reset();
    harness.step(3);
    EXPECT_TRUE(acted.empty());
}

}  // namespace
