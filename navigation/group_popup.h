// group_popup.h — the group popup: every stage of one group as a card on a scrolling
// panel, over the stage list it covers. A card that is not locked chooses its stage; a locked
// one only on the 40th press in a row. Depends on the catalogue, stage_cards.h and the engine's
// colour layer, sprite, button and scroll view.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ui/modal_popup.h"
#include "navigation/stage_cards.h"

namespace engine {
class Button;
class ScrollView;
class Sprite;
}  // namespace engine

class GroupPopup : public ModalPopup {
public:
    // The stages of a group (0-based) on a dimmed 640 x 870 layer (ModalPopup::open builds
    // it). While owner (the stage list) runs an action, presses on the cards are ignored.
    GroupPopup(Key key, int groupIndex, const std::shared_ptr<engine::Node>& owner);

    // Called with the stage id of the chosen card.
    std::function<void(int)> onStageSelected;

    std::shared_ptr<engine::ScrollView> getScrollArea() const { return scrollArea; }
    std::shared_ptr<engine::Button> getCloseButton() const { return closeButton; }
    // The stage cards, in list order (tag: stage id).
    const std::vector<std::shared_ptr<engine::Sprite>>& getCards() const { return cards; }
    // The presses on the cards, locked ones counted.
    const StageCards::CardPress& getPress() const { return press; }

private:
    void build() override;
    // Fills the panel with the group's stage cards.
    void fillList();
    // The close button makes no sound.
    void closeSilently();
    // The card a press at worldPoint lies on, or null (outside the panel's scroll area or
    // between cards).
    std::shared_ptr<engine::Sprite> cardAt(const engine::Node& content, const engine::Vec2& worldPoint) const;
    void attachCardPresses(const std::shared_ptr<engine::Node>& content);

    int groupIndex;
    std::weak_ptr<engine::Node> owner_;
    std::shared_ptr<engine::Sprite> panel;
    std::shared_ptr<engine::ScrollView> scrollArea;
    std::shared_ptr<engine::Button> closeButton;
    std::vector<std::shared_ptr<engine::Sprite>> cards;
    StageCards::CardPress press;
};
