// stage_scene.h — the stage scene: the stage list and, one width to the right, the section list of
// one stage, sliding between them; a counter of cleared sections and a back button.
// Depends on the stage and section lists and the engine's scene.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/node.h"

namespace engine {
class Button;
class Label;
class Sprite;
}  // namespace engine

class SectionListLayer;
class GroupListLayer;

class StageScene : public engine::Scene {
public:
    // The stage scene on its stage view (engine::Scene::make builds it).
    explicit StageScene(Key key);
    // Replaces every scene with a fresh stage scene inside a 0.5 s fade through black, so the
    // stage scene left under a pushed play scene is released rather than piling up.
    static void open();

    // Shows the section list of a stage / the stage list.
    void moveView(int stageId);
    void backView();

    // Each time the scene is shown: fresh lists and counter, back on the stage view.
    void onBecameVisible() override;

    std::shared_ptr<engine::Sprite> getBackground() const { return background; }
    // The count of cleared sections, "cleared/all".
    std::shared_ptr<engine::Label> getCounterLabel() const { return counterLabel; }
    std::shared_ptr<engine::Button> getBackButton() const { return backButton; }
    std::shared_ptr<GroupListLayer> getGroupList() const { return groupList; }
    std::shared_ptr<SectionListLayer> getSectionList() const { return sectionList; }

private:
    // The background, counter, back button and both lists.
    void build() override;
    // Rebuilds the stage list and sets the counter from the current progress.
    void refresh();
    // Moves both lists over 0.5 s so the stage list's x is stageListX (y kept).
    void slideTo(float stageListX);
    // Parks backAction on leaving for the top screen.
    void setBackToTop();

    std::shared_ptr<engine::Sprite> background;
    std::shared_ptr<engine::Label> counterLabel;
    std::shared_ptr<engine::Button> backButton;
    std::shared_ptr<GroupListLayer> groupList;
    std::shared_ptr<SectionListLayer> sectionList;
    // What the back button does in the current view.
    std::function<void()> backAction;
    // True from build until the first showing: the lists built then are still current.
    bool builtForFirstShow_ = false;
};
