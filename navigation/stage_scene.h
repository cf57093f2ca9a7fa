// stage_scene.h — the stage scene: the stage list and, one width to the right, the section list of
// one stage, sliding between them; a counter of cleared sections and a back button.
// Depends on the stage and section lists and the engine's layers.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/node.h"

namespace engine {
class Button;
class Label;
class Scene;
class Sprite;
}  // namespace engine

class SectionListLayer;
class GroupListLayer;

class StageScene : public engine::Layer {
public:
    // A new scene holding one Stage layer (node name "main_layer").
    static std::shared_ptr<engine::Scene> createScene();
    // Replaces every scene with a fresh stage scene inside a 0.5 s fade through black, so the
    // stage scene left under a pushed play scene is released rather than piling up.
    static void open();
    // Builds the layer (call once, right after make_shared).
    void init();

    // Shows the section list of a stage / the stage list.
    void moveView(int stageId);
    void backView();

    // Each time the scene is shown: fresh lists and counter, back on the stage view.
    void onBecameVisible() override;

    // --- state, read by tests --------------------------------------------------------------
    std::shared_ptr<engine::Sprite> background;
    std::shared_ptr<engine::Label> counterLabel;
    std::shared_ptr<engine::Button> backButton;
    std::shared_ptr<GroupListLayer> groupList;
    std::shared_ptr<SectionListLayer> sectionList;
    // What the back button does in the current view.
    std::function<void()> backAction;

private:
    // Rebuilds the stage list and sets the counter from the current progress.
    void refresh();
    // Moves both lists over 0.5 s so the stage list's x is stageListX (y kept).
    void slideTo(float stageListX);
    // Parks backAction on leaving for the top screen.
    void setBackToTop();

    // True from init until the first showing: the lists built in init are still current.
    bool builtForFirstShow_ = false;
};
