// back_key.h — what a back press (a phone's back key; Escape or the mouse's back button on a
// desktop) does on the game's screens and popups: the topmost one takes it, so a popup closes
// before the screen under it goes back. Depends on the engine's event dispatcher and button.
#pragma once

#include <functional>
#include <memory>

namespace engine {
class Button;
class Node;
}  // namespace engine

namespace BackKey {

// While owner is the topmost handler, a back press presses button, as the player's finger
// would, when it can be pressed now. The press is taken either way, so nothing under a popup
// moves while its button is not there yet.
void pressOnBack(const std::shared_ptr<engine::Node>& owner, const std::shared_ptr<engine::Button>& button);
// While owner is the topmost handler, a back press runs action.
void onBack(const std::shared_ptr<engine::Node>& owner, std::function<void()> action);

}  // namespace BackKey
