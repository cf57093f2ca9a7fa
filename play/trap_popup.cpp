/*
 * Covers the screen with an opaque black layer and keeps a host rectangle shown from build until
 * close. The object is created before build runs, because build needs shared and weak pointers to
 * it. The close button and the back key both lead to close.
 */
#include "play/trap_popup.h"

#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "engine/widgets/button.h"
#include "host/native_manager.h"
#include "util/back_key.h"
#include "util/localize.h"

std::shared_ptr<TrapPopup> TrapPopup::create() {
    auto layer = std::make_shared<TrapPopup>();
    layer->build();
    return layer;
}

TrapPopup::TrapPopup() = default;

std::function<void()> TrapPopup::getOnClose() const { return onClose; }

void TrapPopup::setOnClose(std::function<void()> callback) { onClose = std::move(callback); }

void TrapPopup::build() {
    const engine::Size size = engine::Director::getInstance().getVisibleSize();
    setUpModal(engine::Color4B(0, 0, 0, 255));

    NativeManager::showRectangle(NativeManager::TrapRectangle, 0);

    closeButton = engine::Button::create(Localize::getImagePath("popup/btn_close.png"));
    closeButton->setPosition(size.width / 2, closeButton->getContentSize().height / 2 + 140);
    std::weak_ptr<engine::Node> self = weak();
    closeButton->setOnTouchEnded([self] {
        if (auto layer = self.lock()) {
            static_cast<TrapPopup&>(*layer).close();
        }
    });
    addChild(closeButton);
    BackKey::pressOnBack(shared(), closeButton);
}

void TrapPopup::close() {
    NativeManager::hideRectangle(NativeManager::TrapRectangle);
    // The callback may detach this popup or replace onClose while it runs. The extra reference and
    // the copied callback keep both alive until removeFromParent has been called.
    const auto keepAlive = shared();
    const auto callback = onClose;
    if (callback) {
        callback();
    }
    removeFromParent();
}
