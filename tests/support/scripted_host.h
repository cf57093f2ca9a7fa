// scripted_host.h — a stand-in platform host for tests. Depends on the host table
// (host/host_methods.h) and the engine's host channel; usable from any test program.
//
// It registers every row of the host table and records each call it receives and answers as
// the test says. The tests of NativeManager spell out the class, name and signature each call
// must reach, so a wrong row in the table shows up there.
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
// (a Japanese phone with a video ready); the rest return nothing. An answer of another kind
// than the row's reads as the row's empty value (false, ""). Native callbacks are made by
// calling the functions of host/native_callbacks.h directly.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/platform/host_channel.h"
#include "host/host_methods.h"

namespace scripted_host {

// Where every row's typed handler hands its call: the row and its arguments as the channel
// carries them.
class AnyRow : public virtual HostMethods::Handlers {
protected:
    virtual engine::HostValue answerRow(HostMethods::Id id, const std::vector<engine::HostArg>& args) = 0;

    // The answer as the row's result type.
    template <class R>
    static R as(const engine::HostValue& answer) {
        if constexpr (!std::is_void_v<R>) {
            const R* typed = std::get_if<R>(&answer);
            return typed ? *typed : R();
        }
    }
};

// One row's typed handler, generated from its signature.
#define ENAZO_SCRIPTED_HOST_ROW(name, hostClass, signature, comment)                                             \
    template <class F = HostMethods::Function<HostMethods::Id::name>>                                            \
    struct name##Row;                                                                                             \
    template <class R, class... P>                                                                                \
    struct name##Row<R(P...)> : virtual AnyRow {                                                                  \
        R name(P... args) override {                                                                              \
            return as<R>(answerRow(HostMethods::Id::name,                                                         \
                                   {engine::HostArg(std::in_place_type<std::decay_t<P>>, args)...}));             \
        }                                                                                                         \
    };
ENAZO_HOST_METHODS(ENAZO_SCRIPTED_HOST_ROW)
#undef ENAZO_SCRIPTED_HOST_ROW

}  // namespace scripted_host

#define ENAZO_SCRIPTED_HOST_BASE(name, hostClass, signature, comment) private scripted_host::name##Row<>,
class ScriptedHost : ENAZO_HOST_METHODS(ENAZO_SCRIPTED_HOST_BASE) private virtual scripted_host::AnyRow {
#undef ENAZO_SCRIPTED_HOST_BASE
public:
    // One call the host received.
    struct Call {
        std::string className;
        std::string method;
        std::string signature;
        std::vector<engine::HostArg> args;

        // Argument i as a string ("" when it is not one).
        std::string text(size_t i) const;
    };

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
    // Runs fn at the start of the frame after each later call of method, as a phone's host
    // answers (e.g. confirmMessage with NativeCallbacks::confirmPositive); replaces onCall's fn.
    void answerNextFrame(const std::string& method, std::function<void()> fn);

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
    // Every row is answered alike: recorded, its hook run, its answer returned.
    engine::HostValue answerRow(HostMethods::Id id, const std::vector<engine::HostArg>& args) override;

    std::vector<Call> calls_;
    std::map<std::string, engine::HostValue> answers_;
    std::map<std::string, std::function<void()>> hooks_;
};
