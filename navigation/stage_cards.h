// stage_cards.h — what the stage lists and the section list share: the card frame and status
// icons, the card labels, the number format filled safely, and the press rule of a card list
// (a vertical drag cancels a press; a locked card is taken only on the 40th press in a row).
// Depends on the catalogue's status values, Localize, UtilString, Utility and the engine's nodes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {
class Label;
class Node;
class ScrollView;
class Sprite;
}  // namespace engine

namespace StageCards {

// The colour of every card label and list count.
extern const engine::Color4B kTextColor;

// The localized card image of a status: the lock frame for Locked, the open frame otherwise.
std::string frameImage(int32_t status);
// Adds the status icons of an Open or Cleared card (nothing for any other value).
void addStatusIcons(engine::Node& card, int32_t status);
// format with its first "%d" replaced by number and "%%" by "%"; every other character, other
// conversions included, is kept as text. NOTE: string tables are data, never printf formats.
std::string fillNumber(const std::string& format, int number);
// Adds the name box at the card's bottom (wrapping at card width - inset, 50 high, its left
// edge shift left of the card's middle) and, above it at the card's top, the number line
// (size 30, wrapping at half the card's width) starting where the name starts, so the two
// read as one column.
void addNumberAndName(engine::Node& card, const std::string& number, const std::string& name, float fontSize,
                      float inset, float shift);
// Height of a localized image (0 when it is missing).
float imageHeight(const std::string& name);
// True when the press lies inside node's own rectangle (its content, wherever it is drawn).
bool containsPress(const engine::Node& node, const engine::Vec2& worldPoint);
// Makes list a layer of that size placed by its centre, holding a vertical scroll area of the
// same size at its centre; returns the scroll area.
std::shared_ptr<engine::ScrollView> buildListFrame(engine::Node& list, const engine::Size& size);
// The card of content under a press that lies inside the visible area, or nullptr.
std::shared_ptr<engine::Sprite> cardUnderPress(const engine::Node& visibleArea, const engine::Node& content,
                                               const std::vector<std::shared_ptr<engine::Sprite>>& cards,
                                               const engine::Vec2& worldPoint);

// The press in progress on a list of cards, and the presses begun on locked cards.
class CardPress {
public:
    // Locked presses before the one that goes through.
    static constexpr int kLockedPressesIgnored = 39;
    // Vertical travel beyond which a press becomes a scroll.
    static constexpr float kDragCancel = 100;
    // While a listener of this custom event is registered (author mode), a locked card is taken
    // at its first press, like an open one.
    static constexpr const char* kOpenEveryCardEvent = "author_open_every_card";

    // A press began on card: an unlocked card is taken and the locked count starts over; a
    // locked one adds to the count and is taken only once 39 locked presses came before it.
    void begin(const std::shared_ptr<engine::Node>& card, bool locked, const engine::Vec2& at);
    // Forgets the card of an earlier press (a new press begins, or the touch was cancelled).
    void forget() { card_.reset(); }
    // Forgets the card once the press has moved more than kDragCancel vertically.
    void move(const engine::Vec2& at);
    // The card the press chose, forgotten now; null when there is none (or it is gone).
    std::shared_ptr<engine::Node> end();
    int lockedPressCount() const { return lockedPresses_; }

private:
    std::weak_ptr<engine::Node> card_;
    engine::Vec2 start_;
    int lockedPresses_ = 0;
};

// The card a new press at a point lies on (setting locked for a locked one), or nullptr when
// the press takes no card.
using CardLookup = std::function<std::shared_ptr<engine::Node>(const engine::Vec2& at, bool& locked)>;
// What a list does with the card a press chose.
using CardChosen = std::function<void(const std::shared_ptr<engine::Node>& card)>;

// Listens on content for presses on its cards, following press (a member of list, which must
// own content). Not swallowed: the scroll area below still follows the touch, so a drag
// scrolls. Once list is gone the listener does nothing.
void attachCardPresses(const std::shared_ptr<engine::Node>& content, const std::shared_ptr<engine::Node>& list,
                       CardPress& press, CardLookup lookup, CardChosen chosen);

}  // namespace StageCards
