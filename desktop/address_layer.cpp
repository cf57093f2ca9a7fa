/*
 * Builds a modal panel that shows an address and offers to copy or close it. The factory stores
 * the address and the copy callback, then builds the children, which read them. Button handlers
 * hold the layer weakly and lock it when touched, so a pending handler does nothing once the panel
 * is gone.
 */
#include "desktop/address_layer.h"

#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "util/back_key.h"

namespace desktop {

namespace {

// Stand-in screens are English and use a font every desktop has.
const char* const kFont = "Arial";
const engine::Rect kPanel(40, 380, 560, 400);
// Margin on both sides of the address text: 560 - 2 * 30 leaves a wrap width of 500.
constexpr float kInset = 30;

}  // namespace

std::shared_ptr<AddressLayer> AddressLayer::create(const std::string& url,
                                                   std::function<void(const std::string&)> copy) {
    auto layer = std::make_shared<AddressLayer>();
    layer->url_ = url;
    layer->copy_ = std::move(copy);
    // Runs after construction because build() asks the layer for weak and shared pointers to
    // itself, which need an owning shared_ptr. It also copies url_ into the label, so url_ must be
    // set by then.
    layer->build();
    return layer;
}

AddressLayer::AddressLayer() = default;

void AddressLayer::build() {
    const engine::Size size = engine::Director::getInstance().getVisibleSize();
    setFillColor(engine::Color4B(0, 0, 0, 160));
    setContentSize(size);
    setName(kName);

    auto panel = engine::LayerColor::create(engine::Color4B(20, 40, 70, 240), kPanel.size.width, kPanel.size.height);
    panel->setPosition(kPanel.origin);
    addChild(panel);
    const float width = kPanel.size.width - 2 * kInset;

    auto title = engine::Label::createWithTTF("Open this address (desktop stand-in)", kFont, 28);
    title->setPosition(kPanel.size.width / 2, kPanel.size.height - 45);
    panel->addChild(title);

    auto why = engine::Label::createWithTTF("No program on this desktop could open it.", kFont, 22);
    why->setTextColor(engine::Color4B(200, 200, 200, 255));
    why->setPosition(kPanel.size.width / 2, kPanel.size.height - 85);
    panel->addChild(why);

    // Addresses have no spaces to break at; the label wraps them anywhere.
    addressLabel_ = engine::Label::createWithTTF(url_, kFont, 24, engine::Size(width, 150),
                                                 engine::TextHAlignment::Center, engine::TextVAlignment::Center);
    addressLabel_->setTextColor(engine::Color4B(255, 230, 140, 255));
    addressLabel_->setPosition(kPanel.size.width / 2, kPanel.size.height / 2 + 10);
    panel->addChild(addressLabel_);

    // The layer owns the buttons and they own their handlers; a strong pointer here would form a
    // cycle and keep the panel alive after removal.
    std::weak_ptr<engine::Node> self = weak();
    copyButton_ = engine::Button::createWithTitle("Copy", kFont, 34, engine::Color3B(140, 220, 255));
    copyButton_->setPosition(kPanel.size.width / 2 - 120, 50);
    copyButton_->setOnTouchEnded([self] {
        const auto node = self.lock();
        if (!node) return;
        auto& layer = static_cast<AddressLayer&>(*node);
        if (layer.copy_) layer.copy_(layer.url_);
        layer.copyButton_->setTitleText("Copied");
    });
    panel->addChild(copyButton_);

    closeButton_ = engine::Button::createWithTitle("Close", kFont, 34, engine::Color3B(255, 120, 120));
    closeButton_->setPosition(kPanel.size.width / 2 + 120, 50);
    closeButton_->setOnTouchEnded([self] {
        // The locked pointer keeps the layer alive while its parent lets go of it.
        if (const auto node = self.lock()) node->removeFromParent();
    });
    panel->addChild(closeButton_);
    BackKey::pressOnBack(shared(), closeButton_);

    auto swallow = engine::TouchListener::create();
    swallow->setSwallowTouches(true);
    // Claiming every touch, together with swallowing, keeps the scene underneath from reacting
    // beside or behind the panel.
    swallow->onTouchBegan = [](const engine::Touch&) { return true; };
    addTouchListener(swallow);
}

}  // namespace desktop
