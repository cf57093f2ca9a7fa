// The host table typed from its signatures: each row's handler and call have the C++ types its
// JNI signature names, the signature reading refuses what the channel cannot carry, and a
// typed host answers through the channel byte for byte under the row's own triple.
#include "host/host_methods.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/director.h"
#include "engine/platform/host_signature.h"
#include "engine/testing/harness.h"

namespace {

using HostMethods::Function;
using HostMethods::Id;

// These are checked at compile time, so a signature edited in the table without its C++ types
// stops the build rather than failing a test. Strings go in as const references and come back by
// value.
static_assert(std::is_same_v<Function<Id::checkGDPR>, void()>);
static_assert(std::is_same_v<Function<Id::setupRectangle>, void(int)>);
static_assert(std::is_same_v<Function<Id::shareTwitter>, void(const std::string&, const std::string&)>);
static_assert(std::is_same_v<Function<Id::confirmMessage>,
                             void(const std::string&, const std::string&, const std::string&)>);
static_assert(std::is_same_v<Function<Id::isReadyVideo>, bool()>);
static_assert(std::is_same_v<Function<Id::getLanguageCode>, std::string()>);
// A call's result is wrapped in an optional, so "no such host method" stays distinct from any real
// answer. A void row has nothing to return and uses std::monostate as its present value. decltype
// evaluates nothing, so no host is needed here.
static_assert(std::is_same_v<decltype(HostMethods::call<Id::openURL>(std::string())), std::optional<std::monostate>>);
static_assert(std::is_same_v<decltype(HostMethods::call<Id::isReadyVideo>()), std::optional<bool>>);
static_assert(std::is_same_v<decltype(HostMethods::call<Id::getLanguageCode>()), std::optional<std::string>>);

TEST(HostSignature, ReadsWhatTheChannelCarriesAndRefusesTheRest) {
    using engine::HostKind;
    // params and result count only when valid is true; in refused rows they are fillers that the
    // loop never reads.
    struct Case {
        const char* text;
        bool valid;
        std::vector<HostKind> params;
        HostKind result;
    };
    // The refused rows each break one rule: "(I" never closes its list, "(V)V" takes void as a
    // parameter, "(Ljava/lang/String)V" lacks the semicolon that ends a class name, and "()VV" has
    // text left after the result.
    const std::vector<Case> cases = {
        {"()V", true, {}, HostKind::Void},
        {"(IFZ)Z", true, {HostKind::Int, HostKind::Float, HostKind::Bool}, HostKind::Bool},
        {"(Ljava/lang/String;I)Ljava/lang/String;", true, {HostKind::String, HostKind::Int}, HostKind::String},
        {"", false, {}, HostKind::Void},
        {"V", false, {}, HostKind::Void},
        {"(I", false, {}, HostKind::Void},
        {"(V)V", false, {}, HostKind::Void},
        {"(J)V", false, {}, HostKind::Void},
        {"(Ljava/lang/Object;)V", false, {}, HostKind::Void},
        {"(Ljava/lang/String)V", false, {}, HostKind::Void},
        {"()VV", false, {}, HostKind::Void},
        {"(IIIIIIIII)V", false, {}, HostKind::Void},  // more than a host call may carry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Malformed text does not stop construction; valid() reports it, and the other readers are
        // checked only after that.
        const engine::HostSignature read(c.text);
        ASSERT_EQ(read.valid(), c.valid);
        if (!c.valid) continue;
        // This has to be an ASSERT: the loop below indexes both lists by the expected size.
        ASSERT_EQ(read.paramCount(), c.params.size());
        for (size_t i = 0; i < c.params.size(); ++i) EXPECT_EQ(read.param(i), c.params[i]);
        EXPECT_EQ(read.result(), c.result);
    }
    // The real table passes through the same reader, so a new row with a type the channel cannot
    // carry fails here by name.
    for (const HostMethods::Method& row : HostMethods::kMethods) {
        EXPECT_TRUE(engine::HostSignature(row.signature).valid()) << row.name;
    }
}

// Every row answered by a host that only records: what the call sent arrives typed.
class RecordingHost : public HostMethods::Handlers {
public:
    // One line for each recorded call, in order, with its converted arguments, so a single
    // comparison checks handler, values and sequence.
    std::vector<std::string> heard;
// For rows without parameters or result whose calls leave no trace. The override keyword makes a
// name that is not such a row fail to compile.
#define ENAZO_TEST_IGNORED_ROW(name) void name() override {}
    ENAZO_TEST_IGNORED_ROW(checkGDPR)
    ENAZO_TEST_IGNORED_ROW(hideFooterBanner)
    ENAZO_TEST_IGNORED_ROW(showFooterBanner)
    ENAZO_TEST_IGNORED_ROW(showVideoReward)
    ENAZO_TEST_IGNORED_ROW(showAdSilicon)
    ENAZO_TEST_IGNORED_ROW(checkNetwork)
#undef ENAZO_TEST_IGNORED_ROW
    void setupRectangle(int count) override { heard.push_back("setupRectangle " + std::to_string(count)); }
    void setupAdgRectangle(int) override {}
    void hideRectangle(int place) override { heard.push_back("hideRectangle " + std::to_string(place)); }
    void shareTwitter(const std::string& text, const std::string& image) override {
        heard.push_back("shareTwitter " + text + " | " + image);
    }
    void openURL(const std::string& url) override { heard.push_back("openURL " + url); }
    // The queries give fixed answers and record nothing, which is why five calls below leave only
    // three lines in heard.
    bool isReadyVideo() override { return true; }
    void confirmMessage(const std::string& message, const std::string& yes, const std::string& no) override {
        heard.push_back("confirmMessage " + message + " | " + yes + " | " + no);
    }
    // Recorded so that a badly typed sendScreen reaching this handler would show up as an extra
    // line.
    void sendScreen(const std::string& name) override { heard.push_back("sendScreen " + name); }
    void sendRetention(const std::string&) override {}
    std::string getLanguageCode() override { return "en"; }
    void copyToClipBoard(const std::string&) override {}
};

TEST(HostMethods, TypedCallsReachTypedHandlersThroughTheRowsOwnTriple) {
    engine::Harness harness;
    RecordingHost host;
    // The handlers lead to a local object, so unregisterAll at the end takes them out before host
    // is destroyed.
    HostMethods::registerAll(host);
    // This tests only that the optional holds a value. The bool query below is compared with a
    // full optional, since an answer of false would also pass a plain truth check.
    EXPECT_TRUE(HostMethods::call<Id::setupRectangle>(5));
    EXPECT_TRUE(HostMethods::call<Id::shareTwitter>("エナゾ 🎉", "image/icon.png"));
    EXPECT_TRUE(HostMethods::call<Id::confirmMessage>("?", "Yes", "No"));
    EXPECT_EQ(HostMethods::call<Id::isReadyVideo>(), std::optional<bool>(true));
    EXPECT_EQ(HostMethods::call<Id::getLanguageCode>(), std::optional<std::string>("en"));
    EXPECT_EQ(host.heard, (std::vector<std::string>{"setupRectangle 5", "shareTwitter エナゾ 🎉 | image/icon.png",
                                                    "confirmMessage ? | Yes | No"}));
    // A reference to the channel's own log, not a copy: calls.back() further down relies on seeing
    // the later openURL entry.
    const auto& calls = engine::Director::getInstance().getHostChannel().calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[1].method, "shareTwitter");
    EXPECT_EQ(calls[1].signature, "(Ljava/lang/String;Ljava/lang/String;)V");
    EXPECT_EQ(calls[1].className, "jp/quorvane/enazo/AppActivity");

    // A host without the method: the call answers nullopt and no handler runs.
    HostMethods::unregister(Id::openURL);
    // The failed call is still logged, with found set to false.
    EXPECT_FALSE(HostMethods::call<Id::openURL>("https://example.com/"));
    EXPECT_FALSE(calls.back().found);
    // Arguments that do not fit a row never reach its handler, even asked directly.
    EXPECT_EQ(host.handle(Id::sendScreen, {engine::HostArg(3)}), engine::HostValue());
    // An empty list is refused like the wrong type above it, and both give the default HostValue.
    EXPECT_EQ(host.handle(Id::sendScreen, {}), engine::HostValue());
    // Still the three lines from before: neither openURL nor the two misfit sendScreen requests
    // added one.
    EXPECT_EQ(host.heard.size(), 3u);
    HostMethods::unregisterAll();
}

}  // namespace
