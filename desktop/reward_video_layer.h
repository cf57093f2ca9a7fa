// reward_video_layer.h — the desktop stand-in for a reward video: a full-screen countdown
// with a close button, over everything else in the running scene, swallowing every touch.
// Watching to the end reports success; the close button, or the scene going away first,
// reports failure. Exactly one report per video. Depends on the engine's widgets.
#pragma once

#include <functional>
#include <memory>

#include "engine/widgets/color_layer.h"

namespace engine {
class Label;
class Button;
}  // namespace engine

namespace desktop {

class RewardVideoLayer : public engine::LayerColor {
public:
    // How long the stand-in video plays, in stepped seconds.
    static constexpr float kSeconds = 5.0f;
    // Above anything a screen adds.
    static constexpr int kZOrder = 1 << 30;

    // A video that reports through onFinish(watched) once; add it with kZOrder.
    static std::shared_ptr<RewardVideoLayer> create(std::function<void(bool watched)> onFinish);
    RewardVideoLayer();

    // The close button's action: ends the video early (a failure).
    void close();
    float getRemainingSeconds() const;
    std::shared_ptr<engine::Button> getCloseButton() const { return closeButton_; }

    void onEnter() override;
    void onExit() override;

private:
    void build();
    void tick(float dt);
    // Reports once, then removes the layer.
    void finish(bool watched);

    std::function<void(bool)> onFinish_;
    std::shared_ptr<engine::Label> countdown_;
    std::shared_ptr<engine::Button> closeButton_;
    float elapsed_ = 0;
    bool finished_ = false;
};

}  // namespace desktop
