/*
 * Records host calls and plays back scripted answers. Each registered row's typed handler ends in
 * answerRow, which logs the call, runs the method's hook and returns the stored answer. The
 * setters fill maps keyed by method name, and the queries scan the same call log, so clearing it
 * resets counts but leaves answers and hooks in place.
 */
#include "tests/support/scripted_host.h"

#include "engine/core/director.h"

std::string ScriptedHost::Call::text(size_t i) const {
    // An index past the last argument also gives "", so a test can read from the empty Call that
    // last() returns.
    if (i < args.size() && std::holds_alternative<std::string>(args[i])) {
        return std::get<std::string>(args[i]);
    }
    return std::string();
}

ScriptedHost::ScriptedHost() {
    answers_["isReadyVideo"] = true;
    answers_["getLanguageCode"] = std::string("jp");
    HostMethods::registerAll(*this);
}

ScriptedHost::~ScriptedHost() {
    HostMethods::unregisterAll();
}

void ScriptedHost::remove(const std::string& name) {
    // The scan goes on after a match, so each row sharing the name is unregistered; an unknown
    // name changes nothing.
    for (const HostMethods::Method& method : HostMethods::kMethods) {
        if (method.name == name) {
            HostMethods::unregister(method.id);
        }
    }
}

void ScriptedHost::answer(const std::string& method, bool value) {
    answers_[method] = value;
}

void ScriptedHost::answer(const std::string& method, const std::string& value) {
    answers_[method] = value;
}

void ScriptedHost::onCall(const std::string& method, std::function<void()> fn) {
    // Replaces any earlier hook for the method; an empty fn turns the hook off, since answerRow
    // skips empty functions.
    hooks_[method] = std::move(fn);
}

void ScriptedHost::answerNextFrame(const std::string& method, std::function<void()> fn) {
    onCall(method, [fn = std::move(fn)] { engine::Director::getInstance().runOnEngineThread(fn); });
}

std::vector<ScriptedHost::Call> ScriptedHost::callsOf(const std::string& method) const {
    std::vector<Call> found;
    for (const Call& call : calls_) {
        if (call.method == method) {
            found.push_back(call);
        }
    }
    return found;
}

size_t ScriptedHost::count(const std::string& method) const {
    return callsOf(method).size();
}

ScriptedHost::Call ScriptedHost::last(const std::string& method) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if (it->method == method) {
            return *it;
        }
    }
    return Call();
}

std::vector<std::string> ScriptedHost::names() const {
    std::vector<std::string> result;
    for (const Call& call : calls_) {
        result.push_back(call.method);
    }
    return result;
}

engine::HostValue ScriptedHost::answerRow(HostMethods::Id id, const std::vector<engine::HostArg>& args) {
    const HostMethods::Method& method = HostMethods::method(id);
    // Recorded before the hook runs, so a hook that asks for count() already sees this call
    // included.
    calls_.push_back(Call{method.className, method.name, method.signature, args});
    const auto hook = hooks_.find(method.name);
    if (hook != hooks_.end() && hook->second) {
        // A copy: the hook may replace itself through onCall.
        const std::function<void()> fn = hook->second;
        fn();
    }
    // Looked up after the hook, so an answer() made inside it applies to this very call.
    const auto answer = answers_.find(method.name);
    return answer != answers_.end() ? answer->second : engine::HostValue();
}
