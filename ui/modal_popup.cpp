/*
 * Sizes and centres a popup's layer, blocks touches to what lies beneath it, and runs its
 * callbacks so that the popup outlives them. Closing goes in a fixed order: sound, callback,
 * removal from the parent.
 */
#include "ui/modal_popup.h"

#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "host/sound_manager.h"
#include "util/singleton.h"

ModalPopup::ModalPopup(Key key, const engine::Color4B& fill)
    : ModalPopup(key, fill, engine::Director::getInstance().getVisibleSize()) {}

ModalPopup::ModalPopup(Key, const engine::Color4B& fill, const engine::Size& size) {
    setFillColor(fill);
    setContentSize(size);
    // Makes the position refer to the anchor, here the middle, so open() can centre the popup with
    // half its parent's size.
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
}

void ModalPopup::onEnter() {
    engine::LayerColor::onEnter();
    // Created once and attached again on later entries.
    if (!swallow_) {
        swallow_ = engine::TouchListener::create();
        swallow_->setSwallowTouches(true);
        swallow_->onTouchBegan = [](const engine::Touch&) { return true; };
    }
    addTouchListener(swallow_);
}

void ModalPopup::closeWith(const std::function<void()>& callback, CloseSound sound) {
    if (sound == CloseSound::Tap) {
        playTapSound();
    }
    // The callback or the removal may drop the last other owner; this handle keeps the members
    // valid until the end.
    const auto keepAlive = shared();
    runKeptAlive(callback);
    removeFromParent();
}

void ModalPopup::runKeptAlive(const std::function<void()>& callback) {
    const auto keepAlive = shared();
    // A copy: the callback may replace itself (or the member it came from) while it runs.
    const auto run = callback;
    if (run) {
        run();
    }
}

void ModalPopup::playTapSound() {
    Singleton<SoundManager>::getInstance().playSe(SoundManager::SeType::Tap);
}
