// host_channel.h — calls from the game to the platform host: a static method of a host
// class, named by class, method name and JNI signature (for example "openURL" with
// "(Ljava/lang/String;)V"). A host registers handlers under the same triple; a call whose
// triple has no handler answers "not found" and the caller skips it. The desktop host and
// the tests' scripted host are in-process handler tables; inside a Java VM a bound backend
// (backend/jni/jni_host_backend.h) answers instead. Depends on the standard library.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace engine {

// One argument of a host call: a Java int, float, boolean or string.
using HostArg = std::variant<int, float, bool, std::string>;
// A host method's answer: nothing (void), a boolean or a string.
using HostValue = std::variant<std::monostate, bool, std::string>;

// Answers host calls from outside the process's handler tables (a Java VM's classes). The
// channel has checked the arguments against the signature before it asks.
class HostBackend {
public:
    virtual ~HostBackend() = default;
    // The method's answer, or nullopt when the host lacks it or it failed (the backend logs why).
    virtual std::optional<HostValue> call(const std::string& className, const std::string& method,
                                          const std::string& signature,
                                          const std::vector<HostArg>& args) = 0;
};

// A text that came from the host (an answer, an exception's message, an argument), fit for
// one log line: cut at a character boundary after 160 bytes, with its full length said.
std::string hostTextForLog(const std::string& text);

class HostChannel {
public:
    using Handler = std::function<HostValue(const std::vector<HostArg>&)>;

    // Registers (or replaces) the handler of a class's static method.
    void registerMethod(const std::string& className, const std::string& method,
                        const std::string& signature, Handler handler);
    // Removes one handler; calls to it answer "not found" from then on.
    void unregisterMethod(const std::string& className, const std::string& method,
                          const std::string& signature);
    // Removes every handler (the recorded calls stay).
    void clear();
    // True when a handler is registered under exactly that triple.
    bool hasMethod(const std::string& className, const std::string& method,
                   const std::string& signature) const;

    // Binds the backend every channel of the process answers through from then on (nullptr
    // unbinds). While one is bound the handler tables are not consulted. The binding outlives
    // Director::reset, which makes a fresh channel: it belongs to the process, not to a run.
    static void bindBackend(std::shared_ptr<HostBackend> backend);
    static std::shared_ptr<HostBackend> boundBackend();

    // Calls the method. Returns nullopt ("not found") when no handler has that triple, when
    // the arguments do not match the signature's parameter list, or when the handler answers
    // with a value of another kind than the signature's return type (each logged). Signatures
    // carry I, F, Z and Ljava/lang/String; parameters and return V, Z or Ljava/lang/String;.
    std::optional<HostValue> call(const std::string& className, const std::string& method,
                                  const std::string& signature,
                                  const std::vector<HostArg>& args = {});

    // The calls made, found or not, oldest first (for tests and the desktop log): the latest
    // kKeptCalls at least; older ones are let go so that a long session does not keep them all.
    // A game screen makes a handful of calls, so this covers what a test's flow just did while a
    // session that goes on for hours holds no more than twice this many.
    static constexpr size_t kKeptCalls = 64;
    struct CallRecord {
        std::string className, method, signature;
        std::vector<HostArg> args;
        bool found;
    };
    const std::vector<CallRecord>& calls() const { return calls_; }
    // Forgets the recorded calls.
    void clearCalls() {
        dropped_ += calls_.size();
        calls_.clear();
    }

private:
    std::map<std::tuple<std::string, std::string, std::string>, Handler> handlers_;
    std::vector<CallRecord> calls_;
    size_t dropped_ = 0;  // calls recorded and let go: calls_[i] is call number dropped_ + i
};

}  // namespace engine
