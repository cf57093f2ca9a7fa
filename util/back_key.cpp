/*
 * Registers back-press listeners tied to an owner node; pressOnBack builds on onBack, whose
 * listener returns true to take the press.
 */
#include "util/back_key.h"

#include "engine/core/director.h"
#include "engine/events/event_dispatcher.h"
#include "engine/widgets/button.h"

namespace BackKey {

void pressOnBack(const std::shared_ptr<engine::Node>& owner, const std::shared_ptr<engine::Button>& button) {
    // Held weakly so the listener does not keep the button alive.
    std::weak_ptr<engine::Button> weakButton = button;
    onBack(owner, [weakButton] {
        if (const auto pressed = weakButton.lock()) pressed->activate();
    });
}

void onBack(const std::shared_ptr<engine::Node>& owner, std::function<void()> action) {
    engine::Director::getInstance().getEventDispatcher().addBackListener(owner, [action] {
        action();
        return true;
    });
}

}  // namespace BackKey
