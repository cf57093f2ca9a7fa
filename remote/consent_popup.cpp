#include "remote/consent_popup.h"

#include <algorithm>

#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "host/native_manager.h"
#include "host/sound_manager.h"
#include "util/back_key.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "util/utility.h"

namespace {

const char* const kCompanyName = "QUORVANE LLC.";
const char* const kCompanyPlaceholder = "%D_NAME%";
// What a terms URL holds when the partner has no terms.
const char* const kNoLink = "nothing";

const engine::Color4B kOverlayColor(0, 0, 0, 200);
const engine::Color4B kTextColor(0, 0, 0, 255);
const engine::Color4B kInactiveColor(153, 153, 153, 255);
const engine::Color3B kTitleColor(0, 0, 0);
const char* const kTitleFont = "Arial";

// The panel sits this far above the popup's centre.
constexpr float kPanelRaise = 110;
// Height of the coloured band across the top of "case/case.png"; text stays below it.
constexpr float kPanelHeaderHeight = 95;

constexpr float kMessageFontSize = 28;
constexpr float kMessageMargin = 80;
constexpr float kPartnersFontSize = 42;
constexpr float kConsentFontSize = 48;

constexpr float kNameFontSize = 20;
constexpr float kNameWidth = 200;
constexpr float kLinkFontSize = 24;
constexpr float kLinkWidth = 250;
constexpr float kCloseFontSize = 50;
// Space kept between the partner rows and the band or the "Close" button.
constexpr float kListMargin = 10;

// The shared panel art, centred a little above the popup's centre.
std::shared_ptr<engine::Sprite> addPanel(engine::LayerColor& popup) {
    const engine::Size size = popup.getContentSize();
    auto panel = engine::Sprite::create(Localize::getImagePath("case/case.png"));
    panel->setPosition(size.width / 2, size.height / 2 + kPanelRaise);
    popup.addChild(panel);
    return panel;
}

// A vertical list across the panel between two heights (panel coordinates), for the parts
// that can be longer than the room they get: the message, the partner rows. The buttons stay
// outside it, always in sight.
std::shared_ptr<engine::ScrollView> addScrollingArea(engine::Sprite& panel, float bottom, float top) {
    const float width = panel.getContentSize().width - kMessageMargin / 2;
    auto area = engine::ScrollView::create(engine::Size(width, std::max(top - bottom, 0.0f)));
    area->setPosition(kMessageMargin / 4, bottom);
    area->setScrollBarAutoHide(false);
    panel.addChild(area);
    return area;
}

// Puts content (anchored at its centre) at the top of area, the list as tall as it needs.
void fillFromTop(engine::ScrollView& area, const std::shared_ptr<engine::Node>& content, float contentHeight) {
    const engine::Size view = area.getContentSize();
    const float inner = std::max(contentHeight + 2 * kListMargin, view.height);
    area.setInnerContainerSize(engine::Size(view.width, inner));
    content->setPosition(view.width / 2, inner - kListMargin - contentHeight / 2);
    area.addContent(content);
    area.jumpToTop();
}

bool hasLink(const std::string& url) {
    return !url.empty() && url != kNoLink;
}

// A centred entry label that wraps at `wrapWidth`. NOTE: a wrapping label is as wide as its
// wrap width, and the entries of a row overlap at these widths; a one-line text gets a box
// as wide as itself instead, so a press on "Policy" cannot land on "Terms". It looks the same.
std::shared_ptr<engine::Label> entryLabel(const std::string& text, float fontSize, float wrapWidth,
                                          const engine::Color4B& color) {
    auto label = Utility::createCustomLabel(text, fontSize, 0, color);
    label->setDimensions(std::min(label->getContentSize().width, wrapWidth), 0);
    label->setHorizontalAlignment(engine::TextHAlignment::Center);
    return label;
}

}  // namespace

// --- consent popup ----------------------------------------------------------------------------

ConsentPopup::ConsentPopup(Key key) : ModalPopup(key, kOverlayColor) {}

std::string ConsentPopup::messageText(const std::string& message) {
    if (message.empty()) {
        return Localize::getString("consent_fallback");
    }
    std::string text = message;
    const size_t at = text.find(kCompanyPlaceholder);
    if (at != std::string::npos) {
        text.replace(at, std::char_traits<char>::length(kCompanyPlaceholder), kCompanyName);
    }
    return text;
}

void ConsentPopup::build() {
    auto panel = addPanel(*this);
    const engine::Size ps = panel->getContentSize();

    partnersButton_ = engine::Button::createWithTitle(Localize::getString("consent_partners"), kTitleFont, kPartnersFontSize, kTitleColor);
    partnersButton_->setPosition(ps.width / 2, 2.5f * partnersButton_->getContentSize().height);
    onRelease(*partnersButton_, &ConsentPopup::partners);
    panel->addChild(partnersButton_);

    consentButton_ = engine::Button::createWithTitle(Localize::getString("consent_agree"), kTitleFont, kConsentFontSize, kTitleColor);
    consentButton_->setPosition(ps.width / 2, consentButton_->getContentSize().height);
    onRelease(*consentButton_, &ConsentPopup::consent);
    panel->addChild(consentButton_);

    // The message scrolls between the band and "Our Partners": any length stays readable and
    // both buttons stay where they are.
    const float partnersTop = partnersButton_->getPositionY() + partnersButton_->getContentSize().height / 2;
    messageView_ = addScrollingArea(*panel, partnersTop + kListMargin, ps.height - kPanelHeaderHeight - kListMargin);
    messageLabel_ = Utility::createCustomLabel(messageText(Singleton<RemoteSettings>::getInstance().consentMessage),
                                               kMessageFontSize, ps.width - kMessageMargin, kTextColor);
    fillFromTop(*messageView_, messageLabel_, messageLabel_->getContentSize().height);
    // Consent is answered, never backed out of: a back press here is taken and does nothing.
    BackKey::onBack(shared(), [] {});
}

void ConsentPopup::consent() { closeWith(onConsent); }

void ConsentPopup::partners() {
    playTapSound();
    openVendorInfo();
}

void ConsentPopup::openVendorInfo() { ModalPopup::open<PartnerListPopup>(*this); }

// --- partner popup ----------------------------------------------------------------------------

PartnerListPopup::PartnerListPopup(Key key)
    : ModalPopup(key, kOverlayColor), partners_(Singleton<RemoteSettings>::getInstance().consentPartners) {}

void PartnerListPopup::build() {
    auto panel = addPanel(*this);
    const engine::Size ps = panel->getContentSize();

    closeButton_ = engine::Button::createWithTitle(Localize::getString("consent_close"), kTitleFont, kCloseFontSize, kTitleColor);
    closeButton_->setPosition(ps.width / 2, closeButton_->getContentSize().height);
    onRelease(*closeButton_, &PartnerListPopup::close);
    panel->addChild(closeButton_);
    BackKey::pressOnBack(shared(), closeButton_);

    buildMenu(*panel);
}

void PartnerListPopup::buildMenu(engine::Sprite& panel) {
    menu_ = engine::Menu::create({});
    std::weak_ptr<PartnerListPopup> self = std::static_pointer_cast<PartnerListPopup>(shared());
    const auto addEntry = [this, self](std::shared_ptr<engine::Label> label, int tag,
                                       void (PartnerListPopup::*action)(engine::Node*)) {
        std::shared_ptr<engine::MenuItemLabel> item;
        if (action) {
            // The action receives its own entry, which only exists once created.
            auto slot = std::make_shared<std::weak_ptr<engine::MenuItemLabel>>();
            item = engine::MenuItemLabel::create(label, [self, action, slot] {
                auto layer = self.lock();
                auto entry = slot->lock();
                if (layer && entry) {
                    ((*layer).*action)(entry.get());
                }
            });
            *slot = item;
        } else {
            item = engine::MenuItemLabel::create(label, nullptr);
        }
        item->setTag(tag);
        menu_->addItem(item);
    };
    // A long name wraps before it reaches the "Privacy Policy" column: the columns' centres are
    // a quarter of the menu's width apart.
    const float columnStep = menu_->getContentSize().width / 4;
    const float privacyWidth =
        entryLabel(Localize::getString("consent_privacy"), kLinkFontSize, kLinkWidth, kTextColor)->getContentSize().width;
    const float nameWidth = std::min(kNameWidth, 2 * (columnStep - privacyWidth / 2 - kListMargin));
    for (size_t i = 0; i < partners_.size(); ++i) {
        const RemoteSettings::ConsentPartner& partner = partners_[i];
        const int tag = int(i);
        addEntry(entryLabel(partner.name, kNameFontSize, nameWidth, kTextColor), tag, nullptr);
        addEntry(entryLabel(Localize::getString("consent_privacy"), kLinkFontSize, kLinkWidth,
                            hasLink(partner.privacyUrl) ? kTextColor : kInactiveColor),
                 tag, &PartnerListPopup::privacyAction);
        addEntry(entryLabel(Localize::getString("consent_terms"), kLinkFontSize, kLinkWidth,
                            hasLink(partner.termsUrl) ? kTextColor : kInactiveColor),
                 tag, &PartnerListPopup::termAction);
    }
    // One row per partner, however many: every partner stays listed, since the player consents
    // to all of them, and the rows scroll between the band and "Close" at their own size.
    menu_->alignItemsInColumns(std::vector<int>(std::max<size_t>(partners_.size(), 1), 3));
    float top = 0;
    float bottom = 0;
    for (const auto& child : menu_->getChildren()) {
        const engine::Rect box = child->getBoundingBox();
        top = std::max(top, box.getMaxY());
        bottom = std::min(bottom, box.getMinY());
    }
    const float closeTop = closeButton_->getPositionY() + closeButton_->getContentSize().height / 2;
    partnerView_ = addScrollingArea(panel, closeTop + kListMargin,
                                    panel.getContentSize().height - kPanelHeaderHeight - kListMargin);
    // The rows lie symmetrically about the menu's origin, so the origin is their centre.
    fillFromTop(*partnerView_, menu_, std::max(top, -bottom) * 2);
}

const RemoteSettings::ConsentPartner* PartnerListPopup::partnerOf(const engine::Node* entry) const {
    if (!entry || entry->getTag() < 0 || size_t(entry->getTag()) >= partners_.size()) {
        return nullptr;
    }
    return &partners_[size_t(entry->getTag())];
}

void PartnerListPopup::privacyAction(engine::Node* entry) {
    const RemoteSettings::ConsentPartner* partner = partnerOf(entry);
    if (partner && hasLink(partner->privacyUrl)) {
        NativeManager::openURL(partner->privacyUrl);
    }
}

void PartnerListPopup::termAction(engine::Node* entry) {
    const RemoteSettings::ConsentPartner* partner = partnerOf(entry);
    if (partner && hasLink(partner->termsUrl)) {
        NativeManager::openURL(partner->termsUrl);
    }
}
