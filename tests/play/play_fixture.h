// play_fixture.h — a headless test scene for the illustration and the panels over it: the
// harness, the "jp" language, the game's sound, fixture pictures written at run time, and
// input at node coordinates of an IllustrationView placed where the play scene puts it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/stage_manager.h"
#include "engine/core/geometry.h"
#include "engine/core/node.h"
#include "engine/testing/harness.h"

class IllustrationView;

class PlayFixture : public ::testing::Test {
protected:
    // Where the play scene puts the illustration on its full-screen background.
    static constexpr float kFrameX = 20;
    static constexpr float kFrameY = 150;

    void SetUp() override;
    void TearDown() override;

    // Writes a w x h picture as <fixture dir>/image/<name>: a sky-to-grass gradient with a
    // 100-pixel grid, and a red box over `mark` (a rectangle in content space, where the
    // picture is 600 units wide). Returns the full path.
    std::string writePicture(const std::string& name, int w, int h, const engine::Rect& mark = {});
    // Writes a plain w x h picture of one colour as <fixture dir>/image/<name>.
    void writePlainPicture(const std::string& name, int w, int h, const engine::Color4B& color);
    // Writes raw bytes as <fixture dir>/<relativePath>.
    void writeFixtureFile(const std::string& relativePath, const std::string& bytes);

    // A stage whose picture is image/illust/<illust>, and one section of it.
    static StageManager::StageData stageWith(const std::string& illust);
    // A section with the answer rectangle centred at centre (illustration units, y upwards).
    static StageManager::SectionData sectionWith(int id, engine::Vec2 centre, engine::Size size);

    // An IllustrationView in the test scene at the frame's place; every onAnswer records the
    // answer check in `answers`.
    std::shared_ptr<IllustrationView> showIllust(const std::string& illust,
                                             const StageManager::SectionData& section);

    // Design coordinates of a point in the illustration node's space.
    static engine::Vec2 world(float x, float y) { return engine::Vec2(kFrameX + x, kFrameY + y); }
    void tapNode(float x, float y) { harness->tap(world(x, y)); }
    // Waits out a running flash and its answer.
    void settle() { harness->step(1.5); }

    // Effects played so far whose file name is `file` ("tap.mp3" is not "play_tap.mp3").
    static int effectCount(const std::string& file);
    // Flash sprites currently shown by the illustration.
    int flashCount() const;
    // Writes a screenshot under the build's screenshots/ folder; returns its path.
    std::string screenshot(const std::string& name);

    std::unique_ptr<engine::Harness> harness;
    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<IllustrationView> illust;
    std::vector<bool> answers;
    std::string fixtureDir;
};
