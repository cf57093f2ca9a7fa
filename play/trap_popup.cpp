/*
 * Pairs an opaque black layer with the host's trap rectangle: build shows the rectangle, and
 * closeTrap hides it before closing the popup silently.
 */
#include "play/trap_popup.h"

#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "engine/widgets/button.h"
#include "host/native_manager.h"
#include "util/back_key.h"
#include "util/localize.h"

TrapPopup::TrapPopup(Key key) : ModalPopup(key, engine::Color4B(0, 0, 0, 255)) {}

void TrapPopup::build() {
    const engine::Size size = getContentSize();

    NativeManager::showRectangle(NativeManager::TrapRectangle, 0);

    closeButton = engine::Button::create(Localize::getImagePath("popup/btn_close.png"));
    // Half the height plus 140 keeps the button's lower edge 140 above the layer's bottom; a
    // 100-high button is centred at 190.
    closeButton->setPosition(size.width / 2, closeButton->getContentSize().height / 2 + 140);
    onRelease(*closeButton, &TrapPopup::closeTrap);
    addChild(closeButton);
    BackKey::pressOnBack(shared(), closeButton);
}

void TrapPopup::closeTrap() {
    NativeManager::hideRectangle(NativeManager::TrapRectangle);
    closeWith(onClose, CloseSound::Silent);
}
