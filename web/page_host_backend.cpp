#include "web/page_host_backend.h"

#include <emscripten.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <memory>

#include "engine/backend/input_script.h"
#include "engine/core/host_handover.h"
#include "engine/core/log.h"
#include "host/host_methods.h"
#include "host/native_callbacks.h"

namespace {

// Hands the call to the page and returns its answer as the signature's return type asks:
// "V" nothing, "Z" "0" or "1", a string as it is. Returns null (nothing allocated) when the page
// lacks the method or it threw; otherwise a malloc'd string the caller frees.
// clang-format off
EM_JS(char*, enazo_page_call, (const char* method, const char* signature, const char* args), {
    const host = Module["enazoHost"];
    const name = UTF8ToString(method);
    if (!host || typeof host["call"] !== "function") return 0;
    let answer;
    try {
        answer = host["call"](name, UTF8ToString(signature), JSON.parse(UTF8ToString(args)));
    } catch (error) {
        console.error("host method " + name + " failed:", error);
        return 0;
    }
    if (answer === undefined) return 0;  // the page's host lacks the method
    const kind = UTF8ToString(signature).slice(-1);
    const text = kind === "Z" ? (answer ? "1" : "0") : kind === ";" ? String(answer) : "";
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});

EM_JS(char*, enazo_page_setting, (const char* name), {
    const settings = Module["enazoSettings"] || {};
    const value = settings[UTF8ToString(name)];
    const text = value === undefined || value === null ? "" : String(value);
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

// A callback that posts an event is handed to the engine thread by its entry; a query answers now.
int handOver(void (*entry)()) {
    entry();
    return 1;
}

int handOver(bool (*query)()) { return query() ? 1 : 0; }

}  // namespace

namespace web {

std::string argumentsJson(const std::vector<engine::HostArg>& args) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> json(text);
    json.StartArray();
    for (const engine::HostArg& arg : args) {
        if (const int* number = std::get_if<int>(&arg)) json.Int(*number);
        else if (const float* real = std::get_if<float>(&arg)) json.Double(double(*real));
        else if (const bool* flag = std::get_if<bool>(&arg)) json.Bool(*flag);
        else {
            const std::string& string = std::get<std::string>(arg);
            json.String(string.data(), rapidjson::SizeType(string.size()));
        }
    }
    json.EndArray();
    return text.GetString();
}

std::optional<engine::HostValue> PageHostBackend::call(const std::string&, const std::string& method,
                                                       const std::string& signature,
                                                       const std::vector<engine::HostArg>& args) {
    std::unique_ptr<char, decltype(&std::free)> answer(
        enazo_page_call(method.c_str(), signature.c_str(), argumentsJson(args).c_str()), &std::free);
    if (!answer) return std::nullopt;
    switch (signature.empty() ? 'V' : signature.back()) {
        case 'Z': return engine::HostValue(answer.get()[0] == '1');
        case ';': return engine::HostValue(std::string(answer.get()));
        default: return engine::HostValue();
    }
}

std::string pageSetting(const std::string& name) {
    std::unique_ptr<char, decltype(&std::free)> value(enazo_page_setting(name.c_str()), &std::free);
    return value ? std::string(value.get()) : std::string();
}

}  // namespace web

// --- what the page calls ------------------------------------------------------------------
extern "C" {

// A native callback by name: those that post an event are handed to the engine thread and
// return 1; a query (useOtherRectangleId) answers at once, 0 or 1; an unknown name returns -1.
EMSCRIPTEN_KEEPALIVE int enazo_native_callback(const char* name) {
    const std::string wanted = name ? name : "";
#define ENAZO_WEB_CALLBACK(callback, returnType, signature, event, comment) \
    if (wanted == #callback) return handOver(&NativeCallbackEntries::callback);
    ENAZO_NATIVE_CALLBACKS(ENAZO_WEB_CALLBACK)
#undef ENAZO_WEB_CALLBACK
    engine::log("the page called an unknown native callback %s", wanted.c_str());
    return -1;
}

// The phone's back key (the browser's back, Escape handled by the window already).
EMSCRIPTEN_KEEPALIVE void enazo_back() {
    engine::HostHandover::post("back", engine::deliverBack);
}

}  // extern "C"
