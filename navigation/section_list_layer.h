// section_list_layer.h — the section list: the sections of one stage as cards with their
// number, name and status, in one vertical scroll area. A section that is not locked is
// chosen by a press; a locked one only on the 40th press in a row (counted across fills).
// Depends on the catalogue, stage_cards.h and the engine's sprite and scroll view.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/node.h"
#include "navigation/stage_cards.h"

namespace engine {
class ScrollView;
class Sprite;
}  // namespace engine

class SectionListLayer : public engine::Layer {
public:
    // The 640 x 870 list placed by its centre, with its scroll area; empty until resetScroll.
    static std::shared_ptr<SectionListLayer> create();

    // Throws the current cards away and lists the sections of a stage, by id 1 to n, from the
    // top of the list.
    void resetScroll(int stageId);

    // Called with (stage id, section id) once per completed choice.
    std::function<void(int, int)> onSectionSelected;

    // --- state, read by tests --------------------------------------------------------------
    std::shared_ptr<engine::ScrollView> scrollArea;
    int stageId = 0;
    // The section cards of the current fill, in list order (tag: section id).
    std::vector<std::shared_ptr<engine::Sprite>> cards;
    // Outlives each fill: locked presses on different stages add up.
    StageCards::CardPress press;

private:
    void build();
    // The card a press at worldPoint lies on, or null (outside the list or between cards).
    std::shared_ptr<engine::Sprite> cardAt(const engine::Node& content, const engine::Vec2& worldPoint) const;
    void attachCardPresses(const std::shared_ptr<engine::Node>& content);

    // Ids in 1..n that the stage lacks: their cards show locked and are never chosen.
    std::set<int> missingSections_;
};
