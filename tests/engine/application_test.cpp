// Application::run on both backends: boot, frames, scripts, screenshots and failures; and the
// harness's own boot.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <thread>

#include "engine/backend/application.h"
#include "engine/core/host_handover.h"
#include "engine/core/scheduler.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/http_client.h"
#include "engine/platform/key_value_store.h"
#include "engine/render/texture.h"
#include "engine/widgets/sprite.h"
#include "engine_fixtures.h"
#include "tests/support/loopback_server.h"

using namespace engine;
using namespace engine_test;

namespace fs = std::filesystem;

namespace {

// A scratch directory for one test, removed afterwards.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "enazo-app-test-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name, const std::string& text = "") const {
        std::string p = (path / name).string();
        if (!text.empty()) std::ofstream(p) << text;
        return p;
    }
};

// Sets an environment variable for the life of the object.
struct ScopedEnv {
    std::string name;
    std::string old;
    bool had;
    ScopedEnv(const char* n, const char* value) : name(n) {
        const char* v = std::getenv(n);
        had = v != nullptr;
        if (had) old = v;
        setenv(n, value, 1);
    }
    ~ScopedEnv() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

using Log = std::vector<std::string>;

// A launch that shows one scene with a full-screen listener logging where touches land.
std::function<bool()> launchLogging(Log& log, std::vector<Vec2>& points) {
    return [&log, &points] {
        auto scene = Scene::create();
        auto area = addArea(scene, Rect(0, 0, 640, 1136));
        area->addChild(Box::create(Rect(300, 500, 40, 40), Color4B(0, 0, 255, 255)));
        auto l = TouchListener::create();
        l->onTouchBegan = [&log, &points](const Touch& t) {
            log.push_back("began " + std::to_string(t.id));
            points.push_back(t.getLocation());
            return true;
        };
        l->onTouchEnded = [&log](const Touch& t) { log.push_back("ended " + std::to_string(t.id)); };
        l->onTouchCancelled = [&log](const Touch& t) {
            log.push_back("cancelled " + std::to_string(t.id));
        };
        area->addTouchListener(l);
        Director::getInstance().runWithScene(scene);
        return true;
    };
}

TEST(Application, HeadlessRunsTheScriptAndWritesTheLastFrame) {
    ScratchDir dir;
    AppConfig config;
    config.headless = true;
    config.writablePath = dir.file("data");
    config.screenshotPath = dir.file("last.png");
    config.scriptPath = dir.file("input.txt", "wait 0.1\ntap 100 200\nscreenshot " + dir.file("mid.png") + "\n");
    Log log;
    std::vector<Vec2> points;
    unsigned frames = 0;
    auto launch = launchLogging(log, points);
    int code = Application::run(config, [&] {
        Director::getInstance().getScheduler().schedule([&](float) { ++frames; }, {}, 0, UINT32_MAX, 0, "count");
        return launch();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(log, (Log{"began 0", "ended 0"}));
    EXPECT_EQ(points, (std::vector<Vec2>{Vec2(100, 200)}));
    EXPECT_EQ(frames, 8u);  // a script alone runs to its end: 6 waiting frames and 2 of the tap
    EXPECT_TRUE(fs::is_regular_file(fs::path(config.writablePath) / "settings.sqlite"));
    for (const char* name : {"mid.png", "last.png"}) {
        auto shot = loadImageFile(dir.file(name));
        ASSERT_TRUE(shot) << name;
        EXPECT_EQ(shot->width, 640);
        EXPECT_EQ(shot->height, 1136);
        EXPECT_EQ(pixelAt(*shot, 320, 520), Color4B(0, 0, 255, 255)) << name;
    }
}

// As in the README: "--screenshot shot.png" lands in the directory the program was started in.
TEST(Application, RelativeScreenshotPathsAreTakenFromTheCurrentDirectory) {
    ScratchDir dir;
    const fs::path started = fs::current_path();
    fs::current_path(dir.path);
    AppConfig config;
    config.headless = true;
    config.frames = 2;
    config.writablePath = dir.file("data");
    config.screenshotPath = "shot.png";
    config.scriptPath = dir.file("input.txt", "screenshot mid.png\n");
    Log log;
    std::vector<Vec2> points;
    const int code = Application::run(config, launchLogging(log, points));
    fs::current_path(started);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(loadImageFile(dir.file("shot.png")));
    EXPECT_TRUE(loadImageFile(dir.file("mid.png")));
}

// A run killed in the middle of an atomic replace leaves its temporary file; the next start
// removes exactly those.
TEST(Application, StartUpRemovesTheTemporariesOfUnfinishedWrites) {
    ScratchDir dir;
    const std::string data = dir.file("data");
    fs::create_directories(data + "/.d.tmp-ABC123");
    const std::vector<std::string> leftovers = {".data.json.tmp-a1B2c3", ".daily_hint_1_2.png.tmp-ZZZZZZ"};
    const std::vector<std::string> kept = {"data.json", ".hidden", "notes.tmp-abc123", ".x.tmp-abc",
                                           ".y.tmp-abc12!", ".d.tmp-ABC123"};
    for (const auto& name : leftovers) std::ofstream(data + "/" + name) << "half";
    for (const auto& name : kept) {
        if (!fs::exists(data + "/" + name)) std::ofstream(data + "/" + name) << "whole";
    }
    Harness::Options options;
    options.writablePath = data;
    options.keepWritablePath = true;
    Harness harness(options);
    for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(data + "/" + name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(data + "/" + name)) << name;
}

TEST(Application, HeadlessStopsAtTheFrameCountOrWhenEnded) {
    ScratchDir dir;
    AppConfig config;
    config.headless = true;
    config.writablePath = dir.file("data");
    config.frames = 7;
    unsigned frames = 0;
    auto count = [&] {
        Director::getInstance().getScheduler().schedule([&](float) { ++frames; }, {}, 0, UINT32_MAX, 0, "count");
        return true;
    };
    EXPECT_EQ(Application::run(config, count), 0);
    EXPECT_EQ(frames, 7u);

    config.frames = 0;
    frames = 0;
    EXPECT_EQ(Application::run(config, [&] {
                  count();
                  Director::getInstance().getScheduler().scheduleOnce([] { Director::getInstance().end(); }, {},
                                                                       0.05f, "end");
                  return true;
              }),
              0);
    EXPECT_EQ(frames, 3u);
}

// The first frame waits for no request; from the second on the clock holds while one is on the
// wire. So an answer made at launch is handled with the second frame, whether it is slow or was
// already back before the first.
TEST(Application, HeadlessLaunchAnswersComeWithTheSecondFrame) {
    test_support::LoopbackServer server;
    test_support::LoopbackServer::Reply slow;
    slow.delayMs = 300;
    server.on("/slow", slow);
    server.on("/quick", test_support::LoopbackServer::Reply());
    for (const char* path : {"/slow", "/quick"}) {
        SCOPED_TRACE(path);
        ScratchDir dir;
        AppConfig config;
        config.headless = true;
        config.writablePath = dir.file("data");
        config.frames = 3;
        unsigned frames = 0;
        int answeredAt = -1;
        const int code = Application::run(config, [&] {
            Director& d = Director::getInstance();
            d.getScheduler().schedule([&](float) { ++frames; }, {}, 0, UINT32_MAX, 0, "count");
            HttpRequest request;
            request.url = server.baseUrl() + path;
            request.onResponse = [&](const HttpResponse&) { answeredAt = int(frames); };
            d.getHttpClient().send(std::move(request));
            if (std::string(path) == "/quick") {
                // Back on the worker before the first frame starts.
                for (int i = 0; i < 500 && server.hits(path) == 0; ++i) SDL_Delay(2);
                SDL_Delay(100);
            }
            return true;
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(answeredAt, 1);
    }
}

// One game per process: a second run while one runs (here from inside the first, and from
// another thread) is refused at once and touches nothing; run after run works.
TEST(Application, ASecondRunWhileOneRunsIsRefused) {
    ScratchDir dir;
    AppConfig config;
    config.headless = true;
    config.writablePath = dir.file("data");
    config.frames = 3;
    int inside = -1;
    int fromAnotherThread = -1;
    bool secondLaunched = false;
    const auto second = [&secondLaunched] { return secondLaunched = true; };
    EXPECT_EQ(Application::run(config, [&] {
                  inside = Application::run(config, second);
                  std::thread([&] { fromAnotherThread = Application::run(config, second); }).join();
                  return true;
              }),
              0);
    EXPECT_EQ(inside, kGameAlreadyRunning);
    EXPECT_EQ(fromAnotherThread, kGameAlreadyRunning);
    EXPECT_FALSE(secondLaunched);
    EXPECT_EQ(Application::run(config, second), 0);
    EXPECT_TRUE(secondLaunched);
}

// What a host's thread hands over reaches a run's next frame; before the run boots and once it
// has ended (its teardown included) nothing is taken, and what came too late never runs.
TEST(Application, TheHostHandOverIsOpenOnlyWhileAGameRuns) {
    ScratchDir dir;
    AppConfig config;
    config.headless = true;
    config.writablePath = dir.file("data");
    config.frames = 4;
    int ran = 0;
    EXPECT_FALSE(HostHandover::post("before", [&] { ++ran; }));
    unsigned handedAt = 0;
    unsigned ranAt = 0;
    EXPECT_EQ(Application::run(config, [&] {
                  Director& d = Director::getInstance();
                  d.getScheduler().scheduleOnce(
                      [&] {
                          handedAt = Director::getInstance().getFrameCount();
                          std::thread([&] {
                              HostHandover::post("during", [&] {
                                  ++ran;
                                  ranAt = Director::getInstance().getFrameCount();
                              });
                          }).join();
                      },
                      {}, 0, "hand over");
                  // Handed over on the last frame's scheduler step: the run ends before it can run.
                  d.getScheduler().scheduleOnce([&] { HostHandover::post("too late", [&] { ran += 100; }); }, {},
                                                3.5f * float(kManualFrameSeconds), "too late");
                  return true;
              }),
              0);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ranAt, handedAt + 1);
    EXPECT_FALSE(HostHandover::isOpen());
    EXPECT_FALSE(HostHandover::post("after", [&] { ++ran; }));
}

TEST(Application, FailuresGiveANonZeroCode) {
    ScratchDir dir;
    AppConfig config;
    config.headless = true;
    config.writablePath = dir.file("data");
    config.frames = 1;
    bool launched = false;
    auto launch = [&] { return launched = true; };

    config.scriptPath = dir.file("bad.txt", "tap 1 2\nfly away\n");
    EXPECT_NE(Application::run(config, launch), 0);
    EXPECT_FALSE(launched);  // a bad script is refused before anything starts

    config.scriptPath.clear();
    EXPECT_NE(Application::run(config, [] { return false; }), 0);

    config.writablePath = dir.file("a-file", "not a directory");
    EXPECT_NE(Application::run(config, launch), 0);
    EXPECT_FALSE(launched);

    config.headless = false;
    config.writablePath = dir.file("data");
    ScopedEnv noDisplay("SDL_VIDEODRIVER", "no-such-display");
    EXPECT_NE(Application::run(config, launch), 0);
    EXPECT_FALSE(launched);
}

TEST(Application, TheWindowMapsTheMouseThroughTheLetterboxAndTheWheelToAPinch) {
    ScratchDir dir;
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    AppConfig config;
    config.writablePath = dir.file("data");
    config.windowWidth = 450;
    config.windowHeight = 800;
    config.frames = 30;  // about half a second: long enough for the wheel gesture to end
    Log log;
    std::vector<Vec2> points;
    auto launch = launchLogging(log, points);
    int code = Application::run(config, [&] {
        launch();
        auto push = [](SDL_Event e) { SDL_PushEvent(&e); };
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = 225;
        e.button.y = 400;
        push(e);
        e.type = SDL_MOUSEBUTTONUP;
        push(e);
        SDL_Event w{};
        w.type = SDL_MOUSEWHEEL;
        w.wheel.y = 1;
        w.wheel.preciseY = 1;
        w.wheel.timestamp = SDL_GetTicks();
        push(w);
        return true;
    });
    EXPECT_EQ(code, 0);
    // 450 x 800 shows the 640 x 1136 design at 0.703125 with thin bars above and below.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[0].x, 320, 0.01);
    EXPECT_NEAR(points[0].y, 568, 0.01);
    EXPECT_NEAR(points[2].x - points[1].x, 16, 0.01);  // two fingers close about the pointer
    // The wheel gesture ends cancelled, so nothing takes it for a tap.
    EXPECT_EQ(log, (Log{"began 0", "ended 0", "began 1", "began 2", "cancelled 1", "cancelled 2"}));
}

// Escape and the mouse's back button are each one back press; a held Escape is not more.
TEST(Application, EscapeAndTheMouseBackButtonAreBackPresses) {
    ScratchDir dir;
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    AppConfig config;
    config.writablePath = dir.file("data");
    config.frames = 10;
    Log log;
    std::vector<Vec2> points;
    auto launch = launchLogging(log, points);
    int backs = 0;
    EXPECT_EQ(Application::run(config,
                               [&] {
                                   launch();
                                   auto scene = Director::getInstance().getRunningScene();
                                   Director::getInstance().getEventDispatcher().addBackListener(scene, [&backs] {
                                       ++backs;
                                       return true;
                                   });
                                   SDL_Event e{};
                                   e.type = SDL_KEYDOWN;
                                   e.key.keysym.sym = SDLK_ESCAPE;
                                   SDL_PushEvent(&e);
                                   e.key.repeat = 1;  // the key held down
                                   SDL_PushEvent(&e);
                                   SDL_Event m{};
                                   m.type = SDL_MOUSEBUTTONDOWN;
                                   m.button.button = SDL_BUTTON_X1;
                                   SDL_PushEvent(&m);
                                   return true;
                               }),
              0);
    EXPECT_EQ(backs, 2);
    EXPECT_TRUE(log.empty());  // the back button is no touch
}

// Where OpenGL would itself rasterize on the CPU the window is drawn by SDL's software renderer:
// the frame is drawn as the headless backend draws it and copied into the window's own surface
// (here the dummy display's, which has no alpha), letterboxed. The window shows exactly the
// pixels of a headless screenshot, the fills the engine blends itself included.
TEST(Application, AWindowDrawnInSoftwareShowsTheHeadlessFrameInItsLetterbox) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    Image shown;  // the window's surface as of the frame before the last, RGBA32
    const auto launch = [&shown] {
        auto scene = Scene::create();
        for (int x = 0; x < 640; x += 8) {
            scene->addChild(Box::create(Rect(float(x), 0, 8, 1136), Color4B(uint8_t(x / 3), uint8_t(255 - x / 3), 90, 255)));
        }
        Image picture = solidImage(16, 16, Color4B(250, 200, 10, 160));
        for (size_t i = 0; i < picture.rgba.size(); i += 12) picture.rgba[i + 3] = 40;
        auto sprite = Sprite::createWithTexture(std::make_shared<Texture>(picture));
        sprite->setPosition(300, 700);
        sprite->setScale(13.7f);
        scene->addChild(sprite);
        scene->addChild(Box::create(Rect(0, 0, 640, 1136), Color4B(30, 60, 200, 120)));         // a tinted dimmer
        scene->addChild(Box::create(Rect(40.5f, 90.25f, 300, 41.5f), Color4B(200, 30, 60, 77)));  // off the pixels
        Director::getInstance().runWithScene(scene);
        Director::getInstance().getScheduler().schedule(
            [&shown](float) {
                SDL_Window* window = SDL_GetWindowFromID(1);
                SDL_Surface* surface = window ? SDL_ConvertSurfaceFormat(SDL_GetWindowSurface(window), SDL_PIXELFORMAT_RGBA32, 0)
                                              : nullptr;
                if (!surface) return;
                shown.width = surface->w;
                shown.height = surface->h;
                shown.rgba.resize(size_t(surface->w) * size_t(surface->h) * 4);
                for (int y = 0; y < surface->h; ++y) {
                    std::memcpy(&shown.rgba[size_t(y) * size_t(surface->w) * 4],
                                static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch),
                                size_t(surface->w) * 4);
                }
                SDL_FreeSurface(surface);
            },
            {}, 0, UINT32_MAX, 0, "read the window");
        return true;
    };
    ScratchDir dir;
    AppConfig headless;
    headless.headless = true;
    headless.frames = 3;
    headless.writablePath = dir.file("headless");
    headless.screenshotPath = dir.file("headless.png");
    ASSERT_EQ(Application::run(headless, launch), 0);
    const auto frame = loadImageFile(headless.screenshotPath);
    ASSERT_TRUE(frame);
    EXPECT_NE(pixelAt(*frame, 300, 700), pixelAt(*frame, 10, 10)) << "the picture was drawn";

    for (int width : {640, 700}) {  // the frame as it is; with bars of 30 pixels left and right
        SCOPED_TRACE(width);
        AppConfig config;
        config.drawing = WindowDrawing::software;
        config.windowWidth = width;
        config.windowHeight = 1136;
        config.frames = 3;
        config.writablePath = dir.file("window" + std::to_string(width));
        shown = Image();
        ASSERT_EQ(Application::run(config, launch), 0);
        ASSERT_EQ(shown.width, width);
        ASSERT_EQ(shown.height, 1136);
        const int bar = (width - 640) / 2;
        int differing = 0, lit = 0;
        for (int y = 0; y < 1136; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint8_t* got = &shown.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                if (x < bar || x >= bar + 640) {
                    lit += got[0] | got[1] | got[2] ? 1 : 0;
                    continue;
                }
                const uint8_t* want = &frame->rgba[(size_t(y) * 640 + size_t(x - bar)) * 4];
                differing += std::memcmp(got, want, 3) != 0 ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(lit, 0) << "the bars are black";
    }
}

// The window opens at the size it last closed with, kept in the writable directory; a kept
// size that is no size, or too small, gives the configured one.
TEST(Application, TheWindowRemembersItsSize) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    ScopedEnv audio("SDL_AUDIODRIVER", "dummy");
    struct Case {
        const char* kept;  // nullptr: no file
        const char* opened;
        const char* keptAfter = nullptr;  // nullptr: the size opened
    };
    const Case cases[] = {
        {nullptr, "450 800"}, {"520 700\n", "520 700"}, {"garbage", "450 800"},
        {"520 700 9", "450 800"}, {"10 10", "450 800"}, {"-520 700", "450 800"},
        // Closing at the size kept leaves the file alone.
        {"520  700", "520 700", "520  700"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept ? c.kept : "no file");
        ScratchDir dir;
        fs::create_directories(dir.path / "data");
        if (c.kept) dir.file("data/window_size", c.kept);
        AppConfig config;
        config.writablePath = dir.file("data");
        config.windowWidth = 450;
        config.windowHeight = 800;
        config.frames = 2;
        int width = 0, height = 0;
        EXPECT_EQ(Application::run(config,
                                   [&] {
                                       SDL_GetWindowSize(SDL_GetWindowFromID(1), &width, &height);
                                       return true;
                                   }),
                  0);
        EXPECT_EQ(std::to_string(width) + " " + std::to_string(height), c.opened);
        // What is kept on closing is the size the window has then.
        std::string kept;
        std::getline(std::ifstream(dir.path / "data" / "window_size"), kept);
        EXPECT_EQ(kept, c.keptAfter ? c.keptAfter : c.opened);
    }
}

TEST(Harness, BootsInATemporaryDirectoryAndCleansUp) {
    std::string writable;
    {
        Harness h;
        writable = h.writablePath();
        EXPECT_TRUE(fs::is_directory(writable));
        auto& store = Director::getInstance().getKeyValueStore();
        EXPECT_TRUE(store.isOpen());
        EXPECT_TRUE(store.setInt("answer", 42));
        EXPECT_TRUE(fs::is_regular_file(writable + "settings.sqlite"));
        EXPECT_EQ(Director::getInstance().getDesignResolutionSize(), Size(640, 1136));
        auto scene = runScene();
        auto named = Node::create();
        scene->addChild(Node::create());
        scene->getChildren()[0]->addChild(named, 0, "deep");
        EXPECT_EQ(h.find("deep"), named);
        EXPECT_EQ(h.find("missing"), nullptr);
    }
    EXPECT_FALSE(fs::exists(writable));
    {
        Harness h;  // a new harness starts from nothing
        EXPECT_NE(h.writablePath(), writable);
        EXPECT_EQ(Director::getInstance().getKeyValueStore().getInt("answer", 0), 0);
    }
}

}  // namespace
