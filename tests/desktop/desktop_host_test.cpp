/*
 * Drives the desktop host through the static calls the game itself makes on NativeManager and
 * ReachabilityManager, and checks what comes back: custom events, the host's own state, files and
 * child processes. DesktopHostTest brings up the engine and an installed host in start(), which a
 * test calls before it uses the bridge; answers then arrive in a shared record while the harness
 * steps frames. OpenerTest adds a shell script in place of the real address opener. The locale,
 * flag and encoding tests do without that fixture, and those that change environment variables put
 * the old values back.
 */
#include "desktop/desktop_host.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "desktop/address_layer.h"
#include "desktop/analytics_log.h"
#include "desktop/reward_video_layer.h"
#include "desktop/url_opener.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/events/event_dispatcher.h"
#include "engine/platform/host_channel.h"
#include "engine/platform/image.h"
#include "engine/testing/harness.h"
#include "engine/widgets/button.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/label.h"
#include "host/native_callbacks.h"
#include "host/native_manager.h"
#include "host/reachability_manager.h"
#include "remote/remote_settings.h"
#include "tests/support/scripted_host.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The fixture listens for just these names, so an event left out of this list would never reach
// the record, and a check that nothing arrived would pass in spite of it.
const char* const kAllEvents[] = {
    HostEvents::kAdstirSuccess,   HostEvents::kAdstirFailed,  HostEvents::kConfirmPositive,
    HostEvents::kConfirmNegative, HostEvents::kShowGdprPopup, HostEvents::kStatusNone,
};

// A headless engine with a desktop host, a running scene and a record of the host's events.
class DesktopHostTest : public ::testing::Test {
protected:
    // Takes the options by value because headless is forced on whatever the caller set. A test may
    // call it again without a reset: the assignment destroys the old host before install() runs on
    // the new one, so the old host's removal of its bridge methods can't take away the ones just
    // installed.
    void start(desktop::HostOptions options = desktop::HostOptions()) {
        options.headless = true;
        host = std::make_unique<desktop::DesktopHost>(options);
        host->install();
        // The game's screens come after its launch screen.
        engine::Director::getInstance().runWithScene(engine::Scene::create());
        // One frame puts the first scene on stage before it is replaced. The host treats that
        // scene differently, as TheLaunchScreenMakesNoWayForARectangle shows, so most tests need
        // to be past it.
        harness.stepFrames(1);
        scene = engine::Scene::create();
        engine::Director::getInstance().replaceScene(scene);
        harness.stepFrames(1);
        // Cleared after the frames above, so that the record starts empty whatever an earlier
        // start() left in it.
        received.clear();
        engine::EventDispatcher& events = engine::Director::getInstance().getEventDispatcher();
        for (const char* name : kAllEvents) {
            events.removeCustomEventListeners(name);  // a table case may start again
            // The name is captured by copy, since the loop variable is gone by the time an event
            // fires.
            events.addCustomEventListener(name, [this, name] { received.push_back(name); });
        }
    }
    // Destroys the host while the scene and the harness still exist. Tests that have already reset
    // it are fine, because resetting an empty pointer does nothing.
    void TearDown() override { host.reset(); }

    // Declared first so that it is built first and destroyed last: the host and the scene need a
    // living engine.
    engine::Harness harness;
    std::unique_ptr<desktop::DesktopHost> host;
    std::shared_ptr<engine::Scene> scene;
    // Event names in order of arrival. Tests clear it between steps, so a comparison with one name
    // also proves that nothing else came.
    Names received;
};

TEST_F(DesktopHostTest, EveryBridgeMethodIsThereUnderItsSignature) {
    start();
    const engine::HostChannel& channel = engine::Director::getInstance().getHostChannel();
    for (const HostMethods::Method& method : HostMethods::kMethods) {
        EXPECT_TRUE(channel.hasMethod(method.className, method.name, method.signature))
            << method.className << "." << method.name << method.signature;
    }
    // The channel belongs to the Director and outlives the host, so a destroyed host must take its
    // methods out again or calls would reach a dead object.
    host.reset();
    for (const HostMethods::Method& method : HostMethods::kMethods) {
        EXPECT_FALSE(channel.hasMethod(method.className, method.name, method.signature)) << method.name;
    }
}

TEST_F(DesktopHostTest, ConsentCheckAndDialogsAnswerOnTheNextFrameFromTheSettings) {
    struct Case {
        bool inEea, confirmYes;
        // Spelt out as literals, not as the HostEvents constants, so a change to a constant's
        // value fails here. The order is that of the requests: with inEea true and confirmYes
        // false, checkGDPR gives show_gdpr_popup first and confirmMessage gives confirm_negative
        // second.
        Names answers;
    };
    const Case cases[] = {
        {false, true, {"status_none", "confirm_positive"}},
        {true, false, {"show_gdpr_popup", "confirm_negative"}},
    };
    for (const Case& c : cases) {
        desktop::HostOptions options;
        options.inEea = c.inEea;
        options.confirmYes = c.confirmYes;
        start(options);
        NativeManager::checkGDPR();
        NativeManager::confirmMessage("動画を見ますか？", "はい", "いいえ");
        EXPECT_TRUE(received.empty()) << "a host answers later, not inside the call";
        harness.stepFrames(1);
        EXPECT_EQ(received, c.answers);
        EXPECT_EQ(host->isBannerShown(), !c.inEea) << "the consent region hides the banner";
        received.clear();
        harness.stepFrames(3);
        EXPECT_TRUE(received.empty()) << "exactly one answer per request";
    }
}

TEST_F(DesktopHostTest, TheRewardVideoEndsInSuccessAfterItsDurationOrFailureWhenClosed) {
    start();
    EXPECT_TRUE(NativeManager::isReadyVideo());
    NativeManager::showVideoReward();
    ASSERT_TRUE(host->isVideoPlaying());
    // The cast gives null both when no node has this name and when the node is of another type, so
    // the assertion below covers both.
    const auto video = std::dynamic_pointer_cast<desktop::RewardVideoLayer>(harness.find("desktop_reward_video"));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->getLocalZOrder(), desktop::RewardVideoLayer::kZOrder);
    // Stops a tenth of a second short and then steps the rest, which pins the end of the video
    // from both sides: no answer before kSeconds, one at it.
    harness.step(desktop::RewardVideoLayer::kSeconds - 0.1);
    EXPECT_TRUE(received.empty());
    harness.step(0.1);
    EXPECT_EQ(received, Names{"adstir_callback_sccess"});
    EXPECT_FALSE(host->isVideoPlaying());
    EXPECT_FALSE(harness.find("desktop_reward_video"));

    received.clear();
    NativeManager::showVideoReward();
    harness.step(1);
    const auto close = harness.find("desktop_reward_video_close");
    ASSERT_TRUE(close);
    // The tap wants a world position, so the middle of the button is worked out in the button's
    // own space and converted.
    harness.tap(close->convertToWorldSpace(engine::Vec2(close->getContentSize().width / 2,
                                                        close->getContentSize().height / 2)));
    EXPECT_EQ(received, Names{"adstir_callback_failed"});
    // Steps a whole duration past the close without clearing the record. A timer still running
    // would add a success to it and break the comparison.
    harness.step(desktop::RewardVideoLayer::kSeconds);
    EXPECT_EQ(received, Names{"adstir_callback_failed"}) << "one answer per video";
}

TEST_F(DesktopHostTest, TheVideoSwallowsTouchesAndAnswersFailureWhenItCannotFinish) {
    start();
    int pressed = 0;
    auto below = engine::LayerColor::create(engine::Color4B(255, 0, 0, 255));
    auto listener = engine::TouchListener::create();
    // Returning true claims the touch. The counter therefore stays at zero only if the video above
    // takes the touch first.
    listener->onTouchBegan = [&pressed](const engine::Touch&) {
        ++pressed;
        return true;
    };
    below->addTouchListener(listener);
    scene->addChild(below);

    NativeManager::showVideoReward();
    // Refused with a failure of its own. The single failure checked below belongs to this request,
    // as the first video is still playing.
    NativeManager::showVideoReward();  // a second request while one plays
    harness.tap(engine::Vec2(320, 300));
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(received, Names{"adstir_callback_failed"});
    EXPECT_TRUE(host->isVideoPlaying()) << "the first video plays on";

    // The scene goes away under the video: a failure, reported on a later frame.
    received.clear();
    // The fixture's scene pointer keeps the old scene alive here, so the video has to end because
    // its scene left the stage, not because its nodes were destroyed.
    engine::Director::getInstance().replaceScene(engine::Scene::create());
    harness.stepFrames(2);
    EXPECT_EQ(received, Names{"adstir_callback_failed"});
    EXPECT_FALSE(host->isVideoPlaying());

    // A scene pushed over the video ends it too, and going back finds no dead video.
    received.clear();
    NativeManager::showVideoReward();
    engine::Director::getInstance().pushScene(engine::Scene::create());
    harness.stepFrames(2);
    engine::Director::getInstance().popScene();
    // Runs long enough for a whole video after the return to the scene. Had the old one resumed,
    // it would add a success after the failure.
    harness.step(desktop::RewardVideoLayer::kSeconds);
    EXPECT_EQ(received, Names{"adstir_callback_failed"});
    EXPECT_FALSE(harness.find("desktop_reward_video"));

    NativeManager::showVideoReward();  // left playing: the engine's teardown must cope
    EXPECT_TRUE(host->isVideoPlaying());
}

TEST_F(DesktopHostTest, WithoutAVideoTheHostSaysNotReadyAndAnswersFailure) {
    desktop::HostOptions options;
    options.videoReady = false;
    start(options);
    EXPECT_FALSE(NativeManager::isReadyVideo());
    // Asked for in spite of the not-ready answer. The request must still end in one failure event,
    // or a game waiting for its answer would wait for ever.
    NativeManager::showVideoReward();
    EXPECT_FALSE(host->isVideoPlaying());
    harness.stepFrames(1);
    EXPECT_EQ(received, Names{"adstir_callback_failed"});
}

TEST_F(DesktopHostTest, AdSlotsFollowTheBannerAndTheScreenThatMadeWay) {
    start();
    EXPECT_TRUE(host->isBannerShown());
    NativeManager::hideBanner();
    EXPECT_FALSE(host->isBannerShown());
    EXPECT_FALSE(host->isRectangleShown()) << "no rectangle before the views are set up";
    // Puts the banner back, so that its absence after showRectangle is the work of that call and
    // not of the hideBanner above.
    NativeManager::showBanner();

    // The first argument is the number of rectangles to prepare, read back on the next line.
    // Preparing them shows none; showRectangle then takes the banner's place, and hideRectangle
    // gives it back.
    NativeManager::setupRectangle(5, {});
    EXPECT_EQ(host->preparedRectangles(), 5);
    NativeManager::showRectangle(NativeManager::ResultRectangle, 20);
    EXPECT_FALSE(host->isBannerShown());
    EXPECT_TRUE(host->isRectangleShown());
    NativeManager::hideRectangle(NativeManager::ResultRectangle);
    EXPECT_TRUE(host->isBannerShown());
    EXPECT_FALSE(host->isRectangleShown());

    NativeManager::showRectangle(NativeManager::RetryRectangle, 20);
    // No hideRectangle comes before the scene change, so the host has to notice by itself that the
    // screen is gone.
    engine::Director::getInstance().replaceScene(engine::Scene::create());
    harness.stepFrames(2);
    EXPECT_FALSE(host->isRectangleShown()) << "a rectangle belongs to the screen it was shown on";
}

TEST_F(DesktopHostTest, TheLaunchScreenMakesNoWayForARectangle) {
    // Built by hand because start() already moves on to a second scene, and this test has to stay
    // on the first one. Headless must then be set here too.
    desktop::HostOptions options;
    options.headless = true;
    host = std::make_unique<desktop::DesktopHost>(options);
    host->install();
    engine::Director::getInstance().runWithScene(engine::Scene::create());
    harness.stepFrames(1);
    NativeManager::setupRectangle(5, {});
    NativeManager::hideBanner();  // the launch screen, once the configuration has arrived
    EXPECT_FALSE(host->isBannerShown());
    EXPECT_FALSE(host->isRectangleShown());

    // With a second scene on stage, the same host does show a rectangle, so the refusal above came
    // from the launch screen and not from the setup.
    engine::Director::getInstance().replaceScene(engine::Scene::create());
    harness.stepFrames(1);
    NativeManager::showRectangle(NativeManager::ResultRectangle, 20);
    EXPECT_TRUE(host->isRectangleShown());
}

TEST_F(DesktopHostTest, PlaceholdersAreDrawnButNeverTakeTouches) {
    start();
    int pressed = 0;
    auto game = engine::LayerColor::create(engine::Color4B(0, 255, 0, 255));
    auto listener = engine::TouchListener::create();
    listener->onTouchBegan = [&pressed](const engine::Touch&) {
        ++pressed;
        return true;
    };
    game->addTouchListener(listener);
    scene->addChild(game);
    // Whether the screenshot pixel at a design point is still the game's green.
    const auto greenAt = [this](const engine::Vec2& p) {
        const std::string shot = harness.writablePath() + "slots.png";
        EXPECT_TRUE(harness.screenshot(shot));
        const auto image = engine::loadImageFile(shot);
        EXPECT_TRUE(image && image->width == 640 && image->height == 1136);
        // The failure is already recorded by the check above; leaving here only avoids reading
        // through a null image.
        if (!image) {
            return true;
        }
        // Image rows run from the top while design y runs from the bottom, so y is flipped; each
        // pixel has four bytes. For the point (40, 30) the row is 1136 - 1 - 30 = 1105, and the
        // index is (1105 * 640 + 40) * 4 = 2828960.
        const size_t at = (static_cast<size_t>(1136 - 1 - p.y) * 640 + static_cast<size_t>(p.x)) * 4;
        return image->rgba[at] == 0 && image->rgba[at + 1] == 255 && image->rgba[at + 2] == 0;
    };
    // One point inside each slot, so a single screenshot tells which of the two placeholders is
    // drawn.
    const engine::Vec2 onBanner(40, 30), onRectangle(160, 240);

    NativeManager::setupRectangle(5, {});
    EXPECT_FALSE(greenAt(onBanner));
    EXPECT_TRUE(greenAt(onRectangle));
    // The banner is drawn over this point, yet the tap must reach the game layer beneath. The
    // counter is never reset, so it reads 1 here and 2 after the tap on the rectangle.
    harness.tap(onBanner);
    EXPECT_EQ(pressed, 1);

    NativeManager::showRectangle(NativeManager::TrapRectangle, 20);
    EXPECT_TRUE(greenAt(onBanner));
    EXPECT_FALSE(greenAt(onRectangle));
    harness.tap(onRectangle);
    EXPECT_EQ(pressed, 2);
}

// An opener that writes its argument count and arguments to a file, one per line.
class OpenerTest : public DesktopHostTest {
protected:
    // The script has to exist and its path has to be in the options before start(), because the
    // host is constructed from them.
    void SetUp() override {
        record = harness.writablePath() + "opened.txt";
        opener = harness.writablePath() + "fake-opener";
        // The script writes to a .tmp name and then renames it, so the record appears whole and a
        // waiting test can't read half of it. For one argument the record holds "1" and then the
        // argument. The stream is a temporary, closed at the end of this statement, since the
        // system may refuse to run a file that is still open for writing.
        std::ofstream(opener) << "#!/bin/sh\n"
                                 "printf '%s\\n' \"$#\" \"$@\" > '" + record + ".tmp'\n"
                                 "mv '" + record + ".tmp' '" + record + "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        desktop::HostOptions options;
        options.opener = opener;
        start(options);
    }
    // What the opener was started with, once it has run (nullopt when it never ran).
    std::optional<Names> openerArguments() {
        // The opener is a separate process, so this waits in real time and not in frames: at most
        // 500 rounds of 10 ms, about five seconds.
        for (int i = 0; i < 500 && !fs::exists(record); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!fs::exists(record)) {
            return std::nullopt;
        }
        std::ifstream in(record);
        Names lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        // Removed so that the next call waits for a new run of the opener and doesn't read this
        // one again.
        fs::remove(record);
        return lines;
    }

    std::string record;
    std::string opener;
};

TEST_F(OpenerTest, WebAndMailAddressesReachTheOpenerAsOneUntouchedArgument) {
    const char* const addresses[] = {
        "https://example.com/app?id=1&ref=top",
        "http://127.0.0.1:8080/",
        "mailto:support@example.com?subject=enazo",
        "HTTPS://EXAMPLE.COM/",
        "https://example.com/$(touch${IFS}/tmp/enazo-pwned);`id`|cat'\"",
    };
    for (const char* url : addresses) {
        NativeManager::openURL(url);
        const auto arguments = openerArguments();
        ASSERT_TRUE(arguments) << url;
        // The leading "1" is the argument count. An address split at a blank or a quote would give
        // a higher count and more lines.
        EXPECT_EQ(*arguments, (Names{"1", url}));
    }
    // A shell would have created this file by running the $(touch...) part of the last address.
    // ${IFS} takes the place of a space there, because an address with a space in it is refused.
    EXPECT_FALSE(fs::exists("/tmp/enazo-pwned"));
    EXPECT_EQ(host->openedAddresses().size(), std::size(addresses));
}

TEST_F(OpenerTest, EverythingElseIsRefusedWithoutStartingTheOpener) {
    const char* const refused[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/",
        "--help",
        "http://",
        "https://example.com/a b",
        "https://example.com/\n--new-window",
        "https://example.com/\t",
        "example.com",
    };
    for (const char* url : refused) {
        NativeManager::openURL(url);
        EXPECT_FALSE(desktop::isOpenableAddress(url)) << url;
    }
    EXPECT_TRUE(host->openedAddresses().empty());
    EXPECT_FALSE(fs::exists(record));
}

TEST_F(OpenerTest, ShareTwitterOpensTheWebShareAddressWithTheTextEncoded) {
    bool completed = false;
    // The callback has to run before the call returns, as no frame is stepped before it is
    // checked.
    NativeManager::shareTwitter("エナゾ #1 & more?", "image/icon.png", [&completed] { completed = true; });
    EXPECT_TRUE(completed);
    // Each kana becomes three encoded bytes, the spaces %20, and "#", "&" and "?" become %23, %26
    // and %3F. Left raw, "&" or "#" would end the text parameter early. The image path has no part
    // in the address.
    const std::string expected =
        "https://twitter.com/intent/tweet?text=%E3%82%A8%E3%83%8A%E3%82%BE%20%231%20%26%20more%3F";
    const auto arguments = openerArguments();
    ASSERT_TRUE(arguments);
    EXPECT_EQ(*arguments, (Names{"1", expected}));
}

// Where nothing can open an address (no opener installed, or the opener gives up) the player
// still gets it: on a marked panel, with a copy button, and in the log.
TEST_F(DesktopHostTest, AnAddressNothingCouldOpenIsShownToCopy) {
    struct Case {
        const char* opener;
        const char* logged;
        bool closeByBack;  // Escape instead of the Close button
    };
    // The two rows fail at different moments: the first program can't be started at all, while
    // "false" starts and exits with status 1, which shows only once the process has ended.
    const Case cases[] = {
        {"/nonexistent/xdg-open", "cannot start /nonexistent/xdg-open", false},
        {"false", "false failed with status 1", true},
    };
    const std::string url = "https://enazo.example.com/privacy?from=top&lang=jp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opener);
        desktop::HostOptions options;
        options.opener = c.opener;
        start(options);
        ::testing::internal::CaptureStderr();
        NativeManager::openURL(url);
        std::shared_ptr<desktop::AddressLayer> panel;
        // Steps frames until the panel turns up, since the number of frames depends on when the
        // failed opener is noticed.
        EXPECT_TRUE(harness.stepUntil([&] {
            panel = std::dynamic_pointer_cast<desktop::AddressLayer>(scene->getChildByName(desktop::AddressLayer::kName));
            return panel != nullptr;
        }));
        // Collected before the assertion below, because leaving the test with the capture still on
        // would break the next CaptureStderr.
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_NE(panel, nullptr);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find(url), std::string::npos) << log;
        EXPECT_EQ(panel->getAddressLabel()->getString(), url);
        EXPECT_EQ(host->unopenedAddresses().back(), url);
        harness.screenshot(harness.writablePath() + "address.png");

        const auto centre = [](const std::shared_ptr<engine::Button>& button) {
            const engine::Size size = button->getContentSize();
            return button->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
        };
        harness.tap(centre(panel->getCopyButton()));
        EXPECT_EQ(host->clipboard(), url);
        EXPECT_EQ(panel->getCopyButton()->getTitleText(), "Copied");
        if (c.closeByBack) {
            harness.back();
        } else {
            harness.tap(centre(panel->getCloseButton()));
        }
        harness.stepFrames(1);
        EXPECT_EQ(scene->getChildByName(desktop::AddressLayer::kName), nullptr);
        host.reset();
    }
}

TEST(UrlOpenerTest, PercentEncodeKeepsOnlyTheUnreservedCharacters) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    // Encoding goes byte by byte over the UTF-8 text, so "é" (C3 A9) gives two escapes. A space
    // becomes %20 and not "+", and a real "+" becomes %2B, so neither can be mistaken for the
    // other.
    const Case cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {" ", "%20"},
        {"a+b=c&d", "a%2Bb%3Dc%26d"},
        {"100%", "100%25"},
        {"\n", "%0A"},
        {"é", "%C3%A9"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop::percentEncode(c.text), c.encoded) << c.text;
    }
}

TEST_F(DesktopHostTest, AnalyticsAppendOneValidJsonLinePerEvent) {
    start();
    NativeManager::sendScreen("トップ");
    NativeManager::sendScreen("quote \" backslash \\ newline \n tab \t bell \x07");
    NativeManager::sendRetention("10clear");
    // Bytes that are not valid UTF-8: two that can't occur in it, and a three-byte character cut
    // off after its second byte. The spaces matter in the source as well, because a hex escape
    // swallows any hex digits that follow it.
    NativeManager::sendScreen("bad \xff\xfe utf-8 \xe3\x81");

    std::ifstream in(desktop::DesktopHost::analyticsPath());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // Lines are split at raw newlines, so if the newline inside the second name were not escaped
    // there would be more than four.
    ASSERT_EQ(lines.size(), 4u);
    struct Expected {
        const char* event;
        std::string name;
    };
    // Valid names must come back unchanged after parsing. In the last row each of the four bad
    // bytes is replaced by its own U+FFFD, written EF BF BD in UTF-8.
    const Expected expected[] = {
        {"screen", "トップ"},
        {"screen", "quote \" backslash \\ newline \n tab \t bell \x07"},
        {"retention", "10clear"},
        {"screen", "bad \xef\xbf\xbd\xef\xbf\xbd utf-8 \xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        rapidjson::Document doc;
        doc.Parse(lines[i].c_str());
        ASSERT_FALSE(doc.HasParseError()) << lines[i];
        ASSERT_TRUE(doc.IsObject());
        EXPECT_TRUE(doc["time"].IsInt64());
        EXPECT_STREQ(doc["event"].GetString(), expected[i].event);
        // Built with the explicit length, so a NUL inside a name would not cut the comparison
        // short.
        EXPECT_EQ(std::string(doc["name"].GetString(), doc["name"].GetStringLength()), expected[i].name);
    }
}

TEST_F(DesktopHostTest, TheClipboardTextIsKeptWhenThereIsNoDisplay) {
    start();
    NativeManager::copyToClipBoard("ENAZO-KEY");
    EXPECT_EQ(host->clipboard(), "ENAZO-KEY");
    // Checks that the call gets through without an exception, not what it finds out about the
    // network.
    EXPECT_NO_THROW(ReachabilityManager::checkNetwork());
}

// What the stand-ins are asked is no player's business: without ENAZO_LOG=detail the desktop
// host says nothing of the network check, the interstitial or the reward video it lacks.
TEST_F(DesktopHostTest, StandInChatterIsADetailLine) {
    desktop::HostOptions options;
    options.videoReady = false;
    start(options);
    // Makes the same three requests on each run and returns all that went to stderr meanwhile, so
    // the two runs differ only in the detail switch.
    const auto chatter = [] {
        testing::internal::CaptureStderr();
        ReachabilityManager::checkNetwork();
        NativeManager::showAdSilicon();
        NativeManager::showVideoReward();
        return testing::internal::GetCapturedStderr();
    };
    engine::setDetailLogging(false);
    EXPECT_EQ(chatter(), "");
    engine::setDetailLogging(true);
    const std::string detail = chatter();
    for (const char* line : {"checkNetwork", "showAdSilicon", "no reward video"}) {
        EXPECT_NE(detail.find(line), std::string::npos) << line << " not in:\n" << detail;
    }
    // The switch applies to the whole process, so it is set again from the environment for the
    // tests that follow. An unset variable gives null, which means no detail.
    const char* level = std::getenv("ENAZO_LOG");
    engine::setDetailLogging(level && std::string(level) == "detail");
}

// Sets locale variables for one test and puts the old values back.
class LocaleTest : public ::testing::Test {
protected:
    // The order is that of the first three Case fields below, which are matched to these names by
    // index, and also the order in which a variable wins over the later ones.
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // Keeps unset apart from set but empty, so that TearDown can remove a variable that
            // wasn't there before.
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(LocaleTest, TheLanguageCodeComesFromTheLocaleUnlessLangIsGiven) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* code;
    };
    // The first variable that is set and not empty decides: Japanese LC_MESSAGES over an English
    // LANG gives "jp". Japanese is accepted as ja or jp, whereas "fr_FR.UTF-8" and "C" fall back
    // to "en".
    const Case cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", "jp"},
        {nullptr, nullptr, "en_US.UTF-8", "en"},
        {nullptr, nullptr, "fr_FR.UTF-8", "en"},
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", "jp"},
        {"en_GB.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", "en"},  // LC_ALL decides
        {"", nullptr, "ja", "jp"},                             // empty counts as unset
        {nullptr, nullptr, nullptr, "en"},
        {nullptr, nullptr, "C", "en"},
        {nullptr, nullptr, "ja-JP", "jp"},
        {nullptr, nullptr, "jp", "jp"},
    };
    for (const Case& c : cases) {
        const char* values[] = {c.lcAll, c.lcMessages, c.lang};
        for (size_t i = 0; i < 3; ++i) {
            // A null in the table means the variable must be absent, so one left over from the
            // previous row is removed.
            values[i] ? setenv(kVariables[i], values[i], 1) : unsetenv(kVariables[i]);
        }
        EXPECT_EQ(desktop::languageFromLocale(), c.code)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }

    // With a Japanese locale in place, the "en" checked at the end can come only from the language
    // option.
    setenv("LANG", "ja_JP.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    engine::Harness harness;
    desktop::HostOptions options;
    {
        // The inner scope destroys this host before the second one is installed on the same
        // channel.
        desktop::DesktopHost host(options);
        host.install();
        EXPECT_EQ(NativeManager::getLanguageCode(), "jp");
    }
    options.language = "en";
    desktop::DesktopHost host(options);
    host.install();
    EXPECT_EQ(NativeManager::getLanguageCode(), "en");
}

TEST(RunWithDesktopHostTest, ReadsBothFlagSetsAndRefusesBadOnes) {
    // The process id keeps test runs at the same time out of each other's directory.
    const fs::path data = fs::temp_directory_path() / ("enazo-desktop-run-" + std::to_string(::getpid()));
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // Copied into a string, because the pointer from getenv may no longer be valid after the
    // setenv below.
    const std::optional<std::string> savedData = oldData ? std::optional<std::string>(oldData) : std::nullopt;
    setenv("XDG_DATA_HOME", data.c_str(), 1);  // the default writable directory goes under it
    // Takes the arguments by value because argv needs writable characters. The pointers lead into
    // this copy, which lives until the run has returned.
    const auto run = [](std::vector<std::string> args, bool& launched) {
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        launched = false;
        return desktop::runWithDesktopHost(static_cast<int>(argv.size()), argv.data(), "test",
                                           [&launched](desktop::DesktopHost& host) {
                                               launched = true;
                                               // These checks hold for the one good command line
                                               // below, which passes --headless and --region eea.
                                               // The bad ones must never get as far as this
                                               // callback.
                                               EXPECT_TRUE(host.options().headless);
                                               EXPECT_TRUE(host.options().inEea);
                                               EXPECT_TRUE(engine::Director::getInstance().getHostChannel().hasMethod(
                                                   "jp/quorvane/enazo/AppActivity", "checkGDPR", "()V"));
                                               return true;
                                           });
    };
    bool launched = false;
    EXPECT_EQ(run({"enazo", "--headless", "--frames", "2", "--region", "eea", "--config-host",
                   "https://127.0.0.1:1", "--consent-host", "https://127.0.0.1:2", "--request-timeout", "7"},
                  launched),
              0);
    EXPECT_TRUE(launched);
    EXPECT_EQ(Singleton<RemoteSettings>::getInstance().configHost, "https://127.0.0.1:1");
    EXPECT_EQ(Singleton<RemoteSettings>::getInstance().consentHost, "https://127.0.0.1:2");
    EXPECT_EQ(Singleton<RemoteSettings>::getInstance().requestTimeoutSeconds, 7);
    // No --connect-timeout was given, so the built-in default has to survive while the request
    // timeout changes.
    EXPECT_EQ(Singleton<RemoteSettings>::getInstance().connectTimeoutSeconds, ENAZO_CONNECT_TIMEOUT_SECONDS);
    // The settings are a singleton shared by the whole process, so they are reset lest later tests
    // see these hosts.
    Singleton<RemoteSettings>::getInstance().reset();

    // One unknown value, one flag without its value and one unknown flag. Each has to give exit
    // status 2 before anything is launched.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"enazo", "--region", "asia"}, {"enazo", "--frames"}, {"enazo", "--bogus"}}) {
        EXPECT_EQ(run(bad, launched), 2) << bad[1];
        EXPECT_FALSE(launched) << bad[1];
    }
    savedData ? setenv("XDG_DATA_HOME", savedData->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    fs::remove_all(data);
}

TEST(HostFlagsTest, FlagsSetTheOptionsAndLeaveTheRest) {
    desktop::HostOptions options;
    const desktop::HostFlags flags = desktop::parseHostFlags(
        {"--region", "eea", "--headless", "--confirm", "no", "--no-video", "--lang", "en", "--config-host",
         "https://127.0.0.1:8443", "--consent-host", "http://localhost:9000/", "--ca-file", "/tmp/ca.pem",
         "--frames", "3", "--proxy", "socks5h://127.0.0.1:1080", "--connect-timeout", "2", "--request-timeout", "4"},
        options);
    ASSERT_TRUE(flags.ok) << flags.error;
    EXPECT_TRUE(options.inEea);
    EXPECT_FALSE(options.confirmYes);
    EXPECT_FALSE(options.videoReady);
    EXPECT_EQ(options.language, "en");
    EXPECT_EQ(options.configHost, "https://127.0.0.1:8443");
    EXPECT_EQ(options.consentHost, "http://localhost:9000/");
    EXPECT_EQ(options.caFile, "/tmp/ca.pem");
    EXPECT_EQ(options.proxy, "socks5h://127.0.0.1:1080");
    EXPECT_EQ(options.connectTimeoutSeconds, 2);
    EXPECT_EQ(options.requestTimeoutSeconds, 4);
    // What the host's parser doesn't take over is passed on in its original order, with the value
    // of --frames still behind its flag.
    EXPECT_EQ(flags.rest, (Names{"--headless", "--frames", "3"}));

    desktop::HostOptions defaults;
    EXPECT_TRUE(desktop::parseHostFlags({}, defaults).ok);
    EXPECT_FALSE(defaults.inEea);
    EXPECT_TRUE(defaults.confirmYes);
    EXPECT_TRUE(defaults.videoReady);
    EXPECT_EQ(defaults.language, "");
    EXPECT_EQ(defaults.proxy, "");
    desktop::HostOptions direct;
    // "none" is a word of its own here; other proxy values without a scheme are refused, as
    // BadValuesAreErrors shows.
    ASSERT_TRUE(desktop::parseHostFlags({"--proxy", "none"}, direct).ok);
    EXPECT_EQ(direct.proxy, "none");
}

TEST(HostFlagsTest, LanguagesAreTakenAsPeopleNameThem) {
    struct Case {
        const char* given;
        const char* code;
    };
    // Letter case, the "_" or "-" separator and what follows the language don't matter:
    // "ja_JP.UTF-8" and "JA" both give "jp", and "en_US@euro" gives "en".
    for (const Case& c : {Case{"ja", "jp"}, Case{"jp", "jp"}, Case{"JA", "jp"}, Case{"ja_JP.UTF-8", "jp"},
                          Case{"ja-JP", "jp"}, Case{"en", "en"}, Case{"en-US", "en"}, Case{"en_GB.UTF-8", "en"},
                          Case{"en_US@euro", "en"}}) {
        desktop::HostOptions options;
        const desktop::HostFlags flags = desktop::parseHostFlags({"--lang", c.given}, options);
        ASSERT_TRUE(flags.ok) << c.given << ": " << flags.error;
        EXPECT_EQ(options.language, c.code) << c.given;
    }
    // An edition the game lacks is refused, and the refusal names the ones it has.
    desktop::HostOptions options;
    // Stricter than the locale, where French quietly becomes "en": a language asked for by flag
    // has to exist.
    const desktop::HostFlags refused = desktop::parseHostFlags({"--lang", "fr"}, options);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "--lang takes an edition: ja (or jp) Japanese, en English (a locale such as ja_JP.UTF-8 "
                             "or en-US too), not \"fr\"");
}

TEST(HostFlagsTest, BadValuesAreErrors) {
    const std::vector<Names> bad = {
        {"--region"},
        {"--region", "asia"},
        {"--confirm", "maybe"},
        {"--lang", ""},
        {"--lang", "../../etc"},
        {"--lang", "en US"},
        {"--lang", "fr"},
        {"--lang", "fr_FR.UTF-8"},
        {"--lang", "japanese"},
        {"--config-host", "ftp://example.com"},
        {"--consent-host", "127.0.0.1:8443"},
        {"--config-host", "https://a b"},
        {"--ca-file"},
        {"--proxy"},
        {"--proxy", ""},
        {"--proxy", "proxy.example:3128"},
        {"--proxy", "ftp://proxy.example"},
        {"--proxy", "http://"},
        {"--connect-timeout", "0"},
        {"--request-timeout", "-1"},
        {"--request-timeout", "2.5"},
        {"--request-timeout", "99999"},
    };
    for (const Names& args : bad) {
        desktop::HostOptions options;
        const desktop::HostFlags flags = desktop::parseHostFlags(args, options);
        // A row may hold the flag alone, so the second element is read only when there is one.
        EXPECT_FALSE(flags.ok) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(flags.error.empty());
    }
}

}  // namespace
