// Start-up: the launch sequence, first-boot seeding, the splash, the configuration
// continuation with and without consent or network, the consent step and the app going to
// the background.
#include <chrono>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "app/splash_scene.h"
#include "app/top_scene.h"
#include "player/player_flags.h"
#include "engine/platform/file_utils.h"
#include "engine/widgets/sprite.h"
#include "host/native_callbacks.h"
#include "play/play_scene.h"
#include "remote/consent_popup.h"
#include "remote/remote_settings.h"
#include "tests/app/launch_fixture.h"

namespace {

using launch_test::jsonReply;
using launch_test::kCatalogue;
using launch_test::kConfigPath;
using launch_test::kConsentDocument;
using launch_test::kConsentPath;
using launch_test::kDeadHost;
using launch_test::Reply;

// The fixture boots the engine but does not launch the game, so each test can first script the
// server, the host and the store. Whatever the launch reads has to be in place before launch() or
// launchAndConfigure().
class Launch : public launch_test::LaunchFixture {
protected:
    void serveAll() {
        server->on(kConfigPath, jsonReply(kCatalogue));
        server->on(kConsentPath, jsonReply(kConsentDocument));
    }
    // Consent stored, as after an earlier consent or on a launch outside the consent region.
    static void giveConsent() { Singleton<PlayerFlags>::getInstance().updateConsent(); }

    // The consent popup over the splash, reached through the host's "in the consent region";
    // offline, with neither document served.
    std::shared_ptr<ConsentPopup> reachConsentPopup(bool online = true) {
        if (online) {
            serveAll();
        } else {
            pointHostsAt(kDeadHost);
        }
        // The host answers from inside the checkGDPR call itself, so no extra step is needed to
        // deliver the answer.
        host->onCall("checkGDPR", [] { NativeCallbacks::isLocationInEEA(); });
        launchAndConfigure();
        auto splash = screen<SplashScene>();
        if (!splash) {
            // ASSERT macros need a function returning void, so the failure is recorded by hand and
            // nullptr returned; callers check for it before using the popup.
            ADD_FAILURE() << "the splash is not showing";
            return nullptr;
        }
        for (const auto& child : splash->getChildren()) {
            if (auto popup = std::dynamic_pointer_cast<ConsentPopup>(child)) return popup;
        }
        ADD_FAILURE() << "no consent popup on the splash";
        return nullptr;
    }
};

TEST_F(Launch, SetsUpTheViewAndSearchPathsAndShowsTheSplashWhileFetching) {
    launch_test::Reply slow = jsonReply(kCatalogue);
    // 1.5 s is longer than the 0.5 s stepped below but within the fixture's 2 s request time-out,
    // so the splash is examined while the request is still pending.
    slow.delayMs = 1500;
    server->on(kConfigPath, slow);
    launch();
    engine::Director& director = engine::Director::getInstance();
    EXPECT_EQ(director.getDesignResolutionSize(), engine::Size(640, 1136));
    EXPECT_DOUBLE_EQ(director.getAnimationInterval(), 1.0 / 60.0);
    const auto& paths = director.getFileUtils().getSearchPaths();
    const std::vector<std::string> appended = {"sound", "data", "particle", "localizable"};
    ASSERT_GE(paths.size(), appended.size());
    // Only the tail is compared, so paths the engine put in front of these four do not matter,
    // while their order does.
    EXPECT_EQ(std::vector<std::string>(paths.end() - 4, paths.end()), appended);
    EXPECT_EQ(director.getAudioEngine().preloaded().size(), 5u);  // the music and four effects

    harness->step(0.5);
    auto splash = screen<SplashScene>();
    ASSERT_NE(splash, nullptr);
    ASSERT_EQ(splash->getChildrenCount(), 1u);
    auto picture = std::dynamic_pointer_cast<engine::Sprite>(splash->getChildren()[0]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getTexturePath(), "image/splash.png");
    // The centre of the 640 x 1136 design resolution.
    EXPECT_EQ(picture->getPosition(), engine::Vec2(320, 568));
    EXPECT_EQ(host->count("hideFooterBanner"), 0u);  // still waiting for the configuration
    screenshot("app_splash.png");
}

// No frame is stepped after launch(), so the seeding has to be complete when
// applicationDidFinishLaunching returns.
TEST_F(Launch, FirstBootSeedsTheFirstSectionWithoutTheLaunchInterstitial) {
    launch();
    EXPECT_EQ(stages().getSectionStatus(1, 1), StageManager::Open);
    EXPECT_EQ(stages().getLastPlayedStage(), 1);
    EXPECT_EQ(stages().getLastPlayedSection(), 1);
    EXPECT_FALSE(Singleton<PlayerFlags>::getInstance().isFirstBoot());
    EXPECT_EQ(host->count("showAdSilicon"), 0u);
}

TEST_F(Launch, LaterBootsKeepProgressAndShowTheLaunchInterstitialOnce) {
    launch();
    stages().setSectionStatus(1, 1, StageManager::Cleared);
    // Section 3 differs from the seeded section 1, so seeding again on the second boot would show
    // up below.
    stages().setLastPlayedSection(3);

    // boot() keeps the store but makes a new ScriptedHost, so the count of one interstitial
    // belongs to the second launch alone.
    boot();
    launch();
    EXPECT_EQ(stages().getSectionStatus(1, 1), StageManager::Cleared);
    EXPECT_EQ(stages().getLastPlayedSection(), 3);
    EXPECT_EQ(host->count("showAdSilicon"), 1u);
}

TEST_F(Launch, StoredConsentGoesStraightToTheTopScreen) {
    serveAll();
    giveConsent();
    launch();
    ASSERT_TRUE(harness->stepUntil([this] { return host->count("hideFooterBanner") > 0; }));
    // The top screen comes inside a 0.5 s fade.
    harness->step(0.2);
    // 0.2 s into the fade the top screen is not yet the running scene; the next step brings the
    // total to 0.7 s, past the fade's end.
    EXPECT_EQ(screen<TopScene>(), nullptr);
    harness->step(0.5);
    EXPECT_NE(screen<TopScene>(), nullptr);
    EXPECT_EQ(host->count("checkGDPR"), 0u);
    EXPECT_EQ(server->hits(kConsentPath), 0);
    // Despite its name the count is of sections: stage 1 has three and stage 2 has two. The
    // tutorial's two are left out, or it would be 7.
    EXPECT_EQ(stages().getAllStageCount(), 5);  // the catalogue came before the top screen
}

// Runs one launch per possible host answer. A null answer leaves the host silent, and then the
// splash must stay with no popup on it.
TEST_F(Launch, WithoutConsentTheHostIsAskedAndItsAnswerLeads) {
    struct Case {
        const char* name;
        void (*answer)();
        bool topScreen;
        bool consentPopup;
    };
    const std::vector<Case> cases = {
        {"no consent needed", &NativeCallbacks::statusNone, true, false},
        {"in the consent region", &NativeCallbacks::isLocationInEEA, false, true},
        {"no answer", nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boot();
        // The store outlives boot(), so consent that an earlier case may have left is removed;
        // otherwise the host would not be asked.
        store().remove("is_consent");
        serveAll();
        if (c.answer) host->onCall("checkGDPR", c.answer);
        // The server lives through all cases and its hits add up, so only the increase is checked.
        // The host is new after each boot(), so its count can be compared with 1 directly.
        const int consentFetches = server->hits(kConsentPath);
        launchAndConfigure();
        EXPECT_EQ(host->count("checkGDPR"), 1u);
        EXPECT_EQ(server->hits(kConsentPath), consentFetches + 1);
        EXPECT_EQ(screen<TopScene>() != nullptr, c.topScreen);
        auto splash = screen<SplashScene>();
        EXPECT_EQ(splash != nullptr, !c.topScreen);
        if (splash) {
            bool popup = false;
            for (const auto& child : splash->getChildren()) popup |= std::dynamic_pointer_cast<ConsentPopup>(child) != nullptr;
            EXPECT_EQ(popup, c.consentPopup);
        }
    }
}

TEST_F(Launch, TheHostsAnswerLeavesTheSplashOnTheNextFrame) {
    serveAll();
    host->onCall("checkGDPR", [] { NativeCallbacks::statusNone(); });  // answered inside the call
    launch();
    // Stepping stops as soon as the host has been asked, which leaves the test between the answer
    // and the frame that acts on it.
    ASSERT_TRUE(harness->stepUntil([this] { return host->count("checkGDPR") > 0; }, 15.0));
    auto& director = engine::Director::getInstance();
    EXPECT_NE(screen<SplashScene>(), nullptr);
    EXPECT_FALSE(director.isTransitionRunning()) << "nothing leaves inside the host's callback";
    harness->stepFrames(1);
    EXPECT_TRUE(director.isTransitionRunning());
    settle();
    EXPECT_NE(screen<TopScene>(), nullptr);
}

TEST_F(Launch, AHostsLaterAnswerLeavesTheSplashInTheFrameItArrives) {
    serveAll();
    host->onCall("checkGDPR", [] {  // answered after the call, through the engine thread's queue
        engine::Director::getInstance().runOnEngineThread([] { NativeCallbacks::statusNone(); });
    });
    launch();
    ASSERT_TRUE(harness->stepUntil([this] { return host->count("checkGDPR") > 0; }, 15.0));
    auto& director = engine::Director::getInstance();
    EXPECT_FALSE(director.isTransitionRunning());
    harness->stepFrames(1);
    EXPECT_TRUE(director.isTransitionRunning()) << "the answer's own frame starts the fade";
    settle();
    EXPECT_NE(screen<TopScene>(), nullptr);
}

// A host without the consent check (or whose check threw) leaves the splash as if no consent
// were needed; so does one whose check never answers, once its time is up. One line says why.
TEST_F(Launch, AConsentCheckMissingOrNeverAnsweredPlaysOnAsNoConsentNeeded) {
    serveAll();
    host->remove("checkGDPR");
    ::testing::internal::CaptureStderr();
    launchAndConfigure();
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(screen<TopScene>(), nullptr);
    EXPECT_NE(log.find("checkGDPR: the host lacks it or it failed; the game plays on as if the host had answered "
                       "\"status_none\""),
              std::string::npos)
        << log;

    boot();
    serveAll();
    launchAndConfigure();
    ASSERT_EQ(host->count("checkGDPR"), 1u);
    const float waited = 0.7f;  // launchAndConfigure's settling, after the check was asked
    ::testing::internal::CaptureStderr();
    harness->step(SplashScene::kConsentAnswerSeconds - waited - 0.1);
    EXPECT_NE(screen<SplashScene>(), nullptr) << "the host still has time to answer";
    harness->step(0.2);
    settle();
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(screen<TopScene>(), nullptr);
    EXPECT_FALSE(Singleton<PlayerFlags>::getInstance().isConsent());
    const std::string line = "checkGDPR: no answer after 10 s; the game plays on as if the host had answered";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "said more than once";
}

TEST_F(Launch, ListenersActOnceAndNotAfterTheSplashIsGone) {
    serveAll();
    host->onCall("checkGDPR", [] {
        NativeCallbacks::statusNone();
        NativeCallbacks::isLocationInEEA();  // a second answer finds nobody
    });
    launchAndConfigure();
    ASSERT_NE(screen<TopScene>(), nullptr);
    // The stack size would reveal a scene pushed on top, which comparing the screen alone could
    // miss.
    const size_t scenes = engine::Director::getInstance().getSceneStackSize();
    // Holding the pointer keeps this screen's address from being reused, so equality below really
    // means the same object.
    auto top = screen<TopScene>();
    // A late "status_none" must not send the player to a new top screen.
    NativeCallbacks::statusNone();
    settle();
    EXPECT_EQ(screen<TopScene>(), top);
    EXPECT_EQ(engine::Director::getInstance().getSceneStackSize(), scenes);
}

// Unlike the test before, the host is never asked here, so no answer has used up the splash's
// listeners by the time the late one arrives.
TEST_F(Launch, SplashLeftWithStoredConsentKeepsNoListenerAlive) {
    serveAll();
    giveConsent();
    launchAndConfigure();
    auto top = screen<TopScene>();
    ASSERT_NE(top, nullptr);
    NativeCallbacks::statusNone();
    settle();
    EXPECT_EQ(screen<TopScene>(), top);
}

TEST_F(Launch, NoNetworkUsesTheCatalogueOfTheLastSuccessfulLaunch) {
    serveAll();
    giveConsent();
    launchAndConfigure();
    ASSERT_EQ(stages().getAllStageCount(), 5);

    boot();
    // boot() points both hosts at the server again, so the dead host has to be set after it. It
    // also clears the catalogue in memory, so the five sections below cannot be leftovers.
    pointHostsAt(kDeadHost);
    launchAndConfigure();
    EXPECT_EQ(stages().getAllStageCount(), 5);
    EXPECT_NE(screen<TopScene>(), nullptr);
}

// The names of the numbered stages of a sample document in content/enazo/.
std::vector<std::string> sampleStageNames(const std::string& file) {
    std::string sample = engine::Director::getInstance().getFileUtils().getStringFromFile(
        std::string(ENAZO_SOURCE_DIR) + "/content/enazo/" + file);
    rapidjson::Document doc;
    doc.Parse(sample.c_str());
    std::vector<std::string> names;
    // A sample that is missing or malformed gives an empty list instead of a failure, so a caller
    // has to make sure that it is not comparing two empty lists.
    if (!doc.IsObject() || !doc.HasMember("data") || !doc["data"].IsArray()) return names;
    for (const auto& stage : doc["data"].GetArray()) {
        // Stage 0 is the tutorial, which getStages() does not list either, so the result can be
        // compared with loadedStageNames().
        if (stage["stageId"].GetInt() != 0) names.push_back(stage["stageName"].GetString());
    }
    return names;
}

// Gives the names in catalogue order, so a comparison with the sample also checks the order of the
// stages.
std::vector<std::string> loadedStageNames() {
    std::vector<std::string> names;
    for (const auto& stage : Singleton<StageManager>::getInstance().getStages()) names.push_back(stage.stageName);
    return names;
}

// The first launch offline plays the sample catalogue built into the game, with the settings
// at their initial values and nothing saved; the first document fetched later replaces it.
TEST_F(Launch, FirstLaunchWithoutNetworkPlaysTheBuiltInCatalogue) {
    pointHostsAt(kDeadHost);
    host->onCall("checkGDPR", [] { NativeCallbacks::statusNone(); });
    launchAndConfigure();
    ASSERT_NE(screen<TopScene>(), nullptr);

    const std::vector<std::string> sampleStages = sampleStageNames("enazo_riddles.json");
    EXPECT_EQ(loadedStageNames(), sampleStages);
    EXPECT_FALSE(engine::Director::getInstance().getFileUtils().isFileExist(writableDir + "data.json"));
    const RemoteSettings& settings = Singleton<RemoteSettings>::getInstance();
    EXPECT_EQ(settings.share_link, "");
    EXPECT_EQ(settings.review_count, 0);

    harness->tap(engine::Vec2(320, 200));  // Start: this new player's tutorial, built in too
    settle();
    auto play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getStageRecord().stageId, 0);
    EXPECT_EQ(play->getStageRecord().stageName, "はじめての謎");
    EXPECT_EQ(play->getSectionId(), 1);
    EXPECT_FALSE(play->getSectionRecord().question.empty());
    screenshot("app_first_launch_offline_play.png");

    boot();
    serveAll();
    launchAndConfigure();
    EXPECT_EQ(stages().getAllStageCount(), 5);
    EXPECT_EQ(Singleton<RemoteSettings>::getInstance().share_link, "https://enazo.example.com/app");
}

// An English phone offline plays the English edition built in, from its tutorial's first riddle.
TEST_F(Launch, FirstLaunchWithoutNetworkInEnglishPlaysTheEnglishBuiltInCatalogue) {
    host->answer("getLanguageCode", std::string("en"));
    pointHostsAt(kDeadHost);
    host->onCall("checkGDPR", [] { NativeCallbacks::statusNone(); });
    launchAndConfigure();
    const std::vector<std::string> sampleStages = sampleStageNames("enazo_riddles_en.json");
    ASSERT_FALSE(sampleStages.empty());
    EXPECT_EQ(loadedStageNames(), sampleStages);

    harness->tap(engine::Vec2(320, 200));  // Start
    settle();
    auto play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getStageRecord().stageName, "First Riddles");
    EXPECT_EQ(play->getSectionRecord().question, "Where is the red apple?\nWhen you find it, tap it!");
}

TEST_F(Launch, ABrokenDocumentLeavesTheSavedCatalogueAndGoesOn) {
    serveAll();
    giveConsent();
    launchAndConfigure();

    boot();
    // The text breaks off inside the first stage, so it does not parse at all. Registering the
    // path again replaces the good reply of the first launch.
    server->on(kConfigPath, jsonReply("{\"data\": [ {\"stageId\": 1,"));
    launchAndConfigure();
    EXPECT_EQ(stages().getAllStageCount(), 5);
    EXPECT_NE(screen<TopScene>(), nullptr);
}

// A bad deploy serving an object that is no configuration document must not take the
// player's stages away: the saved catalogue is kept, and Start still opens a real section.
TEST_F(Launch, AnObjectWithoutACatalogueKeepsTheSavedOne) {
    serveAll();
    giveConsent();
    launchAndConfigure();
    const std::string saved = engine::Director::getInstance().getFileUtils().getStringFromFile(
        writableDir + "data.json");
    for (const char* body : {"{}", R"({"error":"maintenance"})", R"({"data": "none"})",
                             // Catalogues with nothing to play.
                             R"({"status_android": {"share_link": "x"}, "data": []})",
                             R"({"status_android": {"share_link": "x"}, "data": [1, 2, 3]})",
                             R"({"status_android": {"share_link": "x"}, "data": [{"stageId": 1, "section": [{"sectionId": 1, "answer": ""}]},
                                 {"stageId": 0, "section": [{"sectionId": 1, "answer": "the tutorial alone"}]}]})"}) {
        SCOPED_TRACE(body);
        boot();
        server->on(kConfigPath, jsonReply(body));
        launchAndConfigure();
        ASSERT_NE(screen<TopScene>(), nullptr);
        EXPECT_EQ(stages().getAllStageCount(), 5);
        EXPECT_EQ(engine::Director::getInstance().getFileUtils().getStringFromFile(
                      writableDir + "data.json"),
                  saved);
        EXPECT_EQ(Singleton<RemoteSettings>::getInstance().share_link, "");
    }
    harness->tap(engine::Vec2(320, 200));  // Start: the saved catalogue's tutorial, for this new player
    settle();
    auto play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getStageRecord().stageId, 0);
    EXPECT_EQ(play->getSectionId(), 1);
    EXPECT_FALSE(play->getSectionRecord().question.empty());
}

// A first launch whose document has nothing to play plays the catalogue built in, and saves
// nothing: the next document that has stages replaces it.
TEST_F(Launch, FirstLaunchGivenNothingToPlayKeepsTheBuiltInCatalogue) {
    server->on(kConfigPath, jsonReply(R"({"status_android": {"share_link": "x"}, "data": []})"));
    giveConsent();
    launchAndConfigure();
    ASSERT_NE(screen<TopScene>(), nullptr);
    EXPECT_EQ(loadedStageNames(), sampleStageNames("enazo_riddles.json"));
    EXPECT_FALSE(engine::Director::getInstance().getFileUtils().isFileExist(writableDir + "data.json"));
    EXPECT_EQ(Singleton<RemoteSettings>::getInstance().share_link, "");
}

// A document of some hundreds of kilobytes is read on a thread of its own; the launch goes on
// as with a small one, and the next launch reads the saved copy the same way.
TEST_F(Launch, ALargeDocumentIsReadOffTheEngineThreadAndPlayed) {
    std::string large = kCatalogue;
    large.insert(large.find('{') + 1, R"("notes": ")" + std::string(400 * 1024, 'n') + R"(",)");
    server->on(kConfigPath, jsonReply(large));
    giveConsent();
    launchAndConfigure();
    ASSERT_NE(screen<TopScene>(), nullptr);
    EXPECT_EQ(stages().getAllStageCount(), 5);
    EXPECT_EQ(Singleton<RemoteSettings>::getInstance().share_link, "https://enazo.example.com/app");

    boot();
    pointHostsAt(kDeadHost);
    launchAndConfigure();
    ASSERT_NE(screen<TopScene>(), nullptr);
    EXPECT_EQ(stages().getAllStageCount(), 5);
}

// Some editors save with a byte order mark: the document is taken, and so is the saved copy.
TEST_F(Launch, ADocumentWithAByteOrderMarkIsPlayed) {
    // The three bytes of the UTF-8 mark come before the opening brace, where a strict JSON parser
    // would stop.
    server->on(kConfigPath, jsonReply(std::string("\xEF\xBB\xBF") + kCatalogue));
    giveConsent();
    launchAndConfigure();
    EXPECT_NE(screen<TopScene>(), nullptr);
    EXPECT_EQ(stages().getAllStageCount(), 5);
}

// A host that accepts and then stalls, or trickles a byte at a time, must not hold the splash:
// the two launch requests are in flight together, so the launch's own time-out ends both at once
// and the saved catalogue is played.
TEST_F(Launch, StalledOrTricklingHostReachesTheTopScreenWithinOneTimeOut) {
    serveAll();
    host->onCall("checkGDPR", [] { NativeCallbacks::statusNone(); });
    launchAndConfigure();
    ASSERT_EQ(stages().getAllStageCount(), 5);

    Reply stalled = jsonReply(kCatalogue);
    stalled.delayMs = 120000;
    Reply trickling = jsonReply(kCatalogue);
    trickling.ending = Reply::Ending::Trickle;
    struct Case {
        const char* what;
        Reply reply;
        bool buildTimeouts;  // else the fixture's short ones
    };
    for (const Case& c : {Case{"stalled, with the time-outs the game is built with", stalled, true},
                          Case{"trickling", trickling, false}}) {
        SCOPED_TRACE(c.what);
        boot();
        RemoteSettings& settings = Singleton<RemoteSettings>::getInstance();
        if (c.buildTimeouts) {
            settings.connectTimeoutSeconds = ENAZO_CONNECT_TIMEOUT_SECONDS;
            settings.requestTimeoutSeconds = ENAZO_REQUEST_TIMEOUT_SECONDS;
        }
        const std::chrono::duration<double> timeOut(settings.requestTimeoutSeconds);
        host->onCall("checkGDPR", [] { NativeCallbacks::statusNone(); });
        server->on(kConfigPath, c.reply);
        server->on(kConsentPath, c.reply);
        const int consentRequests = server->hits(kConsentPath);
        const auto start = std::chrono::steady_clock::now();
        launch();
        // The consent texts are asked for while the document is still on its way.
        ASSERT_TRUE(harness->stepUntil([&] { return server->hits(kConsentPath) > consentRequests; }, 15.0));
        EXPECT_LT(std::chrono::steady_clock::now() - start, timeOut / 2);
        EXPECT_EQ(host->count("hideFooterBanner"), 0u);

        ASSERT_TRUE(harness->stepUntil([this] { return host->count("hideFooterBanner") > 0; }, 30.0));
        // Two time-outs in turn would take twice as long.
        EXPECT_LT(std::chrono::steady_clock::now() - start, timeOut * 1.9);
        settle();
        EXPECT_NE(screen<TopScene>(), nullptr);
        EXPECT_EQ(stages().getAllStageCount(), 5);
    }
}

// Whatever order the two answers come in, the game takes the settings (and prepares the ad
// views for them), then the consent texts, then the catalogue, as it did one request at a time.
TEST_F(Launch, AnswersAreTakenSettingsFirstThenConsentTextsThenTheCatalogue) {
    Reply lateDocument = jsonReply(kCatalogue);
    lateDocument.delayMs = 400;
    server->on(kConfigPath, lateDocument);
    server->on(kConsentPath, jsonReply(kConsentDocument));
    std::string messageAtSetUp = "not asked";
    host->onCall("setupRectangle", [&] { messageAtSetUp = Singleton<RemoteSettings>::getInstance().consentMessage; });
    launchAndConfigure();
    EXPECT_EQ(messageAtSetUp, "") << "the ad views are prepared before the consent texts are taken";
    EXPECT_EQ(Singleton<RemoteSettings>::getInstance().consentMessage,
              "%D_NAME% and its partners use data to show ads.");
    EXPECT_EQ(Singleton<RemoteSettings>::getInstance().share_link, "https://enazo.example.com/app");
    std::vector<std::string> order;
    for (const auto& call : host->calls()) {
        if (call.method == "setupRectangle" || call.method == "hideFooterBanner") order.push_back(call.method);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"setupRectangle", "hideFooterBanner"}));
}

TEST_F(Launch, FirstConsentLeadsIntoTheTutorialSection) {
    auto popup = reachConsentPopup();
    ASSERT_NE(popup, nullptr);
    screenshot("app_consent_popup.png");
    ASSERT_TRUE(popup->onConsent);
    popup->onConsent();
    EXPECT_EQ(host->count("showFooterBanner"), 1u);
    EXPECT_TRUE(Singleton<PlayerFlags>::getInstance().isConsent());
    EXPECT_TRUE(store().getBool(PlayerFlags::kPlayedTutorialKey, false));
    settle();
    auto play = screen<PlayScene>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->getStageRecord().stageId, 0);
    EXPECT_EQ(play->getSectionId(), 1);
}

TEST_F(Launch, ConsentAfterTheTutorialWasPlayedLeadsToTheTopScreen) {
    store().setBool(PlayerFlags::kPlayedTutorialKey, true);
    auto popup = reachConsentPopup();
    ASSERT_NE(popup, nullptr);
    popup->onConsent();
    settle();
    EXPECT_NE(screen<TopScene>(), nullptr);
    EXPECT_TRUE(Singleton<PlayerFlags>::getInstance().isConsent());
}

TEST_F(Launch, FirstConsentWithoutACatalogueLeadsToTheTopScreen) {
    engine::Director::getInstance().getFileUtils().writeStringToFile(R"({"data": []})", writableDir + "data.json");
    auto popup = reachConsentPopup(false);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(stages().getAllStageCount(), 0);
    popup->onConsent();
    settle();
    EXPECT_NE(screen<TopScene>(), nullptr);
    EXPECT_TRUE(Singleton<PlayerFlags>::getInstance().isConsent());
    EXPECT_FALSE(store().getBool(PlayerFlags::kPlayedTutorialKey, false));
}

TEST_F(Launch, BackgroundOnlyStopsTheFrameLoop) {
    launchAndConfigure();  // nothing left in flight that could call the host meanwhile
    engine::Director& director = engine::Director::getInstance();
    const auto sounds = director.getAudioEngine().history().size();
    const size_t calls = host->calls().size();
    const unsigned frames = director.getFrameCount();

    // A fresh delegate will do, because the state being checked belongs to the Director and not to
    // the delegate that launched the game.
    AppDelegate app;
    app.applicationDidEnterBackground();
    EXPECT_FALSE(director.isAnimating());
    // A frame requested while the loop is stopped must not advance the counter; the same call
    // after the return to the foreground adds exactly one.
    director.stepFrame(1.0 / 60.0);
    EXPECT_EQ(director.getFrameCount(), frames);
    app.applicationWillEnterForeground();
    EXPECT_TRUE(director.isAnimating());
    director.stepFrame(1.0 / 60.0);
    EXPECT_EQ(director.getFrameCount(), frames + 1);
    // Across the whole round trip, including the frame that did run, no sound was played and the
    // host was not called.
    EXPECT_EQ(director.getAudioEngine().history().size(), sounds);
    EXPECT_EQ(host->calls().size(), calls);
}

}  // namespace
