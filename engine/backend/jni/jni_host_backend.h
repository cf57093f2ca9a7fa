// jni_host_backend.h — the host channel's backend inside a Java VM. Each call finds the host
// class and its static method by name and JNI signature at the call (nothing is kept between
// calls), passes ints, floats, booleans and strings, and brings the answer back. A class or
// method the host lacks answers "not found"; a method that throws is logged and answers "not
// found" too. No Java exception is left pending after a call. Depends on host_channel.h,
// text_layout.h (UTF-16) and jni.h.
//
// Strings cross as UTF-16 (NewString / GetStringRegion), never through the JNI "UTF"
// functions: those speak modified UTF-8, which spells characters outside the BMP (emoji) as
// two three-byte surrogates and NUL as two bytes.
#pragma once

#include <jni.h>

#include <string>

#include "engine/platform/host_channel.h"

namespace engine {

class JniHostBackend : public HostBackend {
public:
    // vm: the VM the library runs in. classLoader (may be null): the loader that knows the
    // host's classes, asked when FindClass does not find one, as happens on a thread the VM
    // did not start (its FindClass sees only the system classes). A global reference is kept.
    JniHostBackend(JavaVM* vm, jobject classLoader);
    ~JniHostBackend() override;
    JniHostBackend(const JniHostBackend&) = delete;
    JniHostBackend& operator=(const JniHostBackend&) = delete;

    // Calls the static method on the calling thread, which must be attached to the VM (the
    // engine thread is); from a thread that is not, the call answers "not found" (logged).
    std::optional<HostValue> call(const std::string& className, const std::string& method,
                                  const std::string& signature, const std::vector<HostArg>& args) override;

private:
    jclass findClass(JNIEnv* env, const std::string& className) const;

    JavaVM* vm_;
    jobject classLoader_ = nullptr;
};

// A new local Java string of UTF-8 text (nullptr, with an OutOfMemoryError pending, on failure).
jstring newJavaString(JNIEnv* env, const std::string& utf8);
// UTF-8 of a Java string ("" for null).
std::string javaStringToUtf8(JNIEnv* env, jstring text);
// When an exception is pending: clears it and returns its toString() ("" when none is).
std::string takePendingException(JNIEnv* env);

}  // namespace engine
