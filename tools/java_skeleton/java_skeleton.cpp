#include "tools/java_skeleton/java_skeleton.h"

#include "app/splash_scene.h"
#include "engine/backend/application.h"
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
    std::string comment;  // the class's Javadoc, without its delimiters' lines
    std::string members;
};

// Which thread may call what: the same for every host class.
std::string activityComment() {
    return
    " * The app's activity as the game sees it. Threads:\n"
    " * - The game calls every static method below on the game's own thread (SDL's thread on a\n"
    " *   phone; the thread that called HeadlessGame.run in a plain JVM), never on the UI thread.\n"
    " *   A method that needs the UI thread posts its work there (runOnUiThread) and returns at\n"
    " *   once; it must not wait for the UI thread, nor throw (a throw is logged and counts as a\n"
    " *   missing method).\n"
    " * - Every native method may be called from any thread at any time (the UI thread above\n"
    " *   all), also before the game runs and after it ends. Each is handed to the game's thread\n"
    " *   and takes effect at the start of its next frame, in the order the calls were made; it\n"
    " *   never runs game code on the calling thread and never waits. While no game runs it is\n"
    " *   dropped (a detail line says so). useOtherRectangleId answers at once, on the caller's\n"
    " *   thread.\n"
    " * - A request that waits for an answer (checkGDPR, confirmMessage, showVideoReward) that\n"
    " *   is missing or throws is taken as answered statusNone, confirmNegative or adstirFailed;\n"
    " *   checkGDPR unanswered after " + std::to_string(static_cast<int>(SplashScene::kConsentAnswerSeconds)) +
    " s of play is taken as statusNone.\n";
}

const char kReachabilityComment[] =
    " * The app's reachability check. The game calls it on the game's own thread and expects\n"
    " * nothing back; it must return at once and not throw.\n";

// The game's entry for a headless run, and the per-frame hook it calls.
std::string headlessGameMembers() {
    return "    /**\n"
           "     * Native: plays the game headless on the calling thread, which becomes the game's\n"
           "     * thread, until the frame count or the input script ends (--frames N, --script FILE,\n"
           "     * --screenshot FILE, --resources DIR, --writable DIR, --config-host URL,\n"
           "     * --consent-host URL; relative folders are taken from the current directory once).\n"
           "     * Returns 0 when the game ran and ended, " + std::to_string(engine::kBootFailed) +
           " when it could not boot (the writable\n"
           "     * folder cannot be made), " + std::to_string(engine::kBadArguments) +
           " when the arguments were refused, " + std::to_string(engine::kGameAlreadyRunning) +
           " at once when another\n"
           "     * game runs in this process (one game at a time; run after run is fine). Any thread.\n"
           "     */\n"
           "    public static native int run(String[] args);\n\n"
           "    /**\n"
           "     * Called by the game at the start of every frame, on the game's thread, before the\n"
           "     * frame's other work: a hook on the game's thread for a host that wants one. Not\n"
           "     * needed: a host that lacks it is told once in the log and not asked again; a throw\n"
           "     * counts the same. JNI: (I)V\n"
           "     */\n"
           "    public static void onFrame(int frame) {\n"
           "    }\n";
}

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
    activity.comment = activityComment();
    classFor(classes, HostMethods::kReachabilityClass).comment = kReachabilityComment;
    JavaClass& game = classFor(classes, "jp/quorvane/enazo/HeadlessGame");
    game.comment =
        " * The game library's entry for a headless run (tests, tools). On a phone SDL's activity\n"
        " * starts the game instead; this class is then not needed.\n";
    game.members = headlessGameMembers() + "\n";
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
            "// Written by enazo-java-skeleton from the game's host table (host/host_methods.h) and its run\n"
            "// entry; do not edit the names or signatures: the game looks each one up by them. Fill in the\n"
            "// bodies in the app.\n";
        if (!type.package.empty()) text += "package " + type.package + ";\n\n";
        std::string members = type.members;
        if (members.size() >= 2) members.erase(members.size() - 1);  // no blank line before the brace
        text += "/**\n" + type.comment + " */\npublic class " + type.name + " {\n" + members + "}\n";
        sources[jniName + ".java"] = text;
    }
    return sources;
}

}  // namespace java_skeleton
