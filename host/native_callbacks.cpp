/*
 * Turns the host's calls into custom events and lets a screen wait for the first of several
 * answers. A callback posts its event by name, and a listener added by awaitFirst takes it inside
 * that same call, removes its whole group and runs one action. The rectangle id query posts
 * nothing and returns NativeManager's flag instead.
 */
#include "host/native_callbacks.h"

#include "player/player_flags.h"
#include "engine/core/director.h"
#include "engine/events/event_dispatcher.h"
#include "host/native_manager.h"
#include "util/singleton.h"

namespace {

void post(const char* name) {
    engine::Director::getInstance().getEventDispatcher().dispatchCustomEvent(name);
}

}  // namespace

void HostEvents::awaitFirst(std::weak_ptr<void> owner, std::vector<Reaction> reactions) {
    // Gathered in full before any listener is added, because each closure carries the whole list
    // to remove.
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
                // Removal comes before the action, so an action that waits again on the same names
                // keeps its new listeners. With confirm_positive and confirm_negative waiting,
                // either one clears both.
                for (const std::string& name : waitedFor) {
                    events.removeCustomEventListeners(name);
                }
                // An empty action is allowed: the event then only ends the wait.
                if (act) {
                    act();
                }
            });
    }
}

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
    if (Singleton<PlayerFlags>::getInstance().isConsent()) {
        return;
    }
    // Hidden before the post because listeners run inside it, so the popup's listener already
    // finds the banner told to go.
    NativeManager::hideBanner();
    post(HostEvents::kShowGdprPopup);
}

void NativeCallbacks::statusNone() {
    post(HostEvents::kStatusNone);
}
