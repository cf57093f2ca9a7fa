// trap_popup.h — the trap popup: an opaque full-screen layer that asks the host for the trap ad
// slot and has one close button. Modal: it swallows every touch.
// Depends on the engine's colour layer and button, Localize and NativeManager (ad slot).
#pragma once

#include <functional>
#include <memory>

#include "ui/modal_popup.h"

namespace engine {
class Button;
class TouchListener;
}  // namespace engine

class TrapPopup : public ModalPopup {
public:
    // The popup, the size of the visible area, placed by its centre; shows the trap ad slot.
    static std::shared_ptr<TrapPopup> create();
    TrapPopup();

    // The callback run when the popup is closed, just before it removes itself (empty unless
    // someone sets it).
    virtual std::function<void()> getOnClose() const;
    virtual void setOnClose(std::function<void()> callback);

    std::shared_ptr<engine::Button> getCloseButton() const { return closeButton; }

private:
    void build();
    void close();

    std::function<void()> onClose;
    std::shared_ptr<engine::Button> closeButton;
};
