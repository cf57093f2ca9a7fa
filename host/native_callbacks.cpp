/*
 * Turns the host's callbacks into custom events and lets game code wait for whichever of several
 * answers comes first. A posting callback is handed to the engine thread, where its
 * NativeCallbacks method dispatches the event; a query returns directly to its caller. awaitFirst
 * must run before ask, because ask reads the absence of listeners for the fallback event as a wait
 * already over and then posts nothing.
 */
#include "host/native_callbacks.h"

#include "player/player_flags.h"
#include "engine/core/director.h"
#include "engine/core/host_handover.h"
#include "engine/core/log.h"
#include "engine/core/scheduler.h"
#include "engine/events/event_dispatcher.h"
#include "host/native_manager.h"
#include "util/singleton.h"

namespace {

void post(const char* name) {
    engine::Director::getInstance().getEventDispatcher().dispatchCustomEvent(name);
}

// A wait stands while the listeners of its answer are registered: the first answer removes them.
bool stillWaiting(const char* fallback) {
    return engine::Director::getInstance().getEventDispatcher().customListenerCount(fallback) > 0;
}

void answerInstead(const char* request, const char* why, const char* fallback) {
    engine::logLine("%s: %s; the game plays on as if the host had answered \"%s\"", request, why, fallback);
    post(fallback);
}

// The entry of a callback that posts: handed over, run on the engine thread.
void enter(const char* name, void (*callback)()) {
    engine::HostHandover::post(name, callback);
}

// The entry of a query: answered here, on the calling thread.
bool enter(const char*, bool (*query)()) {
    return query();
}

}  // namespace

void HostEvents::awaitFirst(std::weak_ptr<void> owner, std::vector<Reaction> reactions) {
    // Gathered in a pass of its own, because the closure of the first reaction already needs the
    // name of the last.
    std::vector<std::string> names;
    for (const Reaction& reaction : reactions) {
        names.push_back(reaction.first);
    }
    engine::EventDispatcher& dispatcher = engine::Director::getInstance().getEventDispatcher();
    for (Reaction& reaction : reactions) {
        dispatcher.addCustomEventListener(
            reaction.first, owner, [names, action = std::move(reaction.second)]() {
                // Copies first: removing the listeners may destroy this very closure.
                const std::vector<std::string> waitedFor = names;
                const std::function<void()> act = action;
                engine::EventDispatcher& events = engine::Director::getInstance().getEventDispatcher();
                for (const std::string& name : waitedFor) {
                    // Whichever answer arrives first cancels the others, so a late or repeated one
                    // finds no listener. Removal goes by event name, not by owner.
                    events.removeCustomEventListeners(name);
                }
                if (act) {
                    // Runs after the removal, so an action may start a new wait for the same
                    // events without having it swept away.
                    act();
                }
            });
    }
}

void HostEvents::ask(const char* request, const std::function<bool()>& call, const char* fallback,
                     std::weak_ptr<void> owner, float seconds) {
    // A call that fails at once gets its fallback immediately, without waiting for the time limit.
    if (!call()) {
        if (stillWaiting(fallback)) {
            answerInstead(request, "the host lacks it or it failed", fallback);
        }
        return;
    }
    // Zero or less means waiting without a limit; written as a negation, the test also catches
    // NaN.
    if (!(seconds > 0)) {
        return;
    }
    // The closure keeps the bare pointers request and fallback, so both texts must live until the
    // timer fires, as string literals do.
    engine::Director::getInstance().getScheduler().scheduleOnce(
        [request, fallback, seconds] {
            if (!stillWaiting(fallback)) {
                return;
            }
            const std::string why = "no answer after " + std::to_string(static_cast<int>(seconds)) + " s";
            answerInstead(request, why.c_str(), fallback);
        },
        std::move(owner), seconds, std::string("host answer to ") + request);
}

// The pointer type of the method picks the overload of enter: a void method is posted, a bool one
// is called on the spot and its result returned.
#define ENAZO_NATIVE_CALLBACK_ENTRY_DEFINITION(name, returnType, signature, event, comment) \
    returnType NativeCallbackEntries::name() { return enter(#name, &NativeCallbacks::name); }
ENAZO_NATIVE_CALLBACKS(ENAZO_NATIVE_CALLBACK_ENTRY_DEFINITION)
#undef ENAZO_NATIVE_CALLBACK_ENTRY_DEFINITION

void NativeCallbacks::adstirSuccess() {
    post(HostEvents::kAdstirSuccess);
}

void NativeCallbacks::adstirFailed() {
    post(HostEvents::kAdstirFailed);
}

void NativeCallbacks::confirmPositive() {
    post(HostEvents::kConfirmPositive);
}

void NativeCallbacks::confirmNegative() {
    post(HostEvents::kConfirmNegative);
}

void NativeCallbacks::adDidCompletePlaying() {
    post(HostEvents::kVideoDidCompletePlaying);
}

void NativeCallbacks::didCloseInterstitial() {
    post(HostEvents::kDidCloseInterstitial);
}

bool NativeCallbacks::useOtherRectangleId() {
    return NativeManager::usesOtherRectangleId();
}

void NativeCallbacks::isLocationInEEA() {
    // With consent already stored, neither the banner nor the listeners are touched.
    if (Singleton<PlayerFlags>::getInstance().isConsent()) {
        return;
    }
    NativeManager::hideBanner();
    post(HostEvents::kShowGdprPopup);
}

void NativeCallbacks::statusNone() {
    post(HostEvents::kStatusNone);
}
