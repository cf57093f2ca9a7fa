// java_skeleton.h — the Java source of the host classes as the game's host table declares
// them: per class, every static method with its JNI signature spelt in Java, and on the
// activity every native callback; and the game's HeadlessGame entry. Depends on the host table
// (host/host_methods.h) and the run's exit codes (engine/backend/application.h).
#pragma once

#include <map>
#include <optional>
#include <string>

namespace java_skeleton {

// The Java type of each parameter and the return type of a JNI signature such as
// "(ILjava/lang/String;)Z"; nullopt for a type the host table does not use (only I, F, Z,
// V and java.lang.String are).
struct JavaSignature {
    std::string returnType;
    std::string parameters;  // "int arg1, String arg2"
};
std::optional<JavaSignature> javaSignature(const std::string& jniSignature);

// Source file path under the output folder ("jp/quorvane/enazo/AppActivity.java") -> its
// text, one per host class of the table, and HeadlessGame (the library's run entry and the
// per-frame hook). Each class says which thread may call what. The error names the row when a
// signature is unusable.
std::map<std::string, std::string> skeletonSources(std::string& error);

}  // namespace java_skeleton
