/*
 * Boots the game around a scripted host, feeds it a small catalogue and drives the play scene
 * through taps and frame steps. A test first calls loadCatalogue, then openPlay, then openRetry,
 * since each builds on the state the one before leaves. The current scene is kept in play, and the
 * searches among its children read it, so it must be set before they are used. Buttons and labels
 * are found by walking the node tree for an image path or a text. TearDown lets go of everything
 * in reverse order of creation before the shared game state is reset.
 */
#include "tests/play_unlock/unlock_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/platform/audio_engine.h"
#include "engine/platform/file_utils.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "host/sound_manager.h"
#include "play/play_scene.h"
#include "play/question_popup.h"
#include "play/retry_popup.h"
#include "tests/support/game_state.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "tests/support/screenshot.h"

namespace {

// A JSON string literal of text (quotes, backslashes and control characters escaped).
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\u00" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Depth-first: the first node of root's subtree (root excluded) that matches.
template <class T, class Match>
std::shared_ptr<T> findInTree(const std::shared_ptr<engine::Node>& root, const Match& match) {
    if (!root) return nullptr;
    for (const auto& child : root->getChildren()) {
        auto typed = std::dynamic_pointer_cast<T>(child);
        // A child is tested before its own subtree, so the outermost match on a branch wins.
        if (typed && match(*typed)) return typed;
        // The descent happens whatever the child's type, so a button inside a plain layer is found
        // too.
        if (auto found = findInTree<T>(child, match)) return found;
    }
    return nullptr;
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The length test comes first because the subtraction would wrap round for a text shorter than
    // the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}


}  // namespace

void UnlockFixture::SetUp() {
    // The harness comes before the host, and both exist before the launch steps run.
    harness = std::make_unique<engine::Harness>();
    host = std::make_unique<ScriptedHost>();
    setUpLikeLaunch();
}

void UnlockFixture::TearDown() {
    // The scene goes while the host and the harness still exist, in case its destruction reaches
    // for either.
    play.reset();
    host.reset();
    harness.reset();
    resetGameState();
}

void UnlockFixture::loadCatalogue(const std::vector<std::string>& hints) {
    std::string sections;
    for (size_t i = 0; i < hints.size(); ++i) {
        if (i) sections += ",";
        // Section ids start at 1, as the tests use them. Apart from id and hint the sections are
        // alike, down to the 80 by 80 answer area at (300, 400).
        sections += "{\"sectionId\": " + std::to_string(i + 1) +
                    ", \"sectionName\": \"s\", \"question\": \"どこかな？\", \"answer\": \"ここ\","
                    " \"answer_image\": \"\", \"hint\": " +
                    jsonString(hints[i]) +
                    ", \"answer_x\": 300, \"answer_y\": 400, \"answer_w\": 80, \"answer_h\": 80}";
    }
    const std::string document = "{\"data\": [{\"stageId\": " + std::to_string(kStage) +
                                 ", \"stageName\": \"リビング\", \"illust\": \"s01_living.png\","
                                 " \"group\": 1, \"section\": [" +
                                 sections + "]}]}";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the catalogue is loaded.
    std::ofstream(harness->writablePath() + "data.json", std::ios::binary) << document;
    Singleton<StageManager>::getInstance().clearCatalogue();
    Singleton<StageManager>::getInstance().initStageData();
    // Catches a file that was not written or not understood, which would otherwise show up later
    // as puzzling failures in the play scene.
    ASSERT_EQ(Singleton<StageManager>::getInstance().getStageData(kStage).sections.size(), hints.size());
}

std::shared_ptr<PlayScene> UnlockFixture::openPlay(int sectionId) {
    play = engine::Scene::make<PlayScene>(kStage, sectionId);
    engine::Director::getInstance().runWithScene(play);
    harness->stepFrames(2);
    // Repeats until no question panel is left. It relies on removeFromParent taking effect at
    // once; a delayed removal would keep the loop finding the same panel.
    while (auto panel = firstOf<QuestionPopup>()) {
        panel->removeFromParent();
    }
    // Last on purpose: host calls made while the scene starts are dropped, so tests can check
    // exact counts from here.
    host->clearCalls();
    return play;
}

std::shared_ptr<RetryPopup> UnlockFixture::openRetry() {
    play->openRetry(nullptr);
    // The popup is looked for one frame after the request; the result is nullptr if it is not on
    // the play layer by then.
    harness->stepFrames(1);
    return firstOf<RetryPopup>();
}

std::shared_ptr<engine::Button> UnlockFixture::buttonWithImage(const std::shared_ptr<engine::Node>& root,
                                                               const std::string& image) {
    return findInTree<engine::Button>(root, [&](const engine::Button& button) {
        const auto sprite = button.getNormalSprite();
        // The added slash makes the match begin at a whole folder name, so
        // "line/input/btn_close.png" does not match a folder that merely ends in "line".
        return sprite && endsWith(sprite->getTexturePath(), "/" + image);
    });
}

std::shared_ptr<engine::Label> UnlockFixture::labelWithText(const std::shared_ptr<engine::Node>& root,
                                                            const std::string& text) {
    return findInTree<engine::Label>(root, [&](const engine::Label& label) { return label.getString() == text; });
}

void UnlockFixture::tapNode(const std::shared_ptr<engine::Node>& node) {
    ASSERT_TRUE(node);
    const engine::Size size = node->getContentSize();
    // A button of 200 by 80 is tapped at its local point (100, 40), turned into world coordinates.
    // The tap goes through the harness, not to the button's handler, so a disabled button can be
    // tapped without acting.
    harness->tap(node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
}

int UnlockFixture::tapSounds() {
    const auto& history = engine::Director::getInstance().getAudioEngine().history();
    // The history covers everything played so far, so callers compare the number before and after
    // a tap.
    return int(std::count_if(history.begin(), history.end(), [](const engine::AudioEngine::PlayRecord& r) {
        return r.kind == engine::AudioEngine::PlayRecord::Kind::Effect &&
               std::filesystem::path(r.path).filename() == "tap.mp3";
    }));
}

std::string UnlockFixture::screenshot(const std::string& name) {
    return test_support::saveScreenshot(*harness, name);
}
