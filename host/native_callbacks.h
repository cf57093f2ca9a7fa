// native_callbacks.h — what the platform host calls back into the game, and the custom events
// those calls post. Depends on the host table (host_methods.h), the engine's event dispatcher
// and host hand-over, PlayerFlags (consent) and NativeManager (banner, rectangle id).
//
// Each callback is named as the host activity's native method and takes no arguments. A
// platform host enters through NativeCallbackEntries, from any thread: the callback is handed
// to the engine thread and runs at the start of the next frame. On the engine thread it posts
// its event synchronously (listeners run inside the call) or answers a query. Screens never
// see the callbacks: they wait for the events below, through HostEvents::awaitFirst.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/host_methods.h"

// Custom event names, compared byte for byte ("adstir_callback_sccess" is spelt so).
namespace HostEvents {
inline constexpr char kAdstirSuccess[] = "adstir_callback_sccess";
inline constexpr char kAdstirFailed[] = "adstir_callback_failed";
inline constexpr char kConfirmPositive[] = "confirm_positive";
inline constexpr char kConfirmNegative[] = "confirm_negative";
inline constexpr char kVideoDidCompletePlaying[] = "rewardBasedVideoAdDidCompletePlaying";
inline constexpr char kDidCloseInterstitial[] = "did_close_interstitial";
inline constexpr char kShowGdprPopup[] = "show_gdpr_popup";
inline constexpr char kStatusNone[] = "status_none";

// One event a screen waits for and what it then does.
using Reaction = std::pair<std::string, std::function<void()>>;

// Registers one listener per reaction (a pair such as confirm_positive / confirm_negative, or
// a single event). The first of them to arrive removes every listener of all those names, then
// runs its action inside the dispatch; a later answer of the same request finds nobody.
// Nothing runs once `owner` (the waiting screen, which must be alive now) is gone.
// NOTE: removal is by name, so only one screen may wait on a given event at a time. Actions that
// change scenes or screens should hand that work to Director::runOnEngineThread.
void awaitFirst(std::weak_ptr<void> owner, std::vector<Reaction> reactions);

// Makes the request (`call`, named `request` in the log) that the listeners of an earlier
// awaitFirst wait for; `fallback` is one of their event names. When call answers false (the
// host lacks the method, or it threw), or when seconds > 0 of game time pass while that wait
// still stands and `owner` lives, the wait ends as if the host had answered `fallback`: one
// log line, then that event is posted at once.
void ask(const char* request, const std::function<bool()>& call, const char* fallback, std::weak_ptr<void> owner,
         float seconds = 0);
}  // namespace HostEvents

// One function per row of ENAZO_NATIVE_CALLBACKS (host_methods.h), which says what each does
// and which event it posts. isLocationInEEA also hides the footer banner first; with consent
// stored it does nothing at all.
namespace NativeCallbacks {
#define ENAZO_NATIVE_CALLBACK_DECLARATION(name, returnType, signature, event, comment) returnType name();
ENAZO_NATIVE_CALLBACKS(ENAZO_NATIVE_CALLBACK_DECLARATION)
#undef ENAZO_NATIVE_CALLBACK_DECLARATION
}  // namespace NativeCallbacks

// What a platform host's entry (the JNI library's native methods, a page's exports) calls: one
// per row, from any thread, at any time, concurrently. Each hands its callback to the engine
// thread (engine/core/host_handover.h): it runs at the start of the next frame, in the order
// the calls were made, or is dropped with one detail line when no game is running. The query
// useOtherRectangleId answers at once on the calling thread (the last setup's setting, false
// before any). Nothing here runs game code on the calling thread or waits for a frame.
namespace NativeCallbackEntries {
#define ENAZO_NATIVE_CALLBACK_ENTRY_DECLARATION(name, returnType, signature, event, comment) returnType name();
ENAZO_NATIVE_CALLBACKS(ENAZO_NATIVE_CALLBACK_ENTRY_DECLARATION)
#undef ENAZO_NATIVE_CALLBACK_ENTRY_DECLARATION
}  // namespace NativeCallbackEntries
