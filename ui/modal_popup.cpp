/*
 * Sizes and centres the popup's layer, and on every entry attaches one listener that claims each
 * touch reaching it.
 */
#include "ui/modal_popup.h"

#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "host/sound_manager.h"
#include "util/singleton.h"

void ModalPopup::setUpModal(const engine::Color4B& fill) {
    setFillColor(fill);
    setContentSize(engine::Director::getInstance().getVisibleSize());
    // The centre anchor set below counts for placement only while this flag is off.
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
}

void ModalPopup::onEnter() {
    engine::LayerColor::onEnter();
    // Created on the first entry and reused on later ones.
    if (!swallow_) {
        swallow_ = engine::TouchListener::create();
        swallow_->setSwallowTouches(true);
        swallow_->onTouchBegan = [](const engine::Touch&) { return true; };
    }
    addTouchListener(swallow_);
}

void ModalPopup::playTapSound() {
    Singleton<SoundManager>::getInstance().playSe(SoundManager::SeType::Tap);
}
