// native_callbacks.h — what the platform host calls back into the game, and the custom events
// those calls post. Depends on the host table (host_methods.h), the engine's event dispatcher,
// PlayerFlags (consent) and NativeManager (banner, rectangle id).
//
// Each callback is named as the host activity's native method and takes no arguments. The
// host makes them on the engine thread; each posts its event synchronously (listeners run
// inside the call) or answers a query. Screens never see the callbacks: they wait for the
// events below, through HostEvents::awaitFirst.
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
}  // namespace HostEvents

// One function per row of ENAZO_NATIVE_CALLBACKS (host_methods.h), which says what each does
// and which event it posts. isLocationInEEA also hides the footer banner first; with consent
// stored it does nothing at all.
namespace NativeCallbacks {
#define ENAZO_NATIVE_CALLBACK_DECLARATION(name, returnType, signature, event, comment) returnType name();
ENAZO_NATIVE_CALLBACKS(ENAZO_NATIVE_CALLBACK_DECLARATION)
#undef ENAZO_NATIVE_CALLBACK_DECLARATION
}  // namespace NativeCallbacks
