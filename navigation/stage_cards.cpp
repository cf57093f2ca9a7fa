/*
 * Draws the parts that cards have in common and decides when a touch on a card counts as a choice.
 * The drawing helpers place labels and icons from the card's content size, so the card needs its
 * frame image first. attachCardPresses() joins a list's touches to its CardPress: the list's
 * lookup names the card, begin() takes or refuses it, move() drops it after a long drag, and end()
 * hands it to the list's chosen callback. The locked count lives in the CardPress, so it carries
 * over from one touch to the next.
 */
#include "navigation/stage_cards.h"

#include <cmath>

#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/events/event_dispatcher.h"
#include "engine/events/touch.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "util/localize.h"
#include "util/util_string.h"
#include "util/utility.h"

namespace StageCards {

// The header's extern declaration gives this constant external linkage; a namespace-scope const
// would otherwise be private to this file.
const engine::Color4B kTextColor(10, 10, 10, 255);

namespace {

constexpr float kNumberFontSize = 30;
constexpr float kNumberTopInset = 15;
constexpr float kNameHeight = 50;
constexpr float kClearIconInset = 40;

std::shared_ptr<engine::Sprite> addIcon(engine::Node& card, const std::string& name) {
    auto icon = engine::Sprite::create(Localize::getImagePath(name));
    card.addChild(icon);
    return icon;
}

}  // namespace

std::string frameImage(int32_t status) {
    const bool locked = status == StageManager::Locked;
    return Localize::getImagePath(locked ? "stage/frame_lock.png" : "stage/frame_open.png");
}

void addStatusIcons(engine::Node& card, int32_t status) {
    const engine::Size size = card.getContentSize();
    if (status == StageManager::Open) {
        auto fresh = addIcon(card, "stage/new_icon.png");
        // The centre lies one icon width from the edge, which leaves half an icon free: a 60 wide
        // icon covers 30 to 90.
        fresh->setPosition(fresh->getContentSize().width, size.height / 2);
        auto unlocked = addIcon(card, "stage/lock_open.png");
        unlocked->setPosition(size.width - unlocked->getContentSize().width, size.height / 2);
    } else if (status == StageManager::Cleared) {
        auto clear = addIcon(card, "stage/icon_clear.png");
        // Puts the icon's right edge 40 from the card's: on a 600 wide card an 80 wide icon is
        // centred at 520 and ends at 560.
        clear->setPosition(size.width - clear->getContentSize().width / 2 - kClearIconInset, size.height / 2);
    }
}

std::string fillNumber(const std::string& format, int number) {
    return UtilString::fillPlaceholders(format, 'd', {std::to_string(number)});
}

void addNumberAndName(engine::Node& card, const std::string& number, const std::string& name, float fontSize,
                      float inset, float shift) {
    const engine::Size size = card.getContentSize();
    // Left edge of both labels: 180 on a 600 wide card with a shift of 120. Labels are positioned
    // by their centre, so half of each label's width is added below.
    const float left = size.width / 2 - shift;
    const float width = size.width - inset;
    auto nameLabel = Utility::createCustomLabel(name, fontSize, width, kTextColor);
    // Has to come before the position, which is worked out from the label's content size.
    nameLabel->setDimensions(width, kNameHeight);
    nameLabel->setPosition(left + nameLabel->getContentSize().width / 2, nameLabel->getContentSize().height / 2);
    card.addChild(nameLabel);

    auto numberLabel = Utility::createCustomLabel(number, kNumberFontSize, size.width / 2, kTextColor);
    const engine::Size numberSize = numberLabel->getContentSize();
    numberLabel->setPosition(left + numberSize.width / 2, size.height - numberSize.height / 2 - kNumberTopInset);
    card.addChild(numberLabel);
}

float imageHeight(const std::string& name) {
    // Creates a sprite just to measure it, so callers do better to ask once per list than once per
    // card.
    return engine::Sprite::create(Localize::getImagePath(name))->getContentSize().height;
}

bool containsPress(const engine::Node& node, const engine::Vec2& worldPoint) {
    const engine::Size size = node.getContentSize();
    return engine::Rect(0, 0, size.width, size.height).containsPoint(node.convertToNodeSpace(worldPoint));
}

std::shared_ptr<engine::ScrollView> buildListFrame(engine::Node& list, const engine::Size& size) {
    list.setContentSize(size);
    // With the anchor honoured and set to the middle, the caller's setPosition places the list's
    // centre.
    list.setIgnoreAnchorPointForPosition(false);
    list.setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    auto scrollArea = engine::ScrollView::create(size);
    scrollArea->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    scrollArea->setPosition(size.width / 2, size.height / 2);
    list.addChild(scrollArea);
    return scrollArea;
}

std::shared_ptr<engine::Sprite> cardUnderPress(const engine::Node& visibleArea, const engine::Node& content,
                                               const std::vector<std::shared_ptr<engine::Sprite>>& cards,
                                               const engine::Vec2& worldPoint) {
    if (!containsPress(visibleArea, worldPoint)) {
        return nullptr;
    }
    // The bounding boxes are compared in content's space, so content must be the direct parent of
    // the cards.
    const engine::Vec2 local = content.convertToNodeSpace(worldPoint);
    for (const auto& card : cards) {
        if (card->getBoundingBox().containsPoint(local)) {
            return card;
        }
    }
    return nullptr;
}

void CardPress::begin(const std::shared_ptr<engine::Node>& card, bool locked, const engine::Vec2& at) {
    // Cleared first, so a refused locked press leaves nothing for end() to return.
    card_.reset();
    if (!locked || engine::Director::getInstance().getEventDispatcher().customListenerCount(kOpenEveryCardEvent) > 0) {
        card_ = card;
        lockedPresses_ = 0;
    } else if (lockedPresses_++ >= kLockedPressesIgnored) {
        card_ = card;
        lockedPresses_ = 0;
    }
    start_ = at;
}

void CardPress::move(const engine::Vec2& at) {
    // Measured from where the press began, not summed up: exactly 100 still holds, and moving back
    // does not restore a dropped card.
    if (std::fabs(at.y - start_.y) > kDragCancel) {
        card_.reset();
    }
}

std::shared_ptr<engine::Node> CardPress::end() {
    auto card = card_.lock();
    card_.reset();
    return card;
}

void attachCardPresses(const std::shared_ptr<engine::Node>& content, const std::shared_ptr<engine::Node>& list,
                       CardPress& press, CardLookup lookup, CardChosen chosen) {
    const std::weak_ptr<engine::Node> weakList = list;
    // A raw pointer into list, valid only while list lives, which is why every callback checks
    // weakList before using it.
    CardPress* const following = &press;
    auto listener = engine::TouchListener::create();
    listener->onTouchBegan = [weakList, following, lookup = std::move(lookup)](const engine::Touch& touch) {
        if (weakList.expired()) {
            return false;
        }
        // A press between cards never reaches begin(), so without this the card of an earlier
        // touch could still be chosen at its end. The locked count is left as it is.
        following->forget();
        bool locked = false;
        if (auto card = lookup(touch.getLocation(), locked)) {
            following->begin(card, locked, touch.getLocation());
        }
        return true;
    };
    listener->onTouchMoved = [weakList, following](const engine::Touch& touch) {
        if (!weakList.expired()) {
            following->move(touch.getLocation());
        }
    };
    listener->onTouchEnded = [weakList, following, chosen = std::move(chosen)](const engine::Touch&) {
        const auto keepAlive = weakList.lock();  // the choice may remove the list
        if (!keepAlive) {
            return;
        }
        if (auto card = following->end()) {
            chosen(card);
        }
    };
    listener->onTouchCancelled = [weakList, following](const engine::Touch&) {
        if (!weakList.expired()) {
            following->forget();
        }
    };
    content->addTouchListener(listener);
}

}  // namespace StageCards
