// popup_fixture.h — a popup test's stage: a harness, a scripted host and the game set up as a
// launch leaves it, a scene showing a backdrop picture with a button under the popup that
// counts the presses reaching the scene, and the small readings popup tests make (tap sounds,
// screenshots). Depends on the engine's harness and the scripted host.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/director.h"
#include "engine/platform/audio_engine.h"
#include "engine/testing/harness.h"
#include "engine/widgets/button.h"
#include "engine/widgets/sprite.h"
#include "tests/support/game_state.h"
#include "tests/support/scripted_host.h"
#include "util/localize.h"
#include "tests/support/screenshot.h"

class PopupOverSceneTest : public ::testing::Test {
protected:
    // Builds the stage over the localized picture `backdrop` and shows its first frame.
    void setUpStage(const std::string& backdrop) {
        harness = std::make_unique<engine::Harness>();
        host = std::make_unique<ScriptedHost>();
        setUpLikeLaunch();

        scene = engine::Scene::create();
        auto picture = engine::Sprite::create(Localize::getImagePath(backdrop));
        picture->setPosition(320, 568);
        scene->addChild(picture);
        below = engine::Button::createWithTitle("below", "Arial", 40, engine::Color3B(255, 255, 255));
        below->setPosition(320, 120);
        below->setOnTouchEnded([this] { ++belowPresses; });
        scene->addChild(below);
        engine::Director::getInstance().runWithScene(scene);
        harness->stepFrames(1);
    }

    // NOTE: a fixture releases its popup before calling this, so nothing outlives the harness.
    void TearDown() override {
        scene.reset();
        host.reset();
        harness.reset();
        resetGameState();
    }

    // How many tap sounds have played.
    static int taps() {
        const auto& history = engine::Director::getInstance().getAudioEngine().history();
        return int(std::count_if(history.begin(), history.end(), [](const engine::AudioEngine::PlayRecord& r) {
            return r.kind == engine::AudioEngine::PlayRecord::Kind::Effect &&
                   std::filesystem::path(r.path).filename() == "tap.mp3";
        }));
    }

    // Writes the frame to screenshots/NAME and returns its full path.
    std::string screenshot(const std::string& name) {
        return test_support::saveScreenshot(*harness, name);
    }

    std::unique_ptr<engine::Harness> harness;
    std::unique_ptr<ScriptedHost> host;
    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<engine::Button> below;
    int belowPresses = 0;
};
