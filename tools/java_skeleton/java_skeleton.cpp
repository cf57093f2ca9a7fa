#include "tools/java_skeleton/java_skeleton.h"

#include "host/host_methods.h"

namespace java_skeleton {

namespace {

// Reads one JNI type at pos as a Java type; "" when it is not one the table uses.
std::string readType(const std::string& signature, size_t& pos) {
    static const char kString[] = "Ljava/lang/String;";
    if (pos >= signature.size()) return std::string();
    switch (signature[pos++]) {
        case 'I': return "int";
        case 'F': return "float";
        case 'Z': return "boolean";
        case 'V': return "void";
        case 'L':
            if (signature.compare(pos - 1, sizeof kString - 1, kString) != 0) return std::string();
            pos += sizeof kString - 2;
            return "String";
        default: return std::string();
    }
}

// What a generated body returns until the app's engineer writes it.
std::string placeholderBody(const std::string& returnType) {
    if (returnType == "boolean") return "        return false;\n";
    if (returnType == "String") return "        return \"\";\n";
    return std::string();
}

struct JavaClass {
    std::string package, name;
    std::string members;
};

JavaClass& classFor(std::map<std::string, JavaClass>& classes, const std::string& jniName) {
    JavaClass& type = classes[jniName];
    const size_t slash = jniName.rfind('/');
    type.name = jniName.substr(slash == std::string::npos ? 0 : slash + 1);
    type.package = slash == std::string::npos ? std::string() : jniName.substr(0, slash);
    for (char& c : type.package) {
        if (c == '/') c = '.';
    }
    return type;
}

}  // namespace

std::optional<JavaSignature> javaSignature(const std::string& jniSignature) {
    if (jniSignature.empty() || jniSignature[0] != '(') return std::nullopt;
    JavaSignature out;
    size_t pos = 1;
    int index = 0;
    while (pos < jniSignature.size() && jniSignature[pos] != ')') {
        const std::string type = readType(jniSignature, pos);
        if (type.empty() || type == "void") return std::nullopt;
        ++index;
        out.parameters += (index > 1 ? ", " : "") + type + " arg" + std::to_string(index);
    }
    if (pos >= jniSignature.size()) return std::nullopt;
    ++pos;
    out.returnType = readType(jniSignature, pos);
    if (out.returnType.empty() || pos != jniSignature.size()) return std::nullopt;
    return out;
}

std::map<std::string, std::string> skeletonSources(std::string& error) {
    std::map<std::string, JavaClass> classes;
    // The activity comes first even when a table lists no method of it: it holds the callbacks.
    JavaClass& activity = classFor(classes, HostMethods::kActivityClass);
    for (const HostMethods::Callback& callback : HostMethods::kCallbacks) {
        const auto signature = javaSignature(callback.signature);
        if (!signature || !signature->parameters.empty()) {
            error = std::string("native callback ") + callback.name + " has an unusable signature " + callback.signature;
            return {};
        }
        const std::string event = callback.event[0] ? std::string(" Posts \"") + callback.event + "\"." : "";
        activity.members += "    /** Native: " + std::string(callback.comment) + "." + event + " */\n" +
                            "    public static native " + signature->returnType + " " + callback.name + "();\n\n";
    }
    for (const HostMethods::Method& method : HostMethods::kMethods) {
        const auto signature = javaSignature(method.signature);
        if (!signature) {
            error = std::string("host method ") + method.name + " has an unusable signature " + method.signature;
            return {};
        }
        classFor(classes, method.className).members +=
            "    /** " + std::string(method.comment) + ". JNI: " + method.signature + " */\n" +
            "    public static " + signature->returnType + " " + method.name + "(" + signature->parameters + ") {\n" +
            placeholderBody(signature->returnType) + "    }\n\n";
    }
    std::map<std::string, std::string> sources;
    for (const auto& [jniName, type] : classes) {
        std::string text =
            "// Written by enazo-java-skeleton from the game's host table (host/host_methods.h); do not edit\n"
            "// the names or signatures: the game looks each one up by them. Fill in the bodies in the app.\n";
        if (!type.package.empty()) text += "package " + type.package + ";\n\n";
        std::string members = type.members;
        if (members.size() >= 2) members.erase(members.size() - 1);  // no blank line before the brace
        text += "public class " + type.name + " {\n" + members + "}\n";
        sources[jniName + ".java"] = text;
    }
    return sources;
}

}  // namespace java_skeleton
