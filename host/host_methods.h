// host_methods.h — the one table of the platform host: every static method the game calls on a
// host class (class, name, JNI signature, what it is for), and every native method the host
// calls back into the game (name, JNI signature, the custom event it posts). NativeManager and
// ReachabilityManager call through it, the desktop host and the tests' scripted host register
// from it, the host check makes one button per row, and the Java side is written from it.
// Depends on the engine's host channel and its reading of signatures.
//
// Each row is typed from its signature: "(Ljava/lang/String;I)V" is a handler
// void name(const std::string&, int) and a call HostMethods::call<Id::name>(text, number) that
// answers std::optional<std::monostate> (nullopt: the host lacks it); "()Z" answers
// std::optional<bool>, "()Ljava/lang/String;" std::optional<std::string>. A host whose handler
// takes or returns another type, or a call with an argument of another type, does not compile.
//
// Adding a host method: one row in ENAZO_HOST_METHODS, then its handler in every host (the
// compiler names each host class that lacks it: HostMethods::Handlers and the host check's
// press list have one pure virtual function per row) and a call in NativeManager.
//
// Each table is an X-macro: ENAZO_HOST_METHODS(X) expands X(name, hostClass, signature, comment)
// once per row; ENAZO_NATIVE_CALLBACKS(X) expands X(name, returnType, signature, event, comment).
// Names are the host's own and stay byte for byte; `name` is also the C++ name of the row.
#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/platform/host_channel.h"
#include "engine/platform/host_signature.h"

// clang-format off
#define ENAZO_HOST_METHODS(X) \
    X(checkGDPR,         Activity,     "()V",                     "asks for the consent region; answered by isLocationInEEA or statusNone") \
    X(setupRectangle,    Activity,     "(I)V",                    "prepares that many rectangle ad views") \
    X(setupAdgRectangle, Activity,     "(I)V",                    "prepares that many Ad Generation rectangle views") \
    X(hideFooterBanner,  Activity,     "()V",                     "hides the footer banner (a screen's rectangle slot makes way this way)") \
    X(showFooterBanner,  Activity,     "()V",                     "shows the footer banner again") \
    X(hideRectangle,     Activity,     "(I)V",                    "hides the rectangle of a place (1 trap, 2 retry, 3 result)") \
    X(shareTwitter,      Activity,     "(Ljava/lang/String;Ljava/lang/String;)V", "shares a text and an image path") \
    X(openURL,           Activity,     "(Ljava/lang/String;)V",   "opens an address outside the app") \
    X(isReadyVideo,      Activity,     "()Z",                     "whether a reward video can be shown now") \
    X(showVideoReward,   Activity,     "()V",                     "plays a reward video; answered by adstirSuccess or adstirFailed") \
    X(confirmMessage,    Activity,     "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", \
                                                                  "a two-button dialog (message, positive, negative); answered by confirmPositive or confirmNegative") \
    X(sendScreen,        Activity,     "(Ljava/lang/String;)V",   "reports an analytics screen name") \
    X(sendRetention,     Activity,     "(Ljava/lang/String;)V",   "reports a retention event") \
    X(showAdSilicon,     Activity,     "()V",                     "shows the launch interstitial") \
    X(getLanguageCode,   Activity,     "()Ljava/lang/String;",    "the device language as the host names it") \
    X(copyToClipBoard,   Activity,     "(Ljava/lang/String;)V",   "places a text on the clipboard") \
    X(checkNetwork,      Reachability, "()V",                     "asks the host to check the network; nothing comes back")

#define ENAZO_NATIVE_CALLBACKS(X) \
    X(adstirSuccess,        void, "()V", "adstir_callback_sccess",               "the reward video was watched") \
    X(adstirFailed,         void, "()V", "adstir_callback_failed",               "the reward video failed or was closed early") \
    X(confirmPositive,      void, "()V", "confirm_positive",                     "the dialog's positive button") \
    X(confirmNegative,      void, "()V", "confirm_negative",                     "the dialog's negative button (closing the dialog counts as it)") \
    X(adDidCompletePlaying, void, "()V", "rewardBasedVideoAdDidCompletePlaying", "the video network finished playing") \
    X(didCloseInterstitial, void, "()V", "did_close_interstitial",               "an interstitial closed") \
    X(useOtherRectangleId,  bool, "()Z", "",                                     "whether to use the alternative rectangle-ad id (a query, no event)") \
    X(isLocationInEEA,      void, "()V", "show_gdpr_popup",                      "the player is in the consent region; posts its event only while consent is not stored") \
    X(statusNone,           void, "()V", "status_none",                          "no consent is needed here")
// clang-format on

namespace HostMethods {

// The host classes whose static methods the game calls.
inline constexpr char kActivityClass[] = "jp/quorvane/enazo/AppActivity";
inline constexpr char kReachabilityClass[] = "jp/quorvane/enazo/Reachability";

// One value per row of ENAZO_HOST_METHODS, in table order.
enum class Id : size_t {
#define ENAZO_HOST_METHOD_ID(name, hostClass, signature, comment) name,
    ENAZO_HOST_METHODS(ENAZO_HOST_METHOD_ID)
#undef ENAZO_HOST_METHOD_ID
};

struct Method {
    Id id;
    const char* className;
    const char* name;
    const char* signature;
    const char* comment;
};

namespace detail {
inline constexpr const char* kActivity = kActivityClass;
inline constexpr const char* kReachability = kReachabilityClass;
}  // namespace detail

inline constexpr Method kMethods[] = {
#define ENAZO_HOST_METHOD_ROW(name, hostClass, signature, comment) \
    {Id::name, detail::k##hostClass, #name, signature, comment},
    ENAZO_HOST_METHODS(ENAZO_HOST_METHOD_ROW)
#undef ENAZO_HOST_METHOD_ROW
};
inline constexpr size_t kMethodCount = sizeof(kMethods) / sizeof(kMethods[0]);

inline constexpr const Method& method(Id id) { return kMethods[static_cast<size_t>(id)]; }

// The typed form of each row: Row<Id::name>::kSignature read from its signature, and
// Function<Id::name>, the C++ function type it stands for.
template <Id> struct Row;
#define ENAZO_HOST_METHOD_TYPED_ROW(name, hostClass, signature, comment) \
    template <>                                                          \
    struct Row<Id::name> {                                               \
        static constexpr engine::HostSignature kSignature{signature};    \
    };
ENAZO_HOST_METHODS(ENAZO_HOST_METHOD_TYPED_ROW)
#undef ENAZO_HOST_METHOD_TYPED_ROW
template <Id id>
using Function = typename engine::HostFunction<Row<id>>::type;

// What a call of a method returning R answers when the host has it: std::monostate for void.
template <class R>
using Answer = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

namespace detail {
// The channel's call of a row, with the arguments as the channel carries them.
std::optional<engine::HostValue> callRow(Id id, const std::vector<engine::HostArg>& args);

template <class F> struct TypedCall;
template <class R, class... P>
struct TypedCall<R(P...)> {
    static std::optional<Answer<R>> run(Id id, P... args) {
        const auto answer = callRow(id, {engine::HostArg(std::in_place_type<std::decay_t<P>>, args)...});
        // The channel refuses an answer of another kind than the signature's.
        if (const Answer<R>* typed = answer ? std::get_if<Answer<R>>(&*answer) : nullptr) return *typed;
        return std::nullopt;
    }
};
}  // namespace detail

// Calls the row's method on the Director's host channel with arguments of the row's types.
// Returns the answer (std::monostate for a void method), or nullopt when the host lacks it.
template <Id id, class... Args>
auto call(Args&&... args) {
    return detail::TypedCall<Function<id>>::run(id, std::forward<Args>(args)...);
}

// A host written in C++: one handler per row, of the row's function type. A host class that
// leaves one out stays abstract, so making it fails to compile and the compiler lists the
// missing methods; a handler of other parameter or result types overrides nothing and does not
// compile either.
class Handlers {
public:
    virtual ~Handlers() = default;
#define ENAZO_HOST_METHOD_HANDLER(name, hostClass, signature, comment) virtual Function<Id::name> name = 0;
    ENAZO_HOST_METHODS(ENAZO_HOST_METHOD_HANDLER)
#undef ENAZO_HOST_METHOD_HANDLER

    // Calls the handler of a row with the arguments as the channel carries them; arguments that
    // do not fit the row answer nothing and reach no handler.
    engine::HostValue handle(Id id, const std::vector<engine::HostArg>& args);
};

// Registers every row on the Director's host channel, each answered by its handler in
// `handlers`, which must outlive the registration. unregister removes one row (the host then
// lacks that method), unregisterAll every row.
void registerAll(Handlers& handlers);
void unregister(Id id);
void unregisterAll();

// One native callback as the host's Java side declares it.
struct Callback {
    const char* name;
    const char* signature;
    const char* event;  // the custom event it posts, "" when it answers a query instead
    const char* comment;
};

inline constexpr Callback kCallbacks[] = {
#define ENAZO_NATIVE_CALLBACK_ROW(name, returnType, signature, event, comment) {#name, signature, event, comment},
    ENAZO_NATIVE_CALLBACKS(ENAZO_NATIVE_CALLBACK_ROW)
#undef ENAZO_NATIVE_CALLBACK_ROW
};

}  // namespace HostMethods
