// trap_popup.h — the trap popup: an opaque full-screen layer that asks the host for the trap ad
// slot and has one close button. Modal: it swallows every touch.
// Depends on the engine's colour layer and button, Localize and NativeManager (ad slot).
#pragma once

#include <memory>

#include "ui/modal_popup.h"

namespace engine {
class Button;
}  // namespace engine

class TrapPopup : public ModalPopup {
public:
    // The popup, the size of the visible area (ModalPopup::open builds it); shows the trap ad
    // slot. Closing it hands the slot back and makes no sound.
    explicit TrapPopup(Key key);

    std::shared_ptr<engine::Button> getCloseButton() const { return closeButton; }

private:
    void build() override;
    void closeTrap();

    std::shared_ptr<engine::Button> closeButton;
};
