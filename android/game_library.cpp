// game_library.cpp — the game as a shared library inside a Java VM (the Android app's, or the
// tests' plain JVM).
//
// JNI_OnLoad binds the JNI backend of the host channel, so every host call of the game goes
// to the static methods of the Java classes, and registers the activity's native callbacks
// (one by one: an activity lacking the declaration of one still gets the others). Each native
// callback may be made from any Java thread at any time: it is handed to the game's thread for
// its next frame (host/native_callbacks.h, NativeCallbackEntries), or dropped while no game runs.
//
// jp.quorvane.enazo.HeadlessGame.run(String[] args) plays the game headless on the calling
// thread until the frame count or the input script ends, and returns the exit code (0; 1 boot
// failed; 2 arguments refused; 3 another game runs in this process). It takes the engine's
// common flags (--frames, --script, --screenshot, --resources, --writable; --headless is
// implied) and
//   --config-host URL       where the configuration document comes from (default: build setting)
//   --consent-host URL      where the consent texts come from (default: build setting)
// At the start of every frame, first of the engine queue's work, it calls
// HeadlessGame.onFrame(int frame) through the host channel's backend, for a test host that
// wants a hook on the game's thread; a host without it is told once and not asked again.
//
// Built for Android, it also holds SDL_main, where SDL's activity starts the game in a window
// on SDL's own thread (no onFrame there).
#include <jni.h>
#ifdef __ANDROID__
#include <SDL.h>
#endif

#include <memory>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "engine/backend/application.h"
#include "engine/backend/command_line.h"
#include "engine/backend/jni/jni_host_backend.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/platform/host_channel.h"
#include "host/native_callbacks.h"
#include "host/host_methods.h"
#include "remote/remote_settings.h"
#include "util/singleton.h"

namespace {

const char* const kHeadlessGameClass = "jp/quorvane/enazo/HeadlessGame";

// The JNI entry of a native callback: the activity declares them static, so the second
// argument is its class. It may come on any thread (the entries hand over; see above).
template <void (*Callback)()>
void JNICALL nativeEntry(JNIEnv*, jclass) {
    Callback();
}

template <bool (*Callback)()>
jboolean JNICALL nativeEntry(JNIEnv*, jclass) {
    return Callback() ? JNI_TRUE : JNI_FALSE;
}

// Every row of the host table's native callbacks with its entry.
const JNINativeMethod kNativeCallbacks[] = {
#define ENAZO_NATIVE_CALLBACK_ENTRY(name, returnType, signature, event, comment) \
    {const_cast<char*>(#name), const_cast<char*>(signature), reinterpret_cast<void*>(&nativeEntry<NativeCallbackEntries::name>)},
    ENAZO_NATIVE_CALLBACKS(ENAZO_NATIVE_CALLBACK_ENTRY)
#undef ENAZO_NATIVE_CALLBACK_ENTRY
};

// The loader of the activity class, which knows every class of the app.
jobject classLoaderOf(JNIEnv* env, jclass type) {
    jclass classType = env->GetObjectClass(type);
    jmethodID getLoader = env->GetMethodID(classType, "getClassLoader", "()Ljava/lang/ClassLoader;");
    jobject loader = getLoader ? env->CallObjectMethod(type, getLoader) : nullptr;
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    return loader;
}

void registerCallbacks(JNIEnv* env, jclass activity) {
    for (const JNINativeMethod& callback : kNativeCallbacks) {
        if (env->RegisterNatives(activity, &callback, 1) != JNI_OK) {
            engine::log("native callback %s%s not registered: %s", callback.name, callback.signature,
                        engine::hostTextForLog(engine::takePendingException(env)).c_str());
        }
    }
}

// The arguments of run(String[]) as UTF-8.
std::vector<std::string> argumentsOf(JNIEnv* env, jobjectArray args) {
    std::vector<std::string> out;
    const jsize count = args ? env->GetArrayLength(args) : 0;
    for (jsize i = 0; i < count; ++i) {
        auto text = static_cast<jstring>(env->GetObjectArrayElement(args, i));
        out.push_back(engine::javaStringToUtf8(env, text));
        env->DeleteLocalRef(text);
    }
    return out;
}

struct LibraryFlags {
    std::string configHost, consentHost;
};

// Reads the library's own flags; false (logged) on an unknown flag or a missing value.
bool parseLibraryFlags(const std::vector<std::string>& args, LibraryFlags& flags) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        std::string* target = flag == "--config-host"    ? &flags.configHost
                              : flag == "--consent-host" ? &flags.consentHost
                                                         : nullptr;
        if (!target) {
            engine::log("run: unknown argument \"%s\"", engine::hostTextForLog(flag).c_str());
            return false;
        }
        if (i + 1 >= args.size()) {
            engine::log("run: %s needs a value", flag.c_str());
            return false;
        }
        *target = args[++i];
    }
    return true;
}

// Set when a call of HeadlessGame.onFrame failed in this run (engine thread only).
bool& frameHookFailed() {
    static bool failed = false;
    return failed;
}

// Calls HeadlessGame.onFrame at the start of the next frame, first of the engine queue's work,
// and again every frame after, until a call fails: a host without the method (or whose method
// threw) is told once, by the backend's line, and not asked again this run. It queues its next
// turn before it calls, so that what the host hands over inside the call comes after it.
void postFrameHook() {
    engine::Director::getInstance().runOnEngineThread([] {
        if (frameHookFailed()) return;
        postFrameHook();
        const auto frame = static_cast<int>(engine::Director::getInstance().getFrameCount());
        auto backend = engine::HostChannel::boundBackend();
        if (!backend || !backend->call(kHeadlessGameClass, "onFrame", "(I)V", {frame})) {
            frameHookFailed() = true;
            engine::logDetail("HeadlessGame.onFrame is not called again this run");
        }
    });
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    jclass activity = env->FindClass(HostMethods::kActivityClass);
    if (!activity) {
        // Without the activity nobody can call the game back; the host calls still work.
        engine::log("the activity class %s is missing: %s", HostMethods::kActivityClass,
                    engine::takePendingException(env).c_str());
        engine::HostChannel::bindBackend(std::make_shared<engine::JniHostBackend>(vm, nullptr));
        return JNI_VERSION_1_6;
    }
    jobject loader = classLoaderOf(env, activity);
    engine::HostChannel::bindBackend(std::make_shared<engine::JniHostBackend>(vm, loader));
    registerCallbacks(env, activity);
    env->DeleteLocalRef(loader);
    env->DeleteLocalRef(activity);
    return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
    engine::HostChannel::bindBackend(nullptr);
}

extern "C" JNIEXPORT jint JNICALL Java_jp_quorvane_enazo_HeadlessGame_run(JNIEnv* env, jclass, jobjectArray args) {
    engine::AppConfig config;
    const engine::CommandLine common = engine::parseCommonFlags(argumentsOf(env, args), config);
    LibraryFlags flags;
    if (!common.ok) {
        engine::log("run: %s", engine::hostTextForLog(common.error).c_str());
        return engine::kBadArguments;
    }
    if (!parseLibraryFlags(common.rest, flags)) return engine::kBadArguments;
    config.headless = true;
    AppDelegate app;
    // Nothing of the process's game state is touched before run has made sure no other game
    // runs: a second run() at once is refused there.
    return engine::Application::run(config, [&app, &flags] {
        RemoteSettings& info = Singleton<RemoteSettings>::getInstance();
        if (!flags.configHost.empty()) info.configHost = flags.configHost;
        if (!flags.consentHost.empty()) info.consentHost = flags.consentHost;
        frameHookFailed() = false;
        postFrameHook();
        return app.applicationDidFinishLaunching();
    });
}

#ifdef __ANDROID__
// On a phone SDL's Java activity starts the game's thread here (SDL2's Android support calls
// SDL_main), in a window. The app unpacks its resources/ folder into internal storage before
// it starts SDL; the store and downloads live next to it.
extern "C" JNIEXPORT int SDL_main(int, char**) {
    const std::string storage = SDL_AndroidGetInternalStoragePath() ? SDL_AndroidGetInternalStoragePath() : "";
    engine::AppConfig config;
    config.resourceRoot = storage + "/resources";
    config.writablePath = storage + "/data";
    AppDelegate app;
    return engine::Application::run(config, [&app] { return app.applicationDidFinishLaunching(); });
}
#endif
