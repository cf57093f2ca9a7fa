// settings_popup.h — the settings popup: share, sound on/off, review and close.
// Sharing is the opener's callback (each opener picks its text); the sound switch is
// PlayerFlags's "SoundEnable" and takes effect at once; review opens RemoteSettings's share_link.
// Depends on the engine's colour layer, button and label, PlayerFlags, RemoteSettings, SoundManager,
// NativeManager, Localize and Utility.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/modal_popup.h"

namespace engine {
class Button;
class Label;
class Sprite;
}  // namespace engine

class SettingsPopup : public ModalPopup {
public:
    // The popup, the size of the visible area (ModalPopup::open builds it); the opener sets
    // onShare (and onClose when it needs one).
    explicit SettingsPopup(Key key);

    // The image file the sound button shows for a sound setting.
    static std::string soundImagePath(bool soundEnabled);

    std::shared_ptr<engine::Label> getTitleLabel() const { return titleLabel_; }
    std::shared_ptr<engine::Button> getShareButton() const { return shareButton_; }
    std::shared_ptr<engine::Button> getSoundButton() const { return soundButton_; }
    std::shared_ptr<engine::Button> getReviewButton() const { return reviewButton_; }
    std::shared_ptr<engine::Button> getCloseButton() const { return closeButton_; }


    std::function<void()> onShare;  // required

private:
    void build() override;
    void share();
    void switchSound();
    void review();

    std::shared_ptr<engine::Sprite> background_;
    std::shared_ptr<engine::Label> titleLabel_;
    std::shared_ptr<engine::Button> shareButton_;
    std::shared_ptr<engine::Button> soundButton_;
    std::shared_ptr<engine::Button> reviewButton_;
    std::shared_ptr<engine::Button> closeButton_;
};
