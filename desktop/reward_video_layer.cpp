#include "desktop/reward_video_layer.h"

#include <cmath>
#include <string>

#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "util/back_key.h"

namespace desktop {

namespace {

// Stand-in screens are English and use a font every desktop has.
const char* const kFont = "Arial";
// Frame steps of 1/60 s do not add up to exactly kSeconds in float.
const float kSlack = 1e-4f;

}  // namespace

std::shared_ptr<RewardVideoLayer> RewardVideoLayer::create(std::function<void(bool)> onFinish) {
    auto layer = std::make_shared<RewardVideoLayer>();
    layer->onFinish_ = std::move(onFinish);
    layer->build();
    return layer;
}

RewardVideoLayer::RewardVideoLayer() = default;

void RewardVideoLayer::build() {
    const engine::Size size = engine::Director::getInstance().getVisibleSize();
    setFillColor(engine::Color4B(10, 10, 30, 235));
    setContentSize(size);
    setName("desktop_reward_video");

    auto title = engine::Label::createWithTTF("Reward video (desktop stand-in)", kFont, 34);
    title->setPosition(size.width / 2, size.height * 0.62f);
    addChild(title);

    countdown_ = engine::Label::createWithTTF("", kFont, 120);
    countdown_->setPosition(size.width / 2, size.height / 2);
    addChild(countdown_);

    auto hint = engine::Label::createWithTTF("Watch to the end to earn the reward", kFont, 26);
    hint->setTextColor(engine::Color4B(200, 200, 200, 255));
    hint->setPosition(size.width / 2, size.height * 0.40f);
    addChild(hint);

    closeButton_ = engine::Button::createWithTitle("Close", kFont, 36, engine::Color3B(255, 120, 120));
    closeButton_->setPosition(size.width - 90, size.height - 60);
    closeButton_->setName("desktop_reward_video_close");
    std::weak_ptr<engine::Node> self = weak();
    closeButton_->setOnTouchEnded([self] {
        if (auto node = self.lock()) {
            std::static_pointer_cast<RewardVideoLayer>(node)->close();
        }
    });
    addChild(closeButton_);
    BackKey::pressOnBack(shared(), closeButton_);

    // Nothing under the video can be touched while it plays.
    auto swallow = engine::TouchListener::create();
    swallow->setSwallowTouches(true);
    swallow->onTouchBegan = [](const engine::Touch&) { return true; };
    addTouchListener(swallow);
    tick(0);
}

void RewardVideoLayer::close() {
    finish(false);
}

float RewardVideoLayer::getRemainingSeconds() const {
    return elapsed_ + kSlack >= kSeconds ? 0.0f : kSeconds - elapsed_;
}

void RewardVideoLayer::onEnter() {
    LayerColor::onEnter();
    schedule([this](float dt) { tick(dt); }, 0, "countdown");
}

void RewardVideoLayer::onExit() {
    LayerColor::onExit();
    if (!finished_) {
        // The scene went away (or was covered) under the video: that is not a watched video.
        // The layer goes too, so a covered scene does not come back under a dead video. Both
        // wait for the next frame so nothing changes in the middle of a scene change.
        finished_ = true;
        const auto report = onFinish_;
        const std::weak_ptr<engine::Node> self = weak();
        engine::Director::getInstance().runOnEngineThread([self, report] {
            if (const auto node = self.lock()) {
                node->removeFromParent();
            }
            if (report) {
                report(false);
            }
        });
    }
}

void RewardVideoLayer::tick(float dt) {
    elapsed_ += dt;
    countdown_->setString(std::to_string(static_cast<int>(std::ceil(getRemainingSeconds()))));
    if (getRemainingSeconds() == 0.0f) {
        finish(true);
    }
}

void RewardVideoLayer::finish(bool watched) {
    if (finished_) {
        return;
    }
    finished_ = true;
    const auto report = onFinish_;
    removeFromParent();
    if (report) {
        report(watched);
    }
}

}  // namespace desktop
