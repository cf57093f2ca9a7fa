/*
 * Calls static Java methods by class name, method name and JNI signature, and turns the answer
 * into a C++ value. The central call opens a frame of local references, finds the class and
 * method, converts the arguments, invokes by return kind, reports a thrown exception and closes
 * the frame. Helpers may leave an exception pending for it to clear, because few JNI functions may
 * be used while one is. Text crosses as UTF-16 in both directions.
 */
#include "engine/backend/jni/jni_host_backend.h"

#include "engine/core/log.h"
#include "engine/platform/host_signature.h"
#include "engine/widgets/text_layout.h"

namespace engine {

namespace {

// Local references one call makes: the class, the string arguments, the answer, and what
// an exception report needs. The frame frees them all when the call ends, which matters on
// the engine thread: it runs the game for the whole session without returning to Java.
constexpr jint kLocalFrameSize = 16;

// "jp/example/Host" as Class.forName and ClassLoader.loadClass spell it.
std::string dottedName(const std::string& className) {
    std::string dotted = className;
    for (char& c : dotted) {
        if (c == '/') c = '.';
    }
    return dotted;
}

// Fills values from args; false when a string could not be made (exception pending).
bool toJavaValues(JNIEnv* env, const std::vector<HostArg>& args, std::vector<jvalue>& values) {
    for (const HostArg& arg : args) {
        jvalue value{};
        // A jvalue is a union with no type tag, so the arguments must match the signature in order
        // and type: Java would read an int passed for an F as the bits of a float.
        if (const int* i = std::get_if<int>(&arg)) {
            value.i = *i;
        } else if (const float* f = std::get_if<float>(&arg)) {
            value.f = *f;
        } else if (const bool* b = std::get_if<bool>(&arg)) {
            value.z = *b ? JNI_TRUE : JNI_FALSE;
        } else {
            value.l = newJavaString(env, std::get<std::string>(arg));
            if (!value.l) return false;
        }
        values.push_back(value);
    }
    return true;
}

}  // namespace

jstring newJavaString(JNIEnv* env, const std::string& utf8) {
    // NewStringUTF expects Java's modified UTF-8, which differs for characters above U+FFFF, so
    // the text goes through UTF-16: a four-byte emoji becomes two jchars.
    const std::u16string units = utf8ToUtf16(utf8);
    static_assert(sizeof(jchar) == sizeof(char16_t), "jchar is a UTF-16 unit");
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

std::string javaStringToUtf8(JNIEnv* env, jstring text) {
    // A Java method that returns null therefore answers with an empty string, not with nullopt.
    if (!text) return std::string();
    std::u16string units(static_cast<size_t>(env->GetStringLength(text)), u'\0');
    // The region is copied into our own buffer, so there are no characters to release afterwards.
    env->GetStringRegion(text, 0, static_cast<jsize>(units.size()), reinterpret_cast<jchar*>(units.data()));
    return utf16ToUtf8(units);
}

std::string takePendingException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return std::string();
    // The throwable is fetched before the clear, which would otherwise lose it, and the clear
    // comes before the calls below, which are not allowed with an exception pending.
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string text = "an exception";
    jclass type = env->GetObjectClass(thrown);
    jmethodID toString = env->GetMethodID(type, "toString", "()Ljava/lang/String;");
    if (toString) {
        auto described = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        if (!env->ExceptionCheck()) text = javaStringToUtf8(env, described);
        env->DeleteLocalRef(described);
    }
    // toString itself may have thrown: that report is dropped.
    env->ExceptionClear();
    // Freed by hand because this also runs when PushLocalFrame has failed, with no frame of ours
    // to free them.
    env->DeleteLocalRef(type);
    env->DeleteLocalRef(thrown);
    return text;
}

JniHostBackend::JniHostBackend(JavaVM* vm, jobject classLoader) : vm_(vm) {
    JNIEnv* env = nullptr;
    if (classLoader && vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) {
        // A local reference would end with the native call that received it and is not valid on
        // other threads; the global one lasts until the destructor.
        classLoader_ = env->NewGlobalRef(classLoader);
    }
}

JniHostBackend::~JniHostBackend() {
    JNIEnv* env = nullptr;
    if (classLoader_ && vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) == JNI_OK) {
        env->DeleteGlobalRef(classLoader_);
    }
}

jclass JniHostBackend::findClass(JNIEnv* env, const std::string& className) const {
    // On a thread attached from native code, FindClass searches only the system class loader and
    // misses the app's own classes; the stored loader can find those.
    jclass found = env->FindClass(className.c_str());
    if (found || !classLoader_) return found;
    env->ExceptionClear();
    jclass loaderType = env->GetObjectClass(classLoader_);
    jmethodID loadClass = env->GetMethodID(loaderType, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    jstring name = newJavaString(env, dottedName(className));
    if (loadClass && name) {
        found = static_cast<jclass>(env->CallObjectMethod(classLoader_, loadClass, name));
    }
    // An exception from any step above stays pending here; call clears it when it finds no method
    // id.
    return env->ExceptionCheck() ? nullptr : found;
}

std::optional<HostValue> JniHostBackend::call(const std::string& className, const std::string& method,
                                              const std::string& signature, const std::vector<HostArg>& args) {
    JNIEnv* env = nullptr;
    if (vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        log("host method %s.%s%s: this thread is not attached to the Java VM", className.c_str(), method.c_str(),
            signature.c_str());
        return std::nullopt;
    }
    // Each string argument needs a local reference of its own, so three arguments ask for 16 + 3 =
    // 19.
    if (env->PushLocalFrame(kLocalFrameSize + static_cast<jint>(args.size())) != 0) {
        log("host method %s.%s%s: no room for local references (%s)", className.c_str(), method.c_str(),
            signature.c_str(), hostTextForLog(takePendingException(env)).c_str());
        return std::nullopt;
    }
    std::optional<HostValue> answer;
    jclass host = findClass(env, className);
    jmethodID id = host ? env->GetStaticMethodID(host, method.c_str(), signature.c_str()) : nullptr;
    std::vector<jvalue> values;
    if (!id) {
        // NoClassDefFoundError / NoSuchMethodError: the host lacks it, which is no fault.
        env->ExceptionClear();
        log("host method %s.%s%s not found", className.c_str(), method.c_str(), signature.c_str());
    } else if (toJavaValues(env, args, values)) {
        // The channel has read the signature before it asks, so it is one it carries.
        switch (HostSignature(signature).result()) {
            case HostKind::Void:
                env->CallStaticVoidMethodA(host, id, values.data());
                // An empty HostValue marks a void call that went through, as distinct from nullopt
                // for one that failed.
                answer = HostValue{};
                break;
            case HostKind::Bool:
                answer = HostValue{env->CallStaticBooleanMethodA(host, id, values.data()) == JNI_TRUE};
                break;
            case HostKind::String: {
                auto text = static_cast<jstring>(env->CallStaticObjectMethodA(host, id, values.data()));
                // After a throw the returned reference means nothing and the string functions may
                // not be called, so the check comes before the conversion.
                if (!env->ExceptionCheck()) answer = HostValue{javaStringToUtf8(env, text)};
                break;
            }
            default:
                log("host method %s.%s%s: that return type is not carried", className.c_str(), method.c_str(),
                    signature.c_str());
                break;
        }
    }
    // This catches both a throw inside the Java method and a string argument that could not be
    // made. The void and bool cases have already set an answer by now, so it is withdrawn.
    if (env->ExceptionCheck()) {
        log("host method %s.%s%s threw %s", className.c_str(), method.c_str(), signature.c_str(),
            hostTextForLog(takePendingException(env)).c_str());
        answer.reset();
    }
    // The answer is already a C++ copy, so it outlives the references freed here.
    env->PopLocalFrame(nullptr);
    return answer;
}

}  // namespace engine
