// host_channel.h — calls from the game to the platform host: a static method of a host
// class, named by class, method name and JNI signature (for example "openURL" with
// "(Ljava/lang/String;)V"). A host registers handlers under the same triple; a call whose
// triple has no handler answers "not found" and the caller skips it. The desktop host and
// the tests' scripted host are both in-process handler tables. Depends on the standard library.
#pragma once

#include <functional>
#include <map>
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

    // Calls the method. Returns nullopt ("not found") when no handler has that triple, when
    // the arguments do not match the signature's parameter list, or when the handler answers
    // with a value of another kind than the signature's return type (each logged). Signatures
    // carry I, F, Z and Ljava/lang/String; parameters and return V, Z or Ljava/lang/String;.
    std::optional<HostValue> call(const std::string& className, const std::string& method,
                                  const std::string& signature,
                                  const std::vector<HostArg>& args = {});

    // Every call made, found or not, oldest first (for tests and the desktop log).
    struct CallRecord {
        std::string className, method, signature;
        std::vector<HostArg> args;
        bool found;
    };
    const std::vector<CallRecord>& calls() const { return calls_; }
    // Forgets the recorded calls.
    void clearCalls() { calls_.clear(); }

private:
    std::map<std::tuple<std::string, std::string, std::string>, Handler> handlers_;
    std::vector<CallRecord> calls_;
};

}  // namespace engine
