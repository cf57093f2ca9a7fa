#include "tests/support/scripted_host.h"

#include "engine/core/director.h"

namespace {

const char* const kActivity = "jp/quorvane/enazo/AppActivity";
const char* const kReachability = "jp/quorvane/enazo/Reachability";

engine::HostChannel& channel() {
    return engine::Director::getInstance().getHostChannel();
}

}  // namespace

std::string ScriptedHost::Call::text(size_t i) const {
    if (i < args.size() && std::holds_alternative<std::string>(args[i])) {
        return std::get<std::string>(args[i]);
    }
    return std::string();
}

const std::vector<ScriptedHost::Method>& ScriptedHost::methods() {
    // Written out from the bridge table on purpose, not shared with the game's code: a typo on
    // either side then shows up as a missing method.
    static const std::vector<Method> table = {
        {kActivity, "checkGDPR", "()V"},
        {kActivity, "setupRectangle", "(I)V"},
        {kActivity, "setupAdgRectangle", "(I)V"},
        {kActivity, "hideFooterBanner", "()V"},
        {kActivity, "showFooterBanner", "()V"},
        {kActivity, "hideRectangle", "(I)V"},
        {kActivity, "shareTwitter", "(Ljava/lang/String;Ljava/lang/String;)V"},
        {kActivity, "openURL", "(Ljava/lang/String;)V"},
        {kActivity, "isReadyVideo", "()Z"},
        {kActivity, "showVideoReward", "()V"},
        {kActivity, "confirmMessage", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"},
        {kActivity, "sendScreen", "(Ljava/lang/String;)V"},
        {kActivity, "sendRetention", "(Ljava/lang/String;)V"},
        {kActivity, "showAdSilicon", "()V"},
        {kActivity, "getLanguageCode", "()Ljava/lang/String;"},
        {kActivity, "copyToClipBoard", "(Ljava/lang/String;)V"},
        {kReachability, "checkNetwork", "()V"},
    };
    return table;
}

ScriptedHost::ScriptedHost() {
    answers_["isReadyVideo"] = true;
    answers_["getLanguageCode"] = std::string("jp");
    for (const Method& method : methods()) {
        channel().registerMethod(method.className, method.name, method.signature,
                                 [this, method](const std::vector<engine::HostArg>& args) {
                                     return handle(method, args);
                                 });
    }
}

ScriptedHost::~ScriptedHost() {
    for (const Method& method : methods()) {
        channel().unregisterMethod(method.className, method.name, method.signature);
    }
}

void ScriptedHost::remove(const std::string& name) {
    for (const Method& method : methods()) {
        if (method.name == name) {
            channel().unregisterMethod(method.className, method.name, method.signature);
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
    hooks_[method] = std::move(fn);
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

engine::HostValue ScriptedHost::handle(const Method& method, const std::vector<engine::HostArg>& args) {
    calls_.push_back(Call{method.className, method.name, method.signature, args});
    const auto hook = hooks_.find(method.name);
    if (hook != hooks_.end() && hook->second) {
        // A copy: the hook may replace itself through onCall.
        const std::function<void()> fn = hook->second;
        fn();
    }
    const auto answer = answers_.find(method.name);
    return answer != answers_.end() ? answer->second : engine::HostValue();
}
