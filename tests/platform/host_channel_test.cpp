#include "engine/platform/host_channel.h"

#include <gtest/gtest.h>

namespace {

using engine::HostArg;
using engine::HostChannel;
using engine::HostValue;

constexpr const char* kActivity = "org/example/game/AppActivity";

TEST(HostChannelTest, AMissingMethodOrAMistypedSignatureIsNotFound) {
    HostChannel channel;
    int ran = 0;
    channel.registerMethod(kActivity, "openURL", "(Ljava/lang/String;)V",
                           [&](const std::vector<HostArg>&) { ++ran; return HostValue{}; });

    // Each miss breaks one part of the key: the method, then the signature (the ";" that ends the
    // class name is gone), then the class.
    EXPECT_FALSE(channel.call(kActivity, "isReadyVideo", "()Z").has_value());
    EXPECT_FALSE(channel.call(kActivity, "openURL", "(Ljava/lang/String)V", {std::string("u")}));
    EXPECT_FALSE(channel.call("org/example/Other", "openURL", "(Ljava/lang/String;)V",
                              {std::string("u")}));
    EXPECT_EQ(ran, 0);

    const auto answer = channel.call(kActivity, "openURL", "(Ljava/lang/String;)V",
                                     {std::string("https://example.com/")});
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*answer));
    EXPECT_EQ(ran, 1);

    channel.unregisterMethod(kActivity, "openURL", "(Ljava/lang/String;)V");
    EXPECT_FALSE(channel.hasMethod(kActivity, "openURL", "(Ljava/lang/String;)V"));
    EXPECT_FALSE(channel.call(kActivity, "openURL", "(Ljava/lang/String;)V", {std::string("u")}));

    // Every call is recorded, found or not, with its arguments.
    const auto& calls = channel.calls();
    // Three misses, the answered call and the one after unregistering make five; hasMethod() adds
    // no entry.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].method, "isReadyVideo");
    EXPECT_FALSE(calls[0].found);
    EXPECT_TRUE(calls[3].found);
    EXPECT_EQ(std::get<std::string>(calls[3].args.at(0)), "https://example.com/");
    EXPECT_FALSE(calls[4].found);
    channel.clearCalls();
    EXPECT_TRUE(channel.calls().empty());
}

TEST(HostChannelTest, ArgumentsMustFitTheSignature) {
    // Types must match exactly: an int is not widened for F, nor a bool taken for I. Strings are
    // written as std::string because a bare literal can turn into a bool inside a variant.
    const struct {
        const char* signature;
        std::vector<HostArg> args;
        bool fits;
    } cases[] = {
        {"()V", {}, true},
        {"()V", {1}, false},
        {"(I)V", {5}, true},
        {"(I)V", {}, false},
        {"(I)V", {5, 6}, false},
        {"(I)V", {5.0f}, false},
        {"(I)V", {true}, false},
        {"(F)V", {0.5f}, true},
        {"(F)V", {1}, false},
        {"(Z)V", {false}, true},
        {"(Ljava/lang/String;)V", {std::string("s")}, true},
        {"(Ljava/lang/String;)V", {1}, false},
        {"(ILjava/lang/String;Z)V", {1, std::string("s"), true}, true},
        {"(ILjava/lang/String;Z)V", {std::string("s"), 1, true}, false},
        {"(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
         {std::string("m"), std::string("yes"), std::string("no")}, true},
        // Signatures the channel cannot carry never match.
        {"(J)V", {1}, false},
        {"(Ljava/lang/Object;)V", {std::string("s")}, false},
        {"(I", {1}, false},
        {"I)V", {1}, false},
        {"(I)VV", {1}, false},
        {"(V)V", {}, false},
        {"", {}, false},
    };
    for (const auto& c : cases) {
        HostChannel channel;
        bool ran = false;
        // Registered under the same signature it is called with, malformed or not, so a refusal
        // cannot come from a key that differs.
        channel.registerMethod(kActivity, "m", c.signature, [&](const std::vector<HostArg>&) {
            ran = true;
            return HostValue{};
        });
        EXPECT_EQ(channel.call(kActivity, "m", c.signature, c.args).has_value(), c.fits)
            << c.signature << " with " << c.args.size() << " arguments";
        EXPECT_EQ(ran, c.fits) << c.signature;
        EXPECT_EQ(channel.calls().at(0).found, c.fits) << c.signature;
    }
}

TEST(HostChannelTest, TheAnswerMustBeOfTheReturnType) {
    // Monostate fits only V: a method declared to return a value may not answer with nothing, and
    // one declared V may not answer with a value.
    const struct {
        const char* signature;
        HostValue answer;
        bool accepted;
    } cases[] = {
        {"()V", HostValue{}, true},
        {"()V", HostValue{true}, false},
        {"()Z", HostValue{true}, true},
        {"()Z", HostValue{}, false},
        {"()Z", HostValue{std::string("true")}, false},
        {"()Ljava/lang/String;", HostValue{std::string("en")}, true},
        {"()Ljava/lang/String;", HostValue{false}, false},
        {"()I", HostValue{}, false},
    };
    for (const auto& c : cases) {
        HostChannel channel;
        channel.registerMethod(kActivity, "m", c.signature,
                               [&](const std::vector<HostArg>&) { return c.answer; });
        const auto answer = channel.call(kActivity, "m", c.signature);
        EXPECT_EQ(answer.has_value(), c.accepted) << c.signature;
        if (answer) {
            EXPECT_EQ(*answer, c.answer) << c.signature;
        }
    }
}

TEST(HostChannelTest, AHandlerMayChangeTheTableOrCallAgainWhileItRuns) {
    HostChannel channel;
    channel.registerMethod(kActivity, "once", "()Z", [&](const std::vector<HostArg>&) {
        // This removes the handler that is running. call() must keep the closure alive until it
        // returns, or the captured channel reference would be read from freed memory on the next
        // line.
        channel.unregisterMethod(kActivity, "once", "()Z");
        channel.call(kActivity, "inner", "()V");
        return HostValue{true};
    });
    const auto first = channel.call(kActivity, "once", "()Z");
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(std::get<bool>(*first));
    EXPECT_FALSE(channel.call(kActivity, "once", "()Z").has_value());

    const auto& calls = channel.calls();
    // The outer call is logged before its handler runs, so "inner" comes second, and the outer
    // entry must stay correct although the log grew meanwhile.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, "once");
    EXPECT_TRUE(calls[0].found);
    EXPECT_EQ(calls[1].method, "inner");
    EXPECT_FALSE(calls[1].found);
    EXPECT_FALSE(calls[2].found);
}

// A backend that answers "m" as told and records what reached it.
struct FakeBackend : engine::HostBackend {
    std::optional<HostValue> answer;
    std::vector<std::string> reached;
    std::optional<HostValue> call(const std::string&, const std::string& method, const std::string& signature,
                                  const std::vector<HostArg>&) override {
        reached.push_back(method + signature);
        return answer;
    }
};

TEST(HostChannelTest, ABoundBackendAnswersEveryChannelInPlaceOfTheHandlers) {
    auto backend = std::make_shared<FakeBackend>();
    // Bound before the channel exists, yet it serves it: the binding belongs to the class, not to
    // one channel.
    HostChannel::bindBackend(backend);
    HostChannel channel;
    int handlerRan = 0;
    channel.registerMethod(kActivity, "m", "()Z", [&](const std::vector<HostArg>&) { ++handlerRan; return HostValue{false}; });

    backend->answer = HostValue{true};
    EXPECT_EQ(channel.call(kActivity, "m", "()Z"), std::optional<HostValue>(true));
    // Unfitting arguments never reach the backend; an answer of the wrong kind is refused.
    EXPECT_FALSE(channel.call(kActivity, "m", "(I)V", {std::string("x")}));
    backend->answer = HostValue{std::string("yes")};
    EXPECT_FALSE(channel.call(kActivity, "m", "()Z"));
    // The backend's "not found" is the caller's.
    backend->answer.reset();
    EXPECT_FALSE(channel.call(kActivity, "m", "()V"));
    EXPECT_EQ(handlerRan, 0);
    // Four calls were made but three arrived: the one with the unfitting argument is missing, and
    // the second "m()Z" is the one whose string answer was refused.
    EXPECT_EQ(backend->reached, (std::vector<std::string>{"m()Z", "m()Z", "m()V"}));
    ASSERT_EQ(channel.calls().size(), 4u);
    EXPECT_TRUE(channel.calls()[0].found);
    EXPECT_FALSE(channel.calls()[3].found);

    // Unbinding brings back the channel's own handler, registered all along, and keeps this
    // backend from answering in later tests.
    HostChannel::bindBackend(nullptr);
    EXPECT_EQ(channel.call(kActivity, "m", "()Z"), std::optional<HostValue>(false));
    EXPECT_EQ(handlerRan, 1);
}

// A host's text goes into the log whole while it is short; a long one is cut at a character,
// never inside one, and says how long it was.
TEST(HostChannelTest, AHostTextIsCutForTheLog) {
    EXPECT_EQ(engine::hostTextForLog("jp"), "jp");
    const std::string megabyte(1 << 20, 'x');
    const std::string cut = engine::hostTextForLog(megabyte);
    EXPECT_LT(cut.size(), 200u);
    EXPECT_NE(cut.find("(1048576 bytes)"), std::string::npos);
    std::string japanese;
    for (int i = 0; i < 100; ++i) japanese += "な";  // three bytes each: 160 is inside the 54th
    const std::string kept = engine::hostTextForLog(japanese);
    EXPECT_EQ(kept.substr(0, kept.find("...")), japanese.substr(0, 159));
}

}  // namespace
