#include "remote/consent_popup.h"

#include <algorithm>

#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/menu.h"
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
// The row layout the partner list was drawn for; longer lists shrink to fit (see buildMenu).
constexpr int kPlannedRows = 20;

// Sets up a popup: the visible area in black at alpha 200, placed by its centre, and a
// listener that takes every touch so nothing below can be pressed.
std::shared_ptr<engine::TouchListener> makeModal(engine::LayerColor& popup) {
    popup.setFillColor(kOverlayColor);
    popup.setContentSize(engine::Director::getInstance().getVisibleSize());
    popup.setIgnoreAnchorPointForPosition(false);
    popup.setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    auto listener = engine::TouchListener::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](const engine::Touch&) { return true; };
    return listener;
}

// The shared panel art, centred a little above the popup's centre.
std::shared_ptr<engine::Sprite> addPanel(engine::LayerColor& popup) {
    const engine::Size size = popup.getContentSize();
    auto panel = engine::Sprite::create(Localize::getImagePath("case/case.png"));
    panel->setPosition(size.width / 2, size.height / 2 + kPanelRaise);
    popup.addChild(panel);
    return panel;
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

std::shared_ptr<ConsentPopup> ConsentPopup::create() {
    auto layer = std::make_shared<ConsentPopup>();
    layer->build();
    return layer;
}

ConsentPopup::ConsentPopup() = default;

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
    touchListener_ = makeModal(*this);
    auto panel = addPanel(*this);
    const engine::Size ps = panel->getContentSize();

    messageLabel_ = Utility::createCustomLabel(messageText(Singleton<RemoteSettings>::getInstance().consentMessage),
                                               kMessageFontSize, ps.width - kMessageMargin, kTextColor);
    const float messageHeight = messageLabel_->getContentSize().height;
    // A short message would reach up into the panel's coloured band; keep its top below it.
    const float highestCentre = ps.height - kPanelHeaderHeight - messageHeight / 2;
    messageLabel_->setPosition(ps.width / 2, std::min(ps.height - messageHeight + 20, highestCentre));
    panel->addChild(messageLabel_);

    std::weak_ptr<ConsentPopup> self = std::static_pointer_cast<ConsentPopup>(shared());
    partnersButton_ = engine::Button::createWithTitle(Localize::getString("consent_partners"), kTitleFont, kPartnersFontSize, kTitleColor);
    partnersButton_->setPosition(ps.width / 2, 2.5f * partnersButton_->getContentSize().height);
    partnersButton_->setOnTouchEnded([self] {
        if (auto layer = self.lock()) {
            Singleton<SoundManager>::getInstance().playSe(SoundManager::SeType::Tap);
            layer->openVendorInfo();
        }
    });
    panel->addChild(partnersButton_);

    consentButton_ = engine::Button::createWithTitle(Localize::getString("consent_agree"), kTitleFont, kConsentFontSize, kTitleColor);
    consentButton_->setPosition(ps.width / 2, consentButton_->getContentSize().height);
    consentButton_->setOnTouchEnded([self] {
        if (auto layer = self.lock()) {
            layer->consent();
        }
    });
    panel->addChild(consentButton_);
    // Consent is answered, never backed out of: a back press here is taken and does nothing.
    BackKey::onBack(shared(), [] {});
}

void ConsentPopup::onEnter() {
    engine::LayerColor::onEnter();
    // Removal from the tree drops a node's listeners, so it is attached on every entry.
    addTouchListener(touchListener_);
}

void ConsentPopup::consent() {
    Singleton<SoundManager>::getInstance().playSe(SoundManager::SeType::Tap);
    const auto keepAlive = shared();
    const auto callback = onConsent;
    if (callback) {
        callback();
    }
    removeFromParent();
}

void ConsentPopup::openVendorInfo() {
    auto list = PartnerListPopup::create();
    list->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    addChild(list);
}

// --- partner popup ----------------------------------------------------------------------------

std::shared_ptr<PartnerListPopup> PartnerListPopup::create() {
    auto layer = std::make_shared<PartnerListPopup>();
    layer->build();
    return layer;
}

PartnerListPopup::PartnerListPopup() = default;

void PartnerListPopup::build() {
    partners_ = Singleton<RemoteSettings>::getInstance().consentPartners;
    touchListener_ = makeModal(*this);
    auto panel = addPanel(*this);
    const engine::Size ps = panel->getContentSize();

    closeButton_ = engine::Button::createWithTitle(Localize::getString("consent_close"), kTitleFont, kCloseFontSize, kTitleColor);
    closeButton_->setPosition(ps.width / 2, closeButton_->getContentSize().height);
    std::weak_ptr<PartnerListPopup> self = std::static_pointer_cast<PartnerListPopup>(shared());
    closeButton_->setOnTouchEnded([self] {
        if (auto layer = self.lock()) {
            Singleton<SoundManager>::getInstance().playSe(SoundManager::SeType::Tap);
            layer->removeFromParent();
        }
    });
    panel->addChild(closeButton_);
    BackKey::pressOnBack(shared(), closeButton_);

    panel->addChild(buildMenu(ps));
}

std::shared_ptr<engine::Node> PartnerListPopup::buildMenu(const engine::Size& panel) {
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
    for (size_t i = 0; i < partners_.size(); ++i) {
        const RemoteSettings::ConsentPartner& partner = partners_[i];
        const int tag = int(i);
        addEntry(entryLabel(partner.name, kNameFontSize, kNameWidth, kTextColor), tag, nullptr);
        addEntry(entryLabel(Localize::getString("consent_privacy"), kLinkFontSize, kLinkWidth,
                            hasLink(partner.privacyUrl) ? kTextColor : kInactiveColor),
                 tag, &PartnerListPopup::privacyAction);
        addEntry(entryLabel(Localize::getString("consent_terms"), kLinkFontSize, kLinkWidth,
                            hasLink(partner.termsUrl) ? kTextColor : kInactiveColor),
                 tag, &PartnerListPopup::termAction);
    }
    menu_->alignItemsInColumns(std::vector<int>(kPlannedRows, 3));

    // Every partner stays listed: the player consents to all of them. Rows that would run
    // into the panel's band or the "Close" button shrink together, centred where they were.
    float top = 0;
    float bottom = 0;
    for (const auto& child : menu_->getChildren()) {
        const engine::Rect box = child->getBoundingBox();
        top = std::max(top, box.getMaxY());
        bottom = std::min(bottom, box.getMinY());
    }
    const float closeTop = closeButton_->getPositionY() + closeButton_->getContentSize().height / 2;
    const float room = 2 * std::min(panel.height / 2 - closeTop - kListMargin,
                                    panel.height / 2 - kPanelHeaderHeight - kListMargin);
    const float rowsHeight = std::max(top, -bottom) * 2;
    auto holder = engine::Node::create();
    holder->setPosition(panel.width / 2, panel.height / 2);
    if (rowsHeight > room && room > 0) {
        holder->setScale(room / rowsHeight);
    }
    menu_->setPosition(0, 0);
    holder->addChild(menu_);
    return holder;
}

void PartnerListPopup::onEnter() {
    engine::LayerColor::onEnter();
    addTouchListener(touchListener_);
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
