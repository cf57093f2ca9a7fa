/*
 * Carries a host call from its record, through the checks of its signature and arguments, to
 * whoever answers it, and checks the answer's kind on the way back. The answerer is the
 * process-wide backend when one is bound, otherwise the channel's own handler table. Each call is
 * recorded as not found before anything is checked, and marked found only once a fitting answer
 * has come back. Handlers may re-enter the channel, so the call holds its own copies and finds its
 * record again by number.
 */
#include "engine/platform/host_channel.h"

#include "engine/core/log.h"
#include "engine/platform/host_signature.h"

namespace engine {

namespace {

// The held alternative must be exactly the kind: nothing is converted, so an int given for an F
// parameter is refused.
bool argMatches(const HostArg& arg, HostKind kind) {
    switch (kind) {
        case HostKind::Int: return std::holds_alternative<int>(arg);
        case HostKind::Float: return std::holds_alternative<float>(arg);
        case HostKind::Bool: return std::holds_alternative<bool>(arg);
        case HostKind::String: return std::holds_alternative<std::string>(arg);
        case HostKind::Void: return false;
    }
    return false;
}

// Int and Float fall to the default because HostValue cannot hold them. A signature such as "()I"
// parses as valid and its handler runs, yet the call still ends as nullopt.
bool resultMatches(const HostValue& value, HostKind kind) {
    switch (kind) {
        case HostKind::Void: return std::holds_alternative<std::monostate>(value);
        case HostKind::Bool: return std::holds_alternative<bool>(value);
        case HostKind::String: return std::holds_alternative<std::string>(value);
        default: return false;
    }
}

// Built at first use, so a backend can be bound even while other statics are being initialised.
std::shared_ptr<HostBackend>& backendSlot() {
    static std::shared_ptr<HostBackend> backend;
    return backend;
}

constexpr size_t kLoggedHostTextBytes = 160;

}  // namespace

std::string hostTextForLog(const std::string& text) {
    if (text.size() <= kLoggedHostTextBytes) return text;
    size_t cut = kLoggedHostTextBytes;
    // Back to the first byte of a UTF-8 character (continuation bytes are 10xxxxxx).
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    // If byte 160 is the second byte of a character, cut steps back to 159 and that whole
    // character is left out.
    return text.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
}

void HostChannel::bindBackend(std::shared_ptr<HostBackend> backend) { backendSlot() = std::move(backend); }

std::shared_ptr<HostBackend> HostChannel::boundBackend() { return backendSlot(); }

void HostChannel::registerMethod(const std::string& className, const std::string& method,
                                 const std::string& signature, Handler handler) {
    // An empty handler is stored too: hasMethod then says true, but call treats the method as not
    // found.
    handlers_[{className, method, signature}] = std::move(handler);
}

void HostChannel::unregisterMethod(const std::string& className, const std::string& method,
                                   const std::string& signature) {
    handlers_.erase({className, method, signature});
}

void HostChannel::clear() { handlers_.clear(); }

bool HostChannel::hasMethod(const std::string& className, const std::string& method,
                            const std::string& signature) const {
    return handlers_.count({className, method, signature}) != 0;
}

std::optional<HostValue> HostChannel::call(const std::string& className,
                                           const std::string& method,
                                           const std::string& signature,
                                           const std::vector<HostArg>& args) {
    // Trimming waits for 128 records, then drops the oldest 64 at once, so most calls move
    // nothing. dropped_ rises by the same 64, and the new record is number 64 + 64 = 128.
    if (calls_.size() >= 2 * kKeptCalls) {
        const size_t old = calls_.size() - kKeptCalls;
        calls_.erase(calls_.begin(), calls_.begin() + std::ptrdiff_t(old));
        dropped_ += old;
    }
    // Numbered from the first call ever: a call the handler makes may let this record's
    // earlier neighbours go.
    const size_t number = dropped_ + calls_.size();
    calls_.push_back({className, method, signature, args, false});

    // A copy: the backend or the handler may rebind, register or remove methods (or call
    // again) while it runs.
    const std::shared_ptr<HostBackend> backend = backendSlot();
    Handler handler;
    if (!backend) {
        auto it = handlers_.find({className, method, signature});
        // Calling an empty std::function would throw, so it counts as missing.
        if (it == handlers_.end() || !it->second) {
            logDetail("host method %s.%s%s not found; the call is skipped", className.c_str(), method.c_str(),
                      signature.c_str());
            return std::nullopt;
        }
        handler = it->second;
    }
    const HostSignature parsed(signature);
    if (!parsed.valid()) {
        log("host method %s.%s has an unusable signature %s", className.c_str(), method.c_str(),
            signature.c_str());
        return std::nullopt;
    }
    // The counts are compared first, which keeps param(i) within the parameters actually read.
    bool argsOk = parsed.paramCount() == args.size();
    for (size_t i = 0; argsOk && i < args.size(); ++i) argsOk = argMatches(args[i], parsed.param(i));
    if (!argsOk) {
        log("host method %s.%s%s called with %zu unfitting arguments", className.c_str(),
            method.c_str(), signature.c_str(), args.size());
        return std::nullopt;
    }
    std::optional<HostValue> answer = backend ? backend->call(className, method, signature, args)
                                              : std::optional<HostValue>(handler(args));
    // Only a backend can give nullopt here; a handler's value is always wrapped.
    if (!answer) return std::nullopt;
    const HostValue& value = *answer;
    if (!resultMatches(value, parsed.result())) {
        log("host method %s.%s%s answered with the wrong kind of value", className.c_str(),
            method.c_str(), signature.c_str());
        return std::nullopt;
    }
    // The record may be gone by now: if the handler called clearCalls when this was number 5 of 6
    // records, dropped_ is 6 and nothing is marked.
    if (number >= dropped_ && number - dropped_ < calls_.size()) calls_[number - dropped_].found = true;
    return value;
}

}  // namespace engine
