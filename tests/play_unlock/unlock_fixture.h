// unlock_fixture.h — the play scene booted headless for the retry and hint flows: a scripted
// host, the shipped art and string tables, a one-stage catalogue written at run time, and
// taps on nodes by their centre.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "engine/testing/harness.h"
#include "play/play_scene.h"
#include "tests/support/scripted_host.h"

namespace engine {
class Button;
class Label;
}  // namespace engine

class RetryPopup;

class UnlockFixture : public ::testing::Test {
protected:
    // The stage every test plays; its illustration is the shipped living room.
    static constexpr int kStage = 1;

    void SetUp() override;
    void TearDown() override;

    // Writes "data.json" with stage kStage holding one section per hint (ids 1, 2, ...) and
    // loads it.
    void loadCatalogue(const std::vector<std::string>& hints);
    // Runs the play scene at that section and puts away the question panel it opens with.
    std::shared_ptr<PlayScene> openPlay(int sectionId);
    // Opens the retry screen of the play scene, as the miss screen does when it closes.
    std::shared_ptr<RetryPopup> openRetry();

    // The button in root's subtree drawn from that image ("line/input/btn_close.png"), or
    // nullptr.
    static std::shared_ptr<engine::Button> buttonWithImage(const std::shared_ptr<engine::Node>& root,
                                                           const std::string& image);
    // The label in root's subtree showing exactly text, or nullptr.
    static std::shared_ptr<engine::Label> labelWithText(const std::shared_ptr<engine::Node>& root,
                                                        const std::string& text);
    // Taps the centre of a node (it must be in the running scene).
    void tapNode(const std::shared_ptr<engine::Node>& node);
    // Number of the play layer's children of type T.
    template <class T>
    int countOf() const {
        int n = 0;
        for (const auto& child : play->getChildren()) {
            n += std::dynamic_pointer_cast<T>(child) != nullptr;
        }
        return n;
    }
    // The first of the play layer's children of type T, or nullptr.
    template <class T>
    std::shared_ptr<T> firstOf() const {
        for (const auto& child : play->getChildren()) {
            if (auto found = std::dynamic_pointer_cast<T>(child)) return found;
        }
        return nullptr;
    }
    // Times the tap effect ("tap.mp3") has been played.
    static int tapSounds();
    // Writes a screenshot under the build's screenshots/ folder; returns its path.
    std::string screenshot(const std::string& name);

    std::unique_ptr<engine::Harness> harness;
    std::unique_ptr<ScriptedHost> host;
    std::shared_ptr<PlayScene> play;
};
