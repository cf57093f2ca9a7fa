// scripted_host.h — a stand-in platform host for tests. Depends on the engine's host channel
// (through the Director) only; usable from any test program.
//
// It registers every host method the game calls, under the class, name and JNI signature the
// bridge uses, so a game call with a mistyped name or signature finds no method and shows up
// as missing. It records each call it receives and answers as the test says.
//
//   engine::Harness harness;      // first: the harness resets the Director and its channel
//   ScriptedHost host;            // then the host registers itself on the fresh channel
//   host.answer("isReadyVideo", false);
//   host.remove("getLanguageCode");                 // a host without that method
//   host.onCall("checkGDPR", [] { NativeCallbacks::statusNone(); });
//   ... play ...
//   EXPECT_EQ(host.count("hideFooterBanner"), 1u);
//   EXPECT_EQ(host.last("openURL").text(0), "https://example.com/");
//
// Defaults: every method exists; "isReadyVideo" answers true, "getLanguageCode" answers "jp"
// (a Japanese phone with a video ready); the rest return nothing. Native callbacks are made by
// calling the functions of host/native_callbacks.h directly.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/host_channel.h"

class ScriptedHost {
public:
    // One host method as the bridge names it.
    struct Method {
        std::string className;
        std::string name;
        std::string signature;
    };

    // One call the host received.
    struct Call {
        std::string className;
        std::string method;
        std::string signature;
        std::vector<engine::HostArg> args;

        // Argument i as a string ("" when it is not one).
        std::string text(size_t i) const;
    };

    // Every method of the activity and of the reachability class.
    static const std::vector<Method>& methods();

    // Registers all methods on the Director's current host channel.
    ScriptedHost();
    // Unregisters them (the channel may already have been reset).
    ~ScriptedHost();
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    // Removes a method by name: the game then finds the host without it.
    void remove(const std::string& method);
    // Sets what a "()Z" or a string method answers.
    void answer(const std::string& method, bool value);
    void answer(const std::string& method, const std::string& value);
    // Runs fn inside each later call of method, after it was recorded (e.g. to answer
    // checkGDPR with a native callback).
    void onCall(const std::string& method, std::function<void()> fn);

    // Calls received, oldest first; and those of one method.
    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> callsOf(const std::string& method) const;
    size_t count(const std::string& method) const;
    // The latest call of method (an empty call when there was none).
    Call last(const std::string& method) const;
    // Method names of the calls received, oldest first (to check an order).
    std::vector<std::string> names() const;
    void clearCalls() { calls_.clear(); }

private:
    engine::HostValue handle(const Method& method, const std::vector<engine::HostArg>& args);

    std::vector<Call> calls_;
    std::map<std::string, engine::HostValue> answers_;
    std::map<std::string, std::function<void()>> hooks_;
};
