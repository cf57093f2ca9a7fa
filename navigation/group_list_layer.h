// group_list_layer.h — the stage list: each group of the catalogue as a block (title with
// its cleared/total count, preview cards of its first three stages, an open button), in one
// vertical scroll area. A preview card chooses its stage; the open button or a tap on the
// title opens the group popup (GroupPopup). Building the list opens section 1 of every
// group's first stage, so every group can be started. A block is placed (its title measured) and made
// when it comes within a view's height of the view, so a list of fifty thousand stages opens
// as fast as one of ten.
// Depends on the catalogue, stage_cards.h, group_popup.h and the engine's widgets.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/node.h"
#include "navigation/stage_cards.h"

namespace engine {
class Button;
class ScrollView;
class Sprite;
}  // namespace engine

class GroupPopup;

class GroupListLayer : public engine::Layer {
public:
    // The 640 x 870 list placed by its centre, with its scroll area; empty until resetScroll.
    static std::shared_ptr<GroupListLayer> create();

    // Rebuilds the whole list from the catalogue and the current progress.
    void resetScroll();
    void onEnter() override;
    // Opens the popup of a group (0-based) over the list; returns it.
    std::shared_ptr<GroupPopup> openGroup(int groupIndex);

    // Called with the id of the chosen stage.
    std::function<void(int)> onStageSelected;

    // --- state, read by tests --------------------------------------------------------------
    std::shared_ptr<engine::ScrollView> scrollArea;
    // What has been made of the current build (the blocks near the view), in group order.
    // The group titles (tag: group index).
    std::vector<std::shared_ptr<engine::Sprite>> titleSprites;
    // Preview cards (tag: stage id) and open buttons of the current build, in group order.
    std::vector<std::shared_ptr<engine::Button>> previewCards;
    std::vector<std::shared_ptr<engine::Button>> openButtons;
    StageCards::CardPress titlePress;

private:
    struct Block {
        bool made = false;
        int stagesBefore = 0;
        float top = 0, bottom = 0;  // distances from the content's top edge, once placed
        std::shared_ptr<engine::Sprite> title;  // made when the block is placed
        std::vector<std::shared_ptr<engine::Button>> cards;
        std::shared_ptr<engine::Button> open;
    };

    void build();
    // Places the blocks not yet placed, in order, until one ends below `distance` (from the
    // content's top edge), measuring their titles.
    void layOutThrough(float distance, float contentHeight);
    // Makes the blocks not yet made that lie within a view's height of the view.
    void makeBlocksNearView();
    // Makes group g's block, its top at `top` (distance from the content's top edge).
    void addGroupBlock(engine::Node& content, int groupIndex, float top);
    std::shared_ptr<engine::Button> addPreviewCard(engine::Node& content, int stageId, int positionInGroup, float y);
    // True while the stage scene slides the list: presses are ignored then.
    bool isSliding() const;
    void attachTitlePresses(const std::shared_ptr<engine::Node>& content);

    std::vector<Block> blocks_;
    size_t laidOut_ = 0;  // blocks_[0, laidOut_) are placed
    float frameHeight_ = 0, buttonHeight_ = 0;
    std::weak_ptr<engine::Node> content_;
};
