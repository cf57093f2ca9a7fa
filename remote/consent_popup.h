// consent_popup.h — the consent popup and its partner list. The texts come from RemoteSettings's consent
// fields (filled by the consent fetch); links open through NativeManager. Depends on the
// engine's colour layer, button, menu and label, RemoteSettings, Localize, Utility and SoundManager.
//
// Both popups are modal: a swallowing listener takes every touch that misses their buttons.
// The consent popup has no way out but "Consent"; the partner popup closes back onto it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/modal_popup.h"
#include "remote/remote_settings.h"

namespace engine {
class Button;
class Label;
class Menu;
class ScrollView;
class Sprite;
}  // namespace engine

class ConsentPopup : public ModalPopup {
public:
    // The consent popup, the size of the visible area (ModalPopup::open builds it).
    explicit ConsentPopup(Key key);
    // Opens the partner popup over this one.
    void openVendorInfo();

    // The text the popup shows for a consent message: the first "%D_NAME%" becomes the
    // company name; a message without it is shown as it is; an empty message (no fetch has
    // succeeded) gives a short stand-in that still names the company, so consent is never
    // asked under a blank panel.
    static std::string messageText(const std::string& message);

    std::shared_ptr<engine::Label> getMessageLabel() const { return messageLabel_; }
    // The list the message scrolls in.
    std::shared_ptr<engine::ScrollView> getMessageView() const { return messageView_; }
    std::shared_ptr<engine::Button> getPartnersButton() const { return partnersButton_; }
    std::shared_ptr<engine::Button> getConsentButton() const { return consentButton_; }


    std::function<void()> onConsent;

private:
    void build() override;
    void consent();
    void partners();

    std::shared_ptr<engine::Label> messageLabel_;
    std::shared_ptr<engine::ScrollView> messageView_;
    std::shared_ptr<engine::Button> partnersButton_;
    std::shared_ptr<engine::Button> consentButton_;
};

class PartnerListPopup : public ModalPopup {
public:
    // The partner popup, the size of the visible area (ModalPopup::open builds it).
    explicit PartnerListPopup(Key key);
    // The "Privacy Policy" / "Terms" entries' actions; the entry's tag is the partner's index.
    // An entry without a partner at that index (or no entry) does nothing.
    void privacyAction(engine::Node* entry);
    void termAction(engine::Node* entry);

    // The menu of partner entries: name, "Privacy Policy", "Terms" for each partner in order.
    std::shared_ptr<engine::Menu> getMenu() const { return menu_; }
    // The list the partner rows scroll in.
    std::shared_ptr<engine::ScrollView> getPartnerView() const { return partnerView_; }
    std::shared_ptr<engine::Button> getCloseButton() const { return closeButton_; }


private:
    void build() override;
    // The partner menu, in a list on the panel between its band and "Close".
    void buildMenu(engine::Sprite& panel);
    // The partner an entry stands for, or nullptr.
    const RemoteSettings::ConsentPartner* partnerOf(const engine::Node* entry) const;

    // The partners as they were when the popup was built: an entry opens what it shows.
    std::vector<RemoteSettings::ConsentPartner> partners_;
    std::shared_ptr<engine::Menu> menu_;
    std::shared_ptr<engine::ScrollView> partnerView_;
    std::shared_ptr<engine::Button> closeButton_;
};
