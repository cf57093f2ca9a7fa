// play_scene_fixture.h — the play scene, headless, over a small catalogue of its own: the
// harness, a scripted host, the launch search paths, a settable wall clock, and helpers to
// find the scene's popups and press their buttons.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "engine/testing/harness.h"
#include "play/play_scene.h"
#include "tests/support/scripted_host.h"


class PlaySceneFixture : public ::testing::Test {
protected:
    // Stage 1 ("s01_living.png") has sections 1, 2, 3 and 4, section 4 a choice section;
    // stage 2 ("s02_kitchen.png") has sections 1 and 2; stage 3, the last, has only a
    // section 4 with a question. Answer of stage 1 section 1: a
    // 100 x 80 box centred on (300, 500) of the picture, picture y downwards.
    static const char* const kCatalogue;

    void SetUp() override;
    void TearDown() override;

    // Runs a play scene for the section and returns its layer.
    std::shared_ptr<PlayScene> openPlay(int stageId, int sectionId);

    // Children of the play layer of type T, in draw order.
    template <class T>
    std::vector<std::shared_ptr<T>> popups() const {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& child : play->getChildren()) {
            if (auto typed = std::dynamic_pointer_cast<T>(child)) found.push_back(typed);
        }
        return found;
    }
    // The topmost popup of type T, or null.
    template <class T>
    std::shared_ptr<T> top() const {
        auto all = popups<T>();
        return all.empty() ? nullptr : all.back();
    }

    // Taps the centre of a node (a button) where it is drawn.
    void press(const std::shared_ptr<engine::Node>& node);
    // Closes every question panel the scene shows.
    void closeQuestions();
    // Design point of a point of the illustration's picture (600 x 800, y downwards).
    static engine::Vec2 pictureToWorld(float x, float yDown);

    // Writes a screenshot under the build's screenshots/ folder; returns its path.
    std::string screenshot(const std::string& name);

    std::unique_ptr<engine::Harness> harness;
    std::unique_ptr<ScriptedHost> host;
    std::shared_ptr<PlayScene> play;
    int64_t clockMicros = 1'700'000'000'000'000;
};
