// nav_fixture.h — a headless stage scene over a catalogue: the harness with the app's search
// paths, the scripted host, the game's sound, and helpers to press cards by their node.
// Depends on the harness, the scripted host, the catalogue and the navigation layers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/platform/audio_engine.h"
#include "engine/platform/file_utils.h"
#include "engine/testing/harness.h"
#include "engine/widgets/button.h"
#include "engine/widgets/sprite.h"
#include "host/sound_manager.h"
#include "navigation/section_list_layer.h"
#include "navigation/stage_scene.h"
#include "navigation/group_popup.h"
#include "navigation/group_list_layer.h"
#include "remote/remote_settings.h"
#include "tests/support/game_state.h"
#include "tests/support/scripted_host.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "tests/support/screenshot.h"

class NavFixture : public ::testing::Test {
protected:
    void SetUp() override {
        harness = std::make_unique<engine::Harness>();
        host = std::make_unique<ScriptedHost>();
        setUpLikeLaunch();
    }
    void TearDown() override {
        stage.reset();
        host.reset();
        harness.reset();
        resetGameState();
    }

    static StageManager& stages() { return Singleton<StageManager>::getInstance(); }

    // Loads the sample catalogue the content server ships.
    void loadSample() {
        std::filesystem::copy_file(std::string(ENAZO_SOURCE_DIR) + "/content/enazo/enazo_riddles.json",
                                   harness->writablePath() + "data.json",
                                   std::filesystem::copy_options::overwrite_existing);
        stages().initStageData();
    }
    // Loads a catalogue document of the test's own.
    void loadDocument(const std::string& text) {
        std::ofstream(harness->writablePath() + "data.json", std::ios::binary) << text;
        stages().initStageData();
    }

    // Runs a fresh stage scene and waits out its first slide.
    void showStage() {
        stage = engine::Scene::make<StageScene>();
        engine::Director::getInstance().runWithScene(stage);
        harness->step(0.6);
        host->clearCalls();
    }

    // Design point of a node's centre.
    static engine::Vec2 centreOf(const engine::Node& node) {
        const engine::Size s = node.getContentSize();
        return node.convertToWorldSpace(engine::Vec2(s.width / 2, s.height / 2));
    }
    void tapNode(const engine::Node& node) { harness->tap(centreOf(node)); }

    // The group popup shown over the stage list, or null.
    std::shared_ptr<GroupPopup> popup() const {
        for (const auto& child : stage->getGroupList()->getChildren()) {
            if (auto layer = std::dynamic_pointer_cast<GroupPopup>(child)) {
                return layer;
            }
        }
        return nullptr;
    }

    // Screen names reported so far.
    std::vector<std::string> screens() const {
        std::vector<std::string> names;
        for (const auto& call : host->callsOf("sendScreen")) {
            names.push_back(call.text(0));
        }
        return names;
    }

    // Effects played whose file name is `file`.
    static int effectCount(const std::string& file) {
        const auto& history = engine::Director::getInstance().getAudioEngine().history();
        return int(std::count_if(history.begin(), history.end(), [&](const engine::AudioEngine::PlayRecord& r) {
            return r.kind == engine::AudioEngine::PlayRecord::Kind::Effect &&
                   std::filesystem::path(r.path).filename() == file;
        }));
    }

    // Image file names of a card: its frame first, then its icons in the order added.
    static std::vector<std::string> cardImages(const engine::Node& card) {
        const engine::Sprite* frame = dynamic_cast<const engine::Sprite*>(&card);
        if (auto button = dynamic_cast<const engine::Button*>(&card)) {
            frame = button->getNormalSprite().get();
        }
        std::vector<std::string> names;
        if (frame) {
            names.push_back(std::filesystem::path(frame->getTexturePath()).filename());
        }
        for (const auto& child : card.getChildren()) {
            auto icon = dynamic_cast<const engine::Sprite*>(child.get());
            if (icon && icon != frame) {
                names.push_back(std::filesystem::path(icon->getTexturePath()).filename());
            }
        }
        return names;
    }

    // Writes a screenshot under the build's screenshots/ folder; returns its path.
    std::string screenshot(const std::string& name) {
        return test_support::saveScreenshot(*harness, name);
    }

    std::unique_ptr<engine::Harness> harness;
    std::unique_ptr<ScriptedHost> host;
    std::shared_ptr<StageScene> stage;
};

using Names = std::vector<std::string>;
