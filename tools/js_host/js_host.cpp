#include "tools/js_host/js_host.h"

#include "host/host_methods.h"
#include "tools/java_skeleton/java_skeleton.h"

namespace js_host {

namespace {

// "int arg1, String arg2" -> "arg1, arg2".
std::string parameterNames(const std::string& javaParameters) {
    std::string names;
    size_t start = 0;
    while (start < javaParameters.size()) {
        size_t end = javaParameters.find(',', start);
        if (end == std::string::npos) end = javaParameters.size();
        const std::string one = javaParameters.substr(start, end - start);
        names += (names.empty() ? "" : ", ") + one.substr(one.rfind(' ') + 1);
        start = end + 1;
    }
    return names;
}

// A JavaScript string literal of text that holds no quote, backslash or line break (the table's
// names, signatures and comments).
std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

std::string hostScript(std::string& error) {
    std::string methods, rows, callbacks;
    for (const HostMethods::Method& method : HostMethods::kMethods) {
        const auto signature = java_skeleton::javaSignature(method.signature);
        if (!signature) {
            error = std::string("host method ") + method.name + " has an unusable signature " + method.signature;
            return std::string();
        }
        const std::string params = parameterNames(signature->parameters);
        methods += "  /** " + std::string(method.comment) + ". " + method.className + "." + method.name + " " +
                   method.signature + " */\n  " + method.name + "(" + params + ") { return this.lacks(" +
                   quoted(method.name) + "); }\n\n";
        rows += "  " + std::string(method.name) + ": { className: " + quoted(method.className) +
                ", signature: " + quoted(method.signature) + ", returns: " + quoted(signature->returnType) + " },\n";
    }
    for (const HostMethods::Callback& callback : HostMethods::kCallbacks) {
        const auto signature = java_skeleton::javaSignature(callback.signature);
        if (!signature || !signature->parameters.empty()) {
            error = std::string("native callback ") + callback.name + " has an unusable signature " + callback.signature;
            return std::string();
        }
        const bool query = signature->returnType == "boolean";
        const std::string event = callback.event[0] ? std::string(" Posts \"") + callback.event + "\"." : "";
        callbacks += "    /** " + std::string(callback.comment) + "." + event +
                     (query ? " Answers at once." : "") + " */\n    " + callback.name + "() { return call(" +
                     quoted(callback.name) + ") === 1; },\n";
    }
    return "// Written by enazo-js-host from the game's host table (host/host_methods.h); do not edit.\n"
           "// The game calls the host by these names and signatures: extend EnazoHostBase in the page\n"
           "// and write the bodies there (web/page/page_host.js).\n"
           "'use strict';\n\n"
           "class EnazoHostBase {\n" +
           methods +
           "  /** What a method the page has not written answers: the game skips it, as it does on a\n"
           "   *  phone whose host lacks the method. */\n"
           "  lacks(name) {\n"
           "    console.warn('host method ' + name + ' is not written in this page; the game skips it');\n"
           "    return EnazoHostBase.LACKING;\n"
           "  }\n\n"
           "  /** The game's way in: the method `name` with the JNI `signature` the game gave and its\n"
           "   *  arguments. Returns undefined when this host lacks it, null for a void method, else\n"
           "   *  its answer (a boolean or a string, as the signature says). */\n"
           "  call(name, signature, args) {\n"
           "    const row = EnazoHostBase.methods[name];\n"
           "    if (!row || row.signature !== signature || typeof this[name] !== 'function') return undefined;\n"
           "    const answer = this[name](...args);\n"
           "    if (answer === EnazoHostBase.LACKING) return undefined;\n"
           "    if (row.returns === 'void') return null;\n"
           "    return row.returns === 'boolean' ? Boolean(answer) : String(answer == null ? '' : answer);\n"
           "  }\n"
           "}\n\n"
           "EnazoHostBase.LACKING = Symbol('lacking');\n\n"
           "/** Every host method: its host class, JNI signature and the Java type it returns. */\n"
           "EnazoHostBase.methods = Object.freeze({\n" +
           rows +
           "});\n\n"
           "/** The game's native callbacks for a started module: each may be called at any time and is\n"
           " *  handed to the game's thread, where it runs at the start of the next frame. Each returns\n"
           " *  true when the game took it (a query: its answer). */\n"
           "function enazoNativeCallbacks(module) {\n"
           "  const call = (name) => module.ccall('enazo_native_callback', 'number', ['string'], [name]);\n"
           "  return {\n" +
           callbacks +
           "  };\n"
           "}\n";
}

}  // namespace js_host
