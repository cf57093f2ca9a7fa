// top_scene.h — the top screen: start, sound, review and information buttons on one background.
// Depends on the catalogue and game managers, RemoteSettings (share link), NativeManager,
// ReachabilityManager, SoundManager, the host events (consent), the settings popup, the
// play scene and FirstTutorial (a new player's first Start opens the tutorial).
#pragma once

#include <memory>

#include "engine/core/node.h"

namespace engine {
class Button;
class Sprite;
}  // namespace engine

class TopScene : public engine::Scene {
public:
    // The top screen (engine::Scene::make builds it).
    explicit TopScene(Key key);
    // Replaces the running scene with a new top screen inside a 0.5 s fade through black.
    static void open();

    // Presses that began outside the buttons on this top screen.
    int getBackgroundPressCount() const { return backgroundPressCount; }
    // The press on the background that clears every section but the last.
    static constexpr int kDebugClearPresses = 40;
    // Name of the strip Start shows, instead of opening the play scene, when the catalogue
    // lacks the section it would open ("no_playable_section").
    static constexpr const char* kNoSectionMessageName = "no_section_message";

private:
    // Listeners, bgm, analytics, the background and its buttons.
    void build() override;
    void standbyConsentEvent();
    void createButtons();
    void countBackgroundPresses();
    void toggleSound();
    void showNoSectionMessage();

    std::shared_ptr<engine::Sprite> background;
    std::shared_ptr<engine::Button> soundButton;
    int backgroundPressCount = 0;
};
