/*
 * Calls the entry points the host uses to report back and checks which custom events they post
 * through the director's dispatcher. A callback posts its event, listeners registered with
 * HostEvents::awaitFirst react, and the first event of a group settles the whole group. A scripted
 * host stands at the other end, so calls going out can be checked together with the events coming
 * in. The remote settings are shared by the whole process and are reset around each test.
 */
#include "host/native_callbacks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "player/player_flags.h"
#include "engine/core/director.h"
#include "engine/events/event_dispatcher.h"
#include "engine/testing/harness.h"
#include "host/native_manager.h"
#include "remote/remote_settings.h"
#include "tests/support/scripted_host.h"

namespace {

using Names = std::vector<std::string>;

const char* const kAllEvents[] = {
    HostEvents::kAdstirSuccess,    HostEvents::kAdstirFailed,         HostEvents::kConfirmPositive,
    HostEvents::kConfirmNegative,  HostEvents::kVideoDidCompletePlaying, HostEvents::kDidCloseInterstitial,
    HostEvents::kShowGdprPopup,    HostEvents::kStatusNone,
};

// Members are built in declaration order and destroyed in reverse, so the harness exists before
// the scripted host and outlives it.
class NativeCallbacksTest : public ::testing::Test {
protected:
    void SetUp() override { Singleton<RemoteSettings>::getInstance().reset(); }
    void TearDown() override { Singleton<RemoteSettings>::getInstance().reset(); }

    engine::EventDispatcher& events() { return engine::Director::getInstance().getEventDispatcher(); }
    // Listens to every host event and records what arrives.
    void recordAllEvents() {
        for (const char* name : kAllEvents) {
            events().addCustomEventListener(name, [this, name] { received.push_back(name); });
        }
    }

    engine::Harness harness;
    ScriptedHost host;
    Names received;
};

TEST_F(NativeCallbacksTest, EachCallbackPostsExactlyItsEvent) {
    struct Case {
        const char* callback;
        std::function<void()> call;
        const char* event;
    };
    // The expected names are written out instead of taken from HostEvents. A change to a constant
    // then fails here, where comparing the constant with itself would pass.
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
    recordAllEvents();
    for (const Case& c : cases) {
        received.clear();
        c.call();
        // Comparing the whole list also catches an additional event or one posted twice, since
        // recordAllEvents() listens to all the names in kAllEvents.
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
    // The macro makes one row from each table entry, so a new callback is covered without touching
    // this test. The lambda drops any return value, which lets callbacks of different return types
    // share one function type.
    const Row rows[] = {
#define ENAZO_TEST_CALLBACK_ROW(name, returnType, signature, event, comment) {#name, event, [] { NativeCallbacks::name(); }},
        ENAZO_NATIVE_CALLBACKS(ENAZO_TEST_CALLBACK_ROW)
#undef ENAZO_TEST_CALLBACK_ROW
    };
    ASSERT_EQ(std::size(rows), std::size(HostMethods::kCallbacks));
    recordAllEvents();
    for (const Row& row : rows) {
        received.clear();
        row.call();
        // A row with an empty event name stands for a callback that must post nothing.
        EXPECT_EQ(received, row.event[0] ? Names{row.event} : Names{}) << row.name;
    }
}

TEST_F(NativeCallbacksTest, IsLocationInEEAHidesTheBannerAndAsksForConsentOnlyWithoutConsent) {
    recordAllEvents();
    Names order;
    // The hook runs while the host call is being made. Finding no event recorded at that moment
    // proves the order, which the two lists alone could not show.
    host.onCall("hideFooterBanner", [this, &order] {
        order.push_back("hideFooterBanner");
        EXPECT_TRUE(received.empty()) << "the banner goes before the popup is asked for";
    });
    NativeCallbacks::isLocationInEEA();
    EXPECT_EQ(order, Names{"hideFooterBanner"});
    EXPECT_EQ(received, Names{"show_gdpr_popup"});

    Singleton<PlayerFlags>::getInstance().updateConsent();
    host.clearCalls();
    received.clear();
    NativeCallbacks::isLocationInEEA();
    EXPECT_TRUE(received.empty());
    // With consent given, the banner is left alone as well: the callback makes no host call at
    // all.
    EXPECT_TRUE(host.calls().empty());
}

TEST_F(NativeCallbacksTest, UseOtherRectangleIdAnswersTheSettingAndPostsNothing) {
    recordAllEvents();
    EXPECT_FALSE(NativeCallbacks::useOtherRectangleId());
    // The second flag is the one the callback answers with. It is false until a set-up turns it
    // on.
    NativeManager::setupRectangle(1, {false, true});
    EXPECT_TRUE(NativeCallbacks::useOtherRectangleId());
    EXPECT_TRUE(received.empty());
}

TEST_F(NativeCallbacksTest, APairIsAnsweredOnceAndTheLateAnswerIsDropped) {
    // The number is not used. The pointer only stands for a screen whose lifetime the wait depends
    // on.
    auto screen = std::make_shared<int>(0);
    Names acted;
    HostEvents::awaitFirst(screen, {{HostEvents::kConfirmPositive, [&acted] { acted.push_back("positive"); }},
                                    {HostEvents::kConfirmNegative, [&acted] { acted.push_back("negative"); }}});
    EXPECT_EQ(events().customListenerCount(HostEvents::kConfirmPositive), 1u);
    EXPECT_EQ(events().customListenerCount(HostEvents::kConfirmNegative), 1u);

    // The first answer acts and removes the listeners of both events. The two later calls, even
    // the repeated positive one, find nobody waiting.
    NativeCallbacks::confirmPositive();
    NativeCallbacks::confirmNegative();
    NativeCallbacks::confirmPositive();
    EXPECT_EQ(acted, Names{"positive"});
    EXPECT_EQ(events().customListenerCount(HostEvents::kConfirmPositive), 0u);
    EXPECT_EQ(events().customListenerCount(HostEvents::kConfirmNegative), 0u);

    // The second event of a pair acts just the same when it comes first.
    acted.clear();
    HostEvents::awaitFirst(screen, {{HostEvents::kAdstirSuccess, [&acted] { acted.push_back("success"); }},
                                    {HostEvents::kAdstirFailed, [&acted] { acted.push_back("failed"); }}});
    NativeCallbacks::adstirFailed();
    NativeCallbacks::adstirSuccess();
    EXPECT_EQ(acted, Names{"failed"});
}

TEST_F(NativeCallbacksTest, AWaitCanRegisterTheNextWaitFromInsideItsAction) {
    // The positive confirmation starts the video at once, inside the listener.
    auto screen = std::make_shared<int>(0);
    Names acted;
    // The inner wait is registered while the dispatcher is still delivering the positive event, so
    // the listener list changes during its own dispatch. An event may be given no action; it then
    // still belongs to the group.
    HostEvents::awaitFirst(screen, {{HostEvents::kConfirmPositive,
                                     [&acted, screen] {
                                         acted.push_back("positive");
                                         HostEvents::awaitFirst(
                                             screen, {{HostEvents::kAdstirSuccess, [&acted] { acted.push_back("reveal"); }},
                                                      {HostEvents::kAdstirFailed, nullptr}});
                                     }},
                                    {HostEvents::kConfirmNegative, nullptr}});
    NativeCallbacks::confirmPositive();
    NativeCallbacks::adstirSuccess();
    NativeCallbacks::adstirSuccess();
    // The second success adds nothing, so the inner wait also ends with its first event.
    EXPECT_EQ(acted, (Names{"positive", "reveal"}));
}

TEST_F(NativeCallbacksTest, AScreenThatIsGoneDoesNothingAndASingleEventWaitWorks) {
    auto screen = std::make_shared<int>(0);
    bool acted = false;
    HostEvents::awaitFirst(screen, {{HostEvents::kShowGdprPopup, [&acted] { acted = true; }},
                                    {HostEvents::kStatusNone, [&acted] { acted = true; }}});
    // This drops the last owner, so the wait must not own the screen itself. Both events are then
    // posted, and neither action may run.
    screen.reset();
    NativeCallbacks::statusNone();
    NativeCallbacks::isLocationInEEA();
    EXPECT_FALSE(acted);

    auto topScreen = std::make_shared<int>(0);
    int popups = 0;
    HostEvents::awaitFirst(topScreen, {{HostEvents::kShowGdprPopup, [&popups] { ++popups; }}});
    NativeCallbacks::isLocationInEEA();
    NativeCallbacks::isLocationInEEA();
    // The callback posts its event both times, as no consent is stored, but the wait is over after
    // the first.
    EXPECT_EQ(popups, 1);
}

}  // namespace
