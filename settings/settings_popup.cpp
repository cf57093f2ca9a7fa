/*
 * Lays out a dimmed modal layer around one background image and connects its four buttons to their
 * handlers. build works in dependency order: the background's size places the title and the share
 * button, share's position places the sound and review buttons, and review's height helps place
 * the close button.
 */
#include "settings/settings_popup.h"

#include "player/player_flags.h"
#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "host/native_manager.h"
#include "host/sound_manager.h"
#include "remote/remote_settings.h"
#include "util/back_key.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "util/utility.h"

namespace {

const engine::Color4B kOverlayColor(0, 0, 0, 200);
const engine::Color4B kTitleColor(1, 0, 0, 255);
constexpr float kTitleFontSize = 35;
constexpr float kTitleTopMargin = 40;
constexpr float kButtonGap = 20;

}  // namespace

SettingsPopup::SettingsPopup(Key key) : ModalPopup(key, kOverlayColor) {}

std::string SettingsPopup::soundImagePath(bool soundEnabled) {
    return Localize::getImagePath(soundEnabled ? "popup/btn_music_on" : "popup/btn_music_off") + ".png";
}

void SettingsPopup::build() {
    const engine::Size visible = getContentSize();

    background_ = engine::Sprite::create(Localize::getImagePath("popup/popup_bg.png"));
    background_->setPosition(visible.width / 2, visible.height / 2);
    addChild(background_);
    const engine::Size bg = background_->getContentSize();

    titleLabel_ = Utility::createCustomLabel(Localize::getString("setting"), kTitleFontSize, bg.width, kTitleColor);
    titleLabel_->setHorizontalAlignment(engine::TextHAlignment::Center);
    // Leaves 40 above the label: with a background 600 high and a label 40 high, the centre is at
    // 600 - 20 - 40 = 540.
    titleLabel_->setPosition(bg.width / 2, bg.height - titleLabel_->getContentSize().height / 2 - kTitleTopMargin);
    background_->addChild(titleLabel_);

    // The buttons become children of the background, so the positions set below are in its
    // coordinates, not the layer's.
    const auto makeButton = [this](const std::string& path, auto action) {
        auto button = engine::Button::create(path);
        onRelease(*button, action);
        background_->addChild(button);
        return button;
    };

    shareButton_ = makeButton(Localize::getImagePath("popup/btn_share.png"), &SettingsPopup::share);
    shareButton_->setPosition(bg.width / 2, bg.height / 2);
    const engine::Vec2 share = shareButton_->getPosition();

    soundButton_ = makeButton(soundImagePath(Singleton<PlayerFlags>::getInstance().isSoundEnabled()),
                              &SettingsPopup::switchSound);
    // The offset uses this button's own width, so the gap is exactly 20 only when share is equally
    // wide: two 100-wide buttons sit 120 apart, centre to centre.
    soundButton_->setPosition(share.x + soundButton_->getContentSize().width + kButtonGap, share.y);

    reviewButton_ = makeButton(Localize::getImagePath("popup/btn_review.png"), &SettingsPopup::review);
    reviewButton_->setPosition(share.x - reviewButton_->getContentSize().width - kButtonGap, share.y);
    reviewButton_->setScale(1);

    closeButton_ = makeButton(Localize::getImagePath("popup/btn_close.png"), &SettingsPopup::close);
    // Clears the row by half of each height plus the gap: review 100 high and close 80 high give
    // 50 + 40 + 20 = 110 below share's centre.
    closeButton_->setPosition(bg.width / 2, share.y - reviewButton_->getContentSize().height / 2 -
                                                closeButton_->getContentSize().height / 2 - kButtonGap);
    BackKey::pressOnBack(shared(), closeButton_);
}

void SettingsPopup::share() {
    playTapSound();
    // NOTE: every opener must set onShare; a missing one makes the button do nothing but click.
    if (onShare) {
        onShare();
    }
}

void SettingsPopup::switchSound() {
    // The result of the switch picks the picture, so PlayerFlags is not read again here.
    soundButton_->loadTextureNormal(soundImagePath(Singleton<SoundManager>::getInstance().switchSound()));
}

void SettingsPopup::review() {
    playTapSound();
    // Read at the press, not in build, so the link is the one the settings hold at that moment.
    NativeManager::openURL(Singleton<RemoteSettings>::getInstance().share_link);
}

