// launch_fixture.h — the game launched headless the way the binary launches it: the app
// delegate on a harness, a scripted host, and a loopback server standing in for the
// configuration and consent hosts. The writable directory outlives a relaunch, so a test can
// play a second launch on what the first one left. Used by the app and the scenario tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app_delegate.h"
#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/platform/audio_engine.h"
#include "engine/platform/key_value_store.h"
#include "engine/testing/harness.h"
#include "remote/remote_settings.h"
#include "tests/support/loopback_server.h"
#include "tests/support/scripted_host.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "tests/support/screenshot.h"

namespace launch_test {

using Reply = test_support::LoopbackServer::Reply;

// Where the game asks for its configuration ("app_category" / "app_name" of the jp table).
inline constexpr char kConfigPath[] = "/enazo/enazo_riddles.json";
inline constexpr char kConsentPath[] = "/txt/gdpr_v1";
// Nothing listens there: requests fail at once.
inline constexpr char kDeadHost[] = "http://127.0.0.1:1";

// A catalogue of a tutorial stage and two stages, five numbered sections in all, drawn on the
// sample illustrations with their answer spots.
inline constexpr char kCatalogue[] = R"({
  "status_android": {"share_link": "https://enazo.example.com/app", "review_count": 6},
  "data": [
    {"stageId": 0, "stageName": "tutorial", "illust": "t00_garden.png", "group": 1,
     "section": [{"sectionId": 1, "question": "Where is the red apple?", "answer": "There!",
                  "answer_image": "t00_garden_1.png",
                  "answer_x": 215, "answer_y": 233, "answer_w": 82, "answer_h": 86},
                 {"sectionId": 2, "question": "Where is the cat?", "answer": "Found it!",
                  "answer_image": "t00_garden_2.png",
                  "answer_x": 445, "answer_y": 630, "answer_w": 142, "answer_h": 172}]},
    {"stageId": 1, "stageName": "one", "illust": "s01_living.png", "group": 1,
     "section": [{"sectionId": 1, "question": "q1", "answer": "a1", "answer_image": "s01_living_1.png",
                  "answer_x": 355, "answer_y": 125, "answer_w": 130, "answer_h": 130},
                 {"sectionId": 2, "question": "q2", "answer": "a2", "answer_image": "s01_living_2.png",
                  "answer_x": 364, "answer_y": 467, "answer_w": 112, "answer_h": 138},
                 {"sectionId": 3, "question": "q3", "answer": "a3", "answer_image": "s01_living_3.png",
                  "answer_x": 80, "answer_y": 655, "answer_w": 140, "answer_h": 220}]},
    {"stageId": 2, "stageName": "two", "illust": "s02_kitchen.png", "group": 1,
     "section": [{"sectionId": 1, "question": "q4", "answer": "a4", "answer_image": "s02_kitchen_1.png",
                  "answer_x": 110, "answer_y": 461, "answer_w": 172, "answer_h": 598},
                 {"sectionId": 2, "question": "q5", "answer": "a5", "answer_image": "s02_kitchen_2.png",
                  "answer_x": 299, "answer_y": 425, "answer_w": 206, "answer_h": 86}]}
  ]
})";

inline constexpr char kConsentDocument[] =
    R"({"m": "%D_NAME% and its partners use data to show ads.", "tc": [{"s": "Ads Inc.", "p": "https://ads.example.com/privacy"}]})";

inline Reply jsonReply(const std::string& body, int status = 200) {
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = "application/json";
    return reply;
}

class LaunchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/enazo-launch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        writableDir = std::string(pattern) + "/";
        server = std::make_unique<test_support::LoopbackServer>();
        boot();
    }

    void TearDown() override {
        host.reset();
        harness.reset();
        Singleton<RemoteSettings>::getInstance().reset();
        Singleton<StageManager>::getInstance().clearCatalogue();
        Localize::clearCache();
        std::filesystem::remove_all(writableDir);
    }

    // A fresh process on the same writable directory: engine, host and the game's singletons
    // start again; the store and "data.json" stay.
    void boot() {
        host.reset();
        harness.reset();
        engine::Harness::Options options;
        options.writablePath = writableDir;
        options.keepWritablePath = true;
        harness = std::make_unique<engine::Harness>(options);
        host = std::make_unique<ScriptedHost>();
        Localize::clearCache();
        Singleton<StageManager>::getInstance().clearCatalogue();
        RemoteSettings& info = Singleton<RemoteSettings>::getInstance();
        info.reset();
        info.configHost = server->baseUrl();
        info.consentHost = server->baseUrl();
        info.requestTimeoutSeconds = 2;
    }

    // The binary's launch.
    void launch() { ASSERT_TRUE(AppDelegate().applicationDidFinishLaunching()); }

    // Launches and steps until the configuration continuation has run (it always hides the
    // footer banner), then through any fade it started.
    void launchAndConfigure() {
        launch();
        ASSERT_TRUE(harness->stepUntil([this] { return host->count("hideFooterBanner") > 0; }, 15.0))
            << "the configuration continuation never ran";
        settle();
    }

    // Steps past the next-frame hand-over and a 0.5 s fade.
    void settle() { harness->step(0.7); }

    void pointHostsAt(const std::string& base) {
        Singleton<RemoteSettings>::getInstance().configHost = base;
        Singleton<RemoteSettings>::getInstance().consentHost = base;
    }

    static engine::KeyValueStore& store() { return engine::Director::getInstance().getKeyValueStore(); }
    static StageManager& stages() { return Singleton<StageManager>::getInstance(); }

    // The running scene as T, or nullptr.
    template <class T>
    std::shared_ptr<T> screen() const {
        return std::dynamic_pointer_cast<T>(harness->runningScene());
    }

    // Effects played since the harness booted whose file name is `file`.
    static int effectCount(const std::string& file) {
        const auto& history = engine::Director::getInstance().getAudioEngine().history();
        return int(std::count_if(history.begin(), history.end(), [&](const engine::AudioEngine::PlayRecord& r) {
            return r.kind == engine::AudioEngine::PlayRecord::Kind::Effect &&
                   std::filesystem::path(r.path).filename() == file;
        }));
    }

    // Writes a screenshot under the build's screenshots/ folder; returns its path.
    std::string screenshot(const std::string& name) {
        return test_support::saveScreenshot(*harness, name);
    }

    std::string writableDir;
    std::unique_ptr<test_support::LoopbackServer> server;
    std::unique_ptr<engine::Harness> harness;
    std::unique_ptr<ScriptedHost> host;
};

}  // namespace launch_test
