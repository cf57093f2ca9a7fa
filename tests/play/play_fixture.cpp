/*
 * Builds the scene the play tests share and the helpers that fill and inspect it. SetUp() starts
 * the harness, answers the host's language query, puts a fixture directory on the search path and
 * fills it with a string table and flash pictures, then runs an empty scene. Tests write pictures
 * there before showIllust() loads them, and read results back from answers, the audio history and
 * the view's children. All of it depends on the harness, which is created first and released last.
 */
#include "tests/play/play_fixture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/core/director.h"
#include "engine/platform/audio_engine.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/host_channel.h"
#include "engine/platform/image.h"
#include "host/sound_manager.h"
#include "play/illustration_view.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "tests/support/screenshot.h"

namespace {

const char* const kHostClass = "jp/quorvane/enazo/AppActivity";

// Paints columns x0 up to but not including x1, and rows likewise. Rectangles are cut to the
// image, so callers may pass ones that stick out, and an empty one paints nothing. Pixels are
// replaced, alpha included, not blended.
void fill(engine::Image& image, int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b,
          uint8_t a = 255) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, image.width);
    y1 = std::min(y1, image.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            uint8_t* p = &image.rgba[(size_t(y) * image.width + x) * 4];
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
    }
}

// The parent directories must exist before the picture can be written, so they are made here.
// False means the write failed.
bool writeImage(const engine::Image& image, const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return engine::writePng(image, path);
}

// Frame i of a stand-in tap flash: a bright ring that widens and fades.
engine::Image flashFrame(int i) {
    engine::Image image;
    image.width = image.height = 140;
    image.rgba.assign(size_t(140) * 140 * 4, 0);
    // Frame 1 has radius 20 and alpha 230, frame 7 radius 68 and alpha 80, so the seven pictures
    // all differ.
    const float radius = 12.0f + 8.0f * float(i);
    for (int y = 0; y < 140; ++y) {
        for (int x = 0; x < 140; ++x) {
            const float d = std::hypot(float(x) - 70, float(y) - 70);
            if (std::fabs(d - radius) <= 5) {
                fill(image, x, y, x + 1, y + 1, 255, 250, 180, uint8_t(255 - 25 * i));
            }
        }
    }
    return image;
}

}  // namespace

void PlayFixture::SetUp() {
    harness = std::make_unique<engine::Harness>();
    auto& director = engine::Director::getInstance();
    director.getHostChannel().registerMethod(
        kHostClass, "getLanguageCode", "()Ljava/lang/String;",
        [](const std::vector<engine::HostArg>&) { return engine::HostValue(std::string("jp")); });
    // Fixture files sit behind the shipped resources: what resources/ has wins.
    fixtureDir = harness->writablePath() + "fixture/";
    std::filesystem::create_directories(fixtureDir);
    director.getFileUtils().addSearchPath(fixtureDir);
    director.getFileUtils().addSearchPath("sound");
    // A string table of the test's own: the title format and the game font.
    writeFixtureFile("Localizable.strings", "\"section_file\" = \"第%d問\";\n\"font\" = \"ipagp.ttf\";\n");
    // Drops strings cached by an earlier test, so that lookups from here on read the table just
    // written.
    Localize::clearCache();
    for (int i = 1; i <= 7; ++i) {
        EXPECT_TRUE(writeImage(flashFrame(i), fixtureDir + "image/play/touch_" + std::to_string(i) + ".png"));
    }
    Singleton<SoundManager>::getInstance().initialize();

    scene = engine::Scene::create();
    director.runWithScene(scene);
    harness->stepFrames(1);
}

// The view and scene go before the harness, whose engine they belong to.
void PlayFixture::TearDown() {
    illust.reset();
    scene.reset();
    harness.reset();
}

std::string PlayFixture::writePicture(const std::string& name, int w, int h, const engine::Rect& mark) {
    engine::Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(size_t(w) * h * 4, 255);
    // Runs from (120, 190, 240) in the top row towards (220, 170, 70) at the bottom.
    for (int y = 0; y < h; ++y) {
        const float t = float(y) / float(h);
        fill(image, 0, y, w, y + 1, uint8_t(120 + 100 * t), uint8_t(190 - 20 * t), uint8_t(240 - 170 * t));
    }
    // Counts to the longer side for both directions; fill() drops the lines that fall outside the
    // shorter one.
    for (int g = 0; g < std::max(w, h); g += 100) {
        fill(image, g, 0, g + 2, h, 60, 60, 60);
        fill(image, 0, g, w, g + 2, 60, 60, 60);
    }
    // Drawn last so that the grid does not cross the red box. The default, empty mark draws
    // nothing.
    if (mark.size.width > 0 && mark.size.height > 0) {
        // Content space is y-up at 600 units across; picture rows run top to bottom.
        const float pixelsPerUnit = float(w) / 600.0f;
        // For a 1200 x 1600 picture a unit is 2 pixels: content (125, 280) to (175, 320) becomes
        // columns 250 to 350 and rows 1600 - 640 = 960 to 1600 - 560 = 1040.
        fill(image, int(mark.getMinX() * pixelsPerUnit), h - int(mark.getMaxY() * pixelsPerUnit),
             int(mark.getMaxX() * pixelsPerUnit), h - int(mark.getMinY() * pixelsPerUnit), 220, 30, 30);
    }
    const std::string path = fixtureDir + "image/" + name;
    EXPECT_TRUE(writeImage(image, path)) << path;
    return path;
}

void PlayFixture::writePlainPicture(const std::string& name, int w, int h, const engine::Color4B& color) {
    engine::Image image;
    image.width = w;
    image.height = h;
    image.rgba.assign(size_t(w) * h * 4, 0);
    fill(image, 0, 0, w, h, color.r, color.g, color.b, color.a);
    EXPECT_TRUE(writeImage(image, fixtureDir + "image/" + name)) << name;
}

void PlayFixture::writeFixtureFile(const std::string& relativePath, const std::string& bytes) {
    const std::string path = fixtureDir + relativePath;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the caller loads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

StageManager::StageData PlayFixture::stageWith(const std::string& illust) {
    StageManager::StageData stage;
    stage.stageId = 3;
    stage.stageName = "fixture stage";
    stage.illust = illust;
    return stage;
}

StageManager::SectionData PlayFixture::sectionWith(int id, engine::Vec2 centre, engine::Size size) {
    StageManager::SectionData section;
    section.sectionId = id;
    section.question = "What hides here?";
    section.answerCentre = centre;
    section.answerSize = size;
    return section;
}

std::shared_ptr<IllustrationView> PlayFixture::showIllust(const std::string& illustName,
                                                      const StageManager::SectionData& section) {
    StageManager::StageData stage = stageWith(illustName);
    stage.sections.push_back(section);
    illust = IllustrationView::create(stage, section);
    illust->setPosition(kFrameX, kFrameY);
    // The view stores this callback, so a shared pointer in it would make the view keep itself
    // alive.
    std::weak_ptr<IllustrationView> weak = illust;
    illust->onAnswer = [this, weak] {
        if (auto sprite = weak.lock()) {
            answers.push_back(sprite->answerCheck());
        }
    };
    scene->addChild(illust);
    // Lets a frame pass with the view in the scene before a test sends touches.
    harness->stepFrames(1);
    return illust;
}

int PlayFixture::effectCount(const std::string& file) {
    const auto& history = engine::Director::getInstance().getAudioEngine().history();
    // The history grows through a test, so callers compare counts before and after. The whole file
    // name must match, whatever the directory, and music is left out.
    return int(std::count_if(history.begin(), history.end(), [&](const engine::AudioEngine::PlayRecord& r) {
        return r.kind == engine::AudioEngine::PlayRecord::Kind::Effect &&
               std::filesystem::path(r.path).filename() == file;
    }));
}

int PlayFixture::flashCount() const {
    // No view has been shown yet, so there is no flash either.
    if (!illust) {
        return 0;
    }
    const auto& kids = illust->getChildren();
    return int(std::count_if(kids.begin(), kids.end(), [](const auto& c) { return c->getName() == "tap_flash"; }));
}

std::string PlayFixture::screenshot(const std::string& name) {
    return test_support::saveScreenshot(*harness, name);
}
