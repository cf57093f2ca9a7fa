/*
 * Checks the calls the game makes into its Java host through NativeManager and
 * ReachabilityManager, with a scripted host that logs each call and gives back set answers.
 * Settings, the Five kit and the Localize cache are shared by the whole process, so the fixture
 * resets them around each test. Most tests follow one order: clear the log, call an operation,
 * then compare the logged names, arguments or order. Methods taken off the host, or raw handlers
 * registered on the director's channel, show what callers get when an answer is missing or of the
 * wrong type.
 */
#include "host/native_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/app_delegate.h"
#include "engine/core/director.h"
#include "engine/platform/host_channel.h"
#include "engine/testing/harness.h"
#include "host/five_ad.h"
#include "host/reachability_manager.h"
#include "remote/remote_settings.h"
#include "tests/support/scripted_host.h"
#include "util/localize.h"

namespace {

using Args = std::vector<engine::HostArg>;
using Names = std::vector<std::string>;

// Written with slashes, as JNI spells class names; the logged class name is compared with this
// exact text.
const char* const kActivity = "jp/quorvane/enazo/AppActivity";

class NativeManagerTest : public ::testing::Test {
protected:
    // Resets before a test as well as after it, so that neither state left by other tests in the
    // process nor state made here can change a result.
    void SetUp() override {
        Singleton<RemoteSettings>::getInstance().reset();
        FiveAd::reset();
        Localize::clearCache();
    }
    void TearDown() override {
        Singleton<RemoteSettings>::getInstance().reset();
        FiveAd::reset();
        Localize::clearCache();
    }

    // Members are built in this order and destroyed in reverse, so the host exists only while the
    // harness does. Both are alive in SetUp and TearDown.
    engine::Harness harness;
    ScriptedHost host;
};

// JNI finds a method by its name together with its signature, so both are pinned here along with
// the class and the arguments: ()Z returns a boolean, and ()V takes and returns nothing.
TEST_F(NativeManagerTest, EachOperationCallsItsHostMethodWithItsSignature) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* className;
        const char* method;
        const char* signature;
        // The arguments in call order. The completion of shareTwitter is not among them: only the
        // text and the picture reach the host.
        Args args;
    };
    // Two names differ between the sides: hideBanner and showBanner arrive as hideFooterBanner and
    // showFooterBanner. Returned values are ignored here; a later test reads them.
    const Case cases[] = {
        {"checkGDPR", [] { NativeManager::checkGDPR(); }, kActivity, "checkGDPR", "()V", {}},
        {"hideBanner", [] { NativeManager::hideBanner(); }, kActivity, "hideFooterBanner", "()V", {}},
        {"showBanner", [] { NativeManager::showBanner(); }, kActivity, "showFooterBanner", "()V", {}},
        {"openURL", [] { NativeManager::openURL("https://example.com/a?b=c"); }, kActivity, "openURL",
         "(Ljava/lang/String;)V", {std::string("https://example.com/a?b=c")}},
        {"isReadyVideo", [] { NativeManager::isReadyVideo(); }, kActivity, "isReadyVideo", "()Z", {}},
        {"showVideoReward", [] { NativeManager::showVideoReward(); }, kActivity, "showVideoReward", "()V", {}},
        {"confirmMessage", [] { NativeManager::confirmMessage("動画を見ますか？", "はい", "いいえ"); }, kActivity,
         "confirmMessage", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         {std::string("動画を見ますか？"), std::string("はい"), std::string("いいえ")}},
        {"sendScreen", [] { NativeManager::sendScreen("ステージ3_2"); }, kActivity, "sendScreen",
         "(Ljava/lang/String;)V", {std::string("ステージ3_2")}},
        {"sendRetention", [] { NativeManager::sendRetention("10clear"); }, kActivity, "sendRetention",
         "(Ljava/lang/String;)V", {std::string("10clear")}},
        {"showAdSilicon", [] { NativeManager::showAdSilicon(); }, kActivity, "showAdSilicon", "()V", {}},
        {"getLanguageCode", [] { NativeManager::getLanguageCode(); }, kActivity, "getLanguageCode",
         "()Ljava/lang/String;", {}},
        {"copyToClipBoard", [] { NativeManager::copyToClipBoard("ENAZO"); }, kActivity, "copyToClipBoard",
         "(Ljava/lang/String;)V", {std::string("ENAZO")}},
        {"shareTwitter", [] { NativeManager::shareTwitter("text", "image/icon.png", nullptr); }, kActivity,
         "shareTwitter", "(Ljava/lang/String;Ljava/lang/String;)V",
         {std::string("text"), std::string("image/icon.png")}},
        {"checkNetwork", [] { ReachabilityManager::checkNetwork(); }, "jp/quorvane/enazo/Reachability",
         "checkNetwork", "()V", {}},
    };
    for (const Case& c : cases) {
        // Without this the second row would find two calls in the log and fail the size check.
        host.clearCalls();
        c.call();
        // Stops the test on a mismatch, because front() on an empty log would be undefined.
        ASSERT_EQ(host.calls().size(), 1u) << c.what;
        const ScriptedHost::Call& call = host.calls().front();
        EXPECT_EQ(call.className, c.className) << c.what;
        EXPECT_EQ(call.method, c.method) << c.what;
        EXPECT_EQ(call.signature, c.signature) << c.what;
        EXPECT_EQ(call.args, c.args) << c.what;
    }
}

// The ratios act through needSetupAdg(), whose result is handed to setupRectangle. One positive
// ratio is enough (0 and 3 add the call), and negative ratios count as off, just as zero does.
TEST_F(NativeManagerTest, SetupRectangleAddsAdGenerationOnlyWhenARatioIsPositiveThenSetsUpFive) {
    struct Case {
        int adgRatio, trapAdgRatio;
        // In call order: setupAdgRectangle has to come after setupRectangle, since whole vectors
        // are compared.
        Names expected;
    };
    const Case cases[] = {
        {0, 0, {"setupRectangle"}},
        {1, 0, {"setupRectangle", "setupAdgRectangle"}},
        {0, 3, {"setupRectangle", "setupAdgRectangle"}},
        {-1, -1, {"setupRectangle"}},
    };
    for (const Case& c : cases) {
        RemoteSettings& info = Singleton<RemoteSettings>::getInstance();
        info.adg_ratio = c.adgRatio;
        info.trap_adg_ratio = c.trapAdgRatio;
        host.clearCalls();
        // The count below must be exactly 1 in each row, so the kit starts afresh together with
        // the log.
        FiveAd::reset();
        NativeManager::setupRectangle(5, {info.needSetupAdg(), false});
        Names adCalls;
        for (const ScriptedHost::Call& call : host.calls()) {
            // A language query is no ad call and takes no arguments, so it would fail both the
            // name list and the Args{5} check.
            if (call.method != "getLanguageCode") {
                adCalls.push_back(call.method);
                EXPECT_EQ(call.args, Args{5}) << call.method;
            }
        }
        EXPECT_EQ(adCalls, c.expected) << c.adgRatio << "/" << c.trapAdgRatio;
        // The Five side must come out the same in each row, whatever the ratios are.
        EXPECT_EQ(FiveAd::initializeCount(), 1);
        EXPECT_EQ(FiveAd::lastConfig().formats, std::set<int>{7});
        EXPECT_TRUE(FiveAd::isLoadingEnabled());
    }
}

TEST_F(NativeManagerTest, RectangleCallsTouchOnlyTheBannerAndTheSlot) {
    NativeManager::showRectangle(NativeManager::ResultRectangle, 20);
    EXPECT_EQ(host.names(), Names{"hideFooterBanner"});  // place and offset are not passed on

    host.clearCalls();
    NativeManager::hideRectangle(NativeManager::RetryRectangle);
    EXPECT_EQ(host.names(), (Names{"hideRectangle", "showFooterBanner"}));
    // Unlike showRectangle, hiding does pass the place on: RetryRectangle arrives as the integer
    // 2.
    EXPECT_EQ(host.last("hideRectangle").args, Args{2});

    // The banner comes back even from a host that has no rectangle to hide.
    host.remove("hideRectangle");
    host.clearCalls();
    NativeManager::hideRectangle(NativeManager::TrapRectangle);
    // A removed method leaves no entry in the log, so the banner call stands alone.
    EXPECT_EQ(host.names(), Names{"showFooterBanner"});
}

// Host handler and completion write into one list, which shows their order. No frame is stepped in
// between, so the completion must run before shareTwitter returns.
TEST_F(NativeManagerTest, ShareTwitterCompletesRightAfterTheHostCallAndNotWithoutIt) {
    Names order;
    host.onCall("shareTwitter", [&order] { order.push_back("host"); });
    NativeManager::shareTwitter("text", "icon.png", [&order] { order.push_back("completion"); });
    EXPECT_EQ(order, (Names{"host", "completion"}));

    NativeManager::shareTwitter("text", "icon.png", std::function<void()>());  // no completion: no crash
    // The log was not cleared, so this counts the call above as well. Invoking an empty
    // std::function would throw std::bad_function_call, so it has to be tested before use.
    EXPECT_EQ(host.count("shareTwitter"), 2u);

    host.remove("shareTwitter");
    // Entries from the earlier calls would make the emptiness check below fail.
    order.clear();
    NativeManager::shareTwitter("text", "icon.png", [&order] { order.push_back("completion"); });
    EXPECT_TRUE(order.empty());
}

TEST_F(NativeManagerTest, AnswersComeFromTheHostWithFallbacksForAMissingMethod) {
    host.answer("isReadyVideo", true);
    host.answer("getLanguageCode", std::string("en"));
    EXPECT_TRUE(NativeManager::isReadyVideo());
    EXPECT_EQ(NativeManager::getLanguageCode(), "en");

    // A new answer replaces the one set before. False is also the fallback, so it is the true case
    // above that proves the host's answer is used.
    host.answer("isReadyVideo", false);
    EXPECT_FALSE(NativeManager::isReadyVideo());

    host.remove("isReadyVideo");
    host.remove("getLanguageCode");
    EXPECT_FALSE(NativeManager::isReadyVideo());
    EXPECT_EQ(NativeManager::getLanguageCode(), "");
    // The game then plays in its base language rather than looking in "image_/".
    AppDelegate::installLanguage();
    EXPECT_EQ(Localize::getImagePath("icon.png"), "image/icon.png");
}

// The text "true" is not converted to a boolean, nor true to a text: each reads as it would with
// the method missing, false and "".
TEST_F(NativeManagerTest, AnswersOfTheWrongTypeReadAsTheFallbacks) {
    // A typed host cannot answer another kind; a host outside C++ (a Java class) could, and
    // the channel stands between it and the game. Raw handlers stand for such a host here.
    auto& channel = engine::Director::getInstance().getHostChannel();
    // Registers under the table row's own class, name and signature, so the game's usual lookup
    // reaches it, yet it may return a value of any kind. The value is captured by copy because the
    // handler outlives this call.
    const auto answerWith = [&channel](HostMethods::Id id, engine::HostValue value) {
        const HostMethods::Method& row = HostMethods::method(id);
        channel.registerMethod(row.className, row.name, row.signature, [value](const Args&) { return value; });
    };
    answerWith(HostMethods::Id::isReadyVideo, std::string("true"));
    answerWith(HostMethods::Id::getLanguageCode, true);
    EXPECT_FALSE(NativeManager::isReadyVideo());
    EXPECT_EQ(NativeManager::getLanguageCode(), "");
}

TEST_F(NativeManagerTest, AHostWithoutAnyMethodIsSkippedSilently) {
    // Empties the channel itself, which drops the handlers of the fixture's host in one step.
    engine::Director::getInstance().getHostChannel().clear();
    FiveAd::reset();
    bool completed = false;
    // The calls run in sequence inside one check; the first to throw would end the block and fail
    // it.
    EXPECT_NO_THROW({
        NativeManager::checkGDPR();
        NativeManager::setupRectangle(5, {});
        NativeManager::showRectangle(NativeManager::TrapRectangle, 20);
        NativeManager::hideRectangle(NativeManager::TrapRectangle);
        NativeManager::hideBanner();
        NativeManager::showBanner();
        NativeManager::shareTwitter("t", "i", [&completed] { completed = true; });
        NativeManager::openURL("https://example.com/");
        NativeManager::showVideoReward();
        NativeManager::confirmMessage("m", "y", "n");
        NativeManager::sendScreen("トップ");
        NativeManager::sendRetention("1clear");
        NativeManager::showAdSilicon();
        NativeManager::copyToClipBoard("x");
        ReachabilityManager::checkNetwork();
    });
    EXPECT_FALSE(NativeManager::isReadyVideo());
    EXPECT_EQ(NativeManager::getLanguageCode(), "");
    // The completion follows a host call that took place, and here there was none.
    EXPECT_FALSE(completed);
    EXPECT_TRUE(host.calls().empty());
    // The Five kit is ours, not the host's: it is set up all the same.
    EXPECT_EQ(FiveAd::initializeCount(), 1);
}

}  // namespace
