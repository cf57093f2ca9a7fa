// Hints: the confirmation before the first grant, the grant kept across visits, text hints,
// and image hints: shipped with the game and shown without the network, else downloaded once
// (a loopback server) and shown over the stage's picture, with a message while the picture is
// coming, a message in the player's language when it cannot come (close then works at once),
// and a way out of a download that never ends.
#include <memory>
#include <string>
#include <vector>

#include "player/player_flags.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/http_client.h"
#include "engine/platform/image.h"
#include "engine/platform/image_decoder.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "images/illust_file_manager.h"
#include "play/hint_popups.h"
#include "play/illustration_view.h"
#include "play/play_scene.h"
#include "tests/play_unlock/unlock_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/loopback_server.h"
#include "util/localize.h"
#include "util/singleton.h"

namespace {

using Reply = test_support::LoopbackServer::Reply;

PlayerFlags& game() {
    return Singleton<PlayerFlags>::getInstance();
}

// A 300 x 400 hint picture: clear, with an orange ring where the answer is.
engine::Image hintPicture() {
    engine::Image image;
    image.width = 300;
    image.height = 400;
    image.rgba.assign(size_t(300) * 400 * 4, 0);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 300; ++x) {
            const int dx = x - 200, dy = y - 120;
            const int d2 = dx * dx + dy * dy;
            if (d2 >= 40 * 40 && d2 <= 48 * 48) {
                uint8_t* p = &image.rgba[(size_t(y) * 300 + x) * 4];
                p[0] = 250;
                p[1] = 150;
                p[2] = 30;
                p[3] = 255;
            }
        }
    }
    return image;
}

Reply pngReply() {
    Reply reply;
    reply.body = engine::encodePng(hintPicture());
    reply.contentType = "image/png";
    return reply;
}

}  // namespace

class Hints : public UnlockFixture {
protected:
    // Steps until every download and its decoding are over; false when that took too long.
    bool waitForDownloads() {
        const bool done = harness->stepUntil(
            [] {
                auto& director = engine::Director::getInstance();
                return director.getHttpClient().inFlight() == 0 &&
                       director.getImageDecoder().pending() == 0;
            },
            15.0);
        harness->stepFrames(3);
        return done;
    }
    // The hint as the player asks for it: the header's hint button, then "show" when asked.
    std::shared_ptr<HintPopup> askForHintByTaps() {
        tapNode(play->getHintButton());
        if (auto dialog = firstOf<HintOfferPopup>()) tapNode(dialog->getSeeButton());
        return firstOf<HintPopup>();
    }
    // Opens the play scene on an image hint served at path and asks for the hint.
    std::shared_ptr<HintPopup> openImageHint(const std::string& path) {
        loadCatalogue({server.baseUrl() + path});
        openPlay(1);
        play->openHint();
        harness->stepFrames(1);
        return firstOf<HintPopup>();
    }

    test_support::LoopbackServer server;
};

TEST_F(Hints, FirstRequestAsksThenTheGrantIsKept) {
    loadCatalogue({"ソファの上をよく見てみよう。白と黒の、あの子が知っているよ。"});
    openPlay(1);
    tapNode(play->getHintButton());
    auto dialog = firstOf<HintOfferPopup>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(labelWithText(dialog, Localize::getString("hint_confirm")));
    screenshot("hint_confirm.png");

    const int taps = tapSounds();
    tapNode(dialog->getSeeButton());
    EXPECT_EQ(tapSounds(), taps + 1);
    EXPECT_EQ(countOf<HintOfferPopup>(), 0);
    EXPECT_TRUE(game().isCheckHint(kStage, 1));
    EXPECT_EQ(host->last("sendScreen").text(0), "ボーナスヒント1_1");
    auto hint = firstOf<HintPopup>();
    ASSERT_TRUE(hint);
    EXPECT_TRUE(labelWithText(hint, Localize::getString("hint")));
    EXPECT_TRUE(labelWithText(hint, "ソファの上をよく見てみよう。白と黒の、あの子が知っているよ。"));
    screenshot("hint_text.png");
    tapNode(hint->getCloseButton());
    EXPECT_EQ(countOf<HintPopup>(), 0);

    host->clearCalls();
    tapNode(play->getHintButton());  // granted: straight to the hint, no question, no report
    EXPECT_EQ(countOf<HintOfferPopup>(), 0);
    EXPECT_EQ(countOf<HintPopup>(), 1);
    EXPECT_EQ(host->count("sendScreen"), 0u);
}

TEST_F(Hints, ClosingTheQuestionGrantsNothing) {
    loadCatalogue({"よく見て"});
    openPlay(1);
    tapNode(play->getHintButton());
    auto dialog = firstOf<HintOfferPopup>();
    ASSERT_TRUE(dialog);
    tapNode(dialog->getCloseButton());
    EXPECT_EQ(countOf<HintOfferPopup>(), 0);
    EXPECT_EQ(countOf<HintPopup>(), 0);
    EXPECT_FALSE(game().isCheckHint(kStage, 1));
    EXPECT_EQ(host->count("sendScreen"), 0u);
}

TEST_F(Hints, ImageHintIsAnyTextHoldingHttp) {
    struct Case {
        const char* hint;
        bool image;
    };
    for (const Case& c : {Case{"https://cdn.example.com/hint/1-1.png", true},
                          Case{"http://cdn.example.com/h.png", true},
                          Case{"答えはhttpの文字の近く", true},
                          Case{"HTTP://cdn.example.com/h.png", false},
                          Case{"よく見て", false},
                          Case{"", false}}) {
        EXPECT_EQ(HintPopup::isImageHint(c.hint), c.image) << c.hint;
    }
}

TEST_F(Hints, ImageHintIsDownloadedOnceAndClosesOnlyOnceShown) {
    server.on("/hint/1-1.png", [] {
        Reply reply = pngReply();
        reply.delayMs = 300;  // long enough to press close before the picture is there
        return reply;
    });
    auto hint = openImageHint("/hint/1-1.png");
    ASSERT_TRUE(hint);
    EXPECT_FALSE(hint->isShown());
    ASSERT_TRUE(hint->getMessageLabel());
    EXPECT_EQ(hint->getMessageLabel()->getString(), Localize::getString("hint_loading"));
    tapNode(hint->getCloseButton());
    EXPECT_EQ(countOf<HintPopup>(), 1);

    waitForDownloads();
    ASSERT_TRUE(hint->isShown());
    EXPECT_FALSE(hint->getMessageLabel()->getParent()->isVisible());  // the picture says it all
    auto picture = hint->getHintSprite();
    ASSERT_TRUE(picture);
    EXPECT_FLOAT_EQ(picture->getScale(), 2.0f);  // 300 wide, shown 600 wide
    // Right over the play scene's illustration frame, where the player saw the picture.
    const engine::Vec2 frameLow = play->getIllustrationView()->convertToWorldSpace(engine::Vec2(0, 0));
    const engine::Rect box = picture->getBoundingBox();
    const engine::Vec2 low = picture->getParent()->convertToWorldSpace(box.origin);
    EXPECT_NEAR(low.x, frameLow.x, 0.5f);
    EXPECT_NEAR(low.y, frameLow.y, 0.5f);
    EXPECT_FLOAT_EQ(box.size.height, IllustrationView::FRAME_HEIGHT);
    EXPECT_TRUE(Singleton<IllustFileManager>::getInstance().hasHintFile(kStage, 1));
    screenshot("hint_image.png");
    tapNode(hint->getCloseButton());
    EXPECT_EQ(countOf<HintPopup>(), 0);

    play->openHint();  // from the cache: shown at once, closable at once
    auto again = firstOf<HintPopup>();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isShown());
    harness->stepFrames(1);
    tapNode(again->getCloseButton());
    EXPECT_EQ(countOf<HintPopup>(), 0);
    EXPECT_EQ(server.hits("/hint/1-1.png"), 1);
}

// Offline, a server error, a picture the decoder refuses, an address that is no web address:
// the hint layer says the picture cannot be had, in the player's language, and close works.
TEST_F(Hints, FailedDownloadSaysSoAndCloseWorksAtOnce) {
    struct Case {
        const char* what;
        Reply reply;
        std::string path;  // served at; empty: the hint text is no web address
    };
    Reply notFound;
    notFound.status = 404;
    Reply serverError;
    serverError.status = 500;
    Reply garbage;
    garbage.body = "<html>not a picture</html>";
    Reply dropped;
    dropped.ending = Reply::Ending::CloseWithoutAnswer;
    std::vector<Case> cases = {{"404", notFound, "/hint/bad.png"},
                               {"500", serverError, "/hint/bad.png"},
                               {"not a picture", garbage, "/hint/bad.png"},
                               {"no answer", dropped, "/hint/bad.png"},
                               {"no web address", Reply(), ""}};
    for (const char* name : test_support::kFreezingPngs) {
        Reply freezing;
        freezing.body = test_support::fixtureBytes(name);
        cases.push_back({name, freezing, "/hint/bad.png"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<HintPopup> hint;
        if (c.path.empty()) {
            loadCatalogue({"答えはhttpの文字の近く"});
            openPlay(1);
            play->openHint();
            hint = firstOf<HintPopup>();
        } else {
            server.on(c.path, c.reply);
            hint = openImageHint(c.path);
        }
        ASSERT_TRUE(hint);
        ASSERT_TRUE(waitForDownloads());
        EXPECT_FALSE(hint->isShown());
        EXPECT_FALSE(hint->getHintSprite());
        EXPECT_TRUE(hint->isUnavailable());
        ASSERT_TRUE(hint->getMessageLabel());
        EXPECT_TRUE(hint->getMessageLabel()->getParent()->isVisible());
        EXPECT_EQ(hint->getMessageLabel()->getString(), Localize::getString("hint_unavailable"));
        const int taps = tapSounds();
        tapNode(hint->getCloseButton());
        EXPECT_EQ(countOf<HintPopup>(), 0);
        EXPECT_EQ(tapSounds(), taps + 1);
    }
}

// The message in each edition, reached by the player's taps: the hint button, then "show".
TEST_F(Hints, TheFailureMessageIsInThePlayersLanguage) {
    Reply notFound;
    notFound.status = 404;
    server.on("/hint/gone.png", notFound);
    for (const char* language : {"jp", "en"}) {
        SCOPED_TRACE(language);
        Localize::setLanguage(language);
        loadCatalogue({server.baseUrl() + "/hint/gone.png"});
        openPlay(1);
        auto hint = askForHintByTaps();
        ASSERT_TRUE(hint);
        ASSERT_TRUE(waitForDownloads());
        const std::string message = Localize::getString("hint_unavailable");
        ASSERT_FALSE(message.empty());
        EXPECT_TRUE(labelWithText(hint, message));
        EXPECT_EQ(message.find("hint_unavailable"), std::string::npos);
        EXPECT_EQ(message.find("ヒント") != std::string::npos, std::string(language) == "jp") << message;
        screenshot(std::string("hint_unavailable_") + language + ".png");
        tapNode(hint->getCloseButton());
        EXPECT_EQ(countOf<HintPopup>(), 0);
    }
}

// A download that never ends: the message says the picture is coming, and close works once
// the wait is over (stepping that long is slow, so it is shown once).
TEST_F(Hints, AStalledDownloadCanBeLeftAfterAWhile) {
    Reply stalled = pngReply();
    stalled.delayMs = 120000;  // cut short when the server stops at the end of the test
    server.on("/hint/slow.png", stalled);
    auto hint = openImageHint("/hint/slow.png");
    ASSERT_TRUE(hint);
    harness->step(HintPopup::kLeaveWithoutImageSeconds - 1);
    EXPECT_EQ(hint->getMessageLabel()->getString(), Localize::getString("hint_loading"));
    tapNode(hint->getCloseButton());
    EXPECT_EQ(countOf<HintPopup>(), 1);
    harness->step(1);
    tapNode(hint->getCloseButton());
    EXPECT_EQ(countOf<HintPopup>(), 0);
}

// The built-in catalogue's picture hints come with the game: with no server at all (the
// hint's address is dead) the picture shows at once, each edition from its own folder.
TEST_F(Hints, AShippedPictureHintShowsWithoutTheNetwork) {
    for (const char* language : {"jp", "en"}) {
        SCOPED_TRACE(language);
        Localize::setLanguage(language);
        loadCatalogue({std::string("http://127.0.0.1:1/hint/") + (std::string(language) == "en" ? "en/" : "") +
                       "s01_living_4.png"});
        openPlay(1);
        auto hint = askForHintByTaps();
        ASSERT_TRUE(hint);
        EXPECT_TRUE(hint->isShown());
        EXPECT_FALSE(hint->getMessageLabel());
        EXPECT_EQ(engine::Director::getInstance().getHttpClient().inFlight(), 0);
        ASSERT_TRUE(hint->getHintSprite());
        EXPECT_NE(hint->getHintSprite()->getTexturePath().find(Localize::getImagePath("hint/s01_living_4.png")),
                  std::string::npos)
            << hint->getHintSprite()->getTexturePath();
        EXPECT_FLOAT_EQ(hint->getHintSprite()->getBoundingBox().size.width, IllustrationView::FRAME_WIDTH);
        harness->stepFrames(2);
        screenshot(std::string("hint_shipped_offline_") + language + ".png");
        tapNode(hint->getCloseButton());
        EXPECT_EQ(countOf<HintPopup>(), 0);
    }
}

TEST_F(Hints, TheShippedPictureIsNamedByTheAddresssFileName) {
    struct Case {
        const char* url;
        const char* path;
    };
    for (const Case& c : {Case{"https://127.0.0.1:8443/hint/s01_living_4.png", "image/hint/s01_living_4.png"},
                          Case{"https://cdn.example.com/hint/en/s09_zoo_1.png", "image/hint/s09_zoo_1.png"},
                          Case{"https://cdn.example.com/h.png?v=2#top", "image/hint/h.png"},
                          Case{"https://cdn.example.com/hint/", ""},
                          Case{"https://cdn.example.com/..", ""},
                          Case{"https://cdn.example.com/a\\b.png", ""},
                          Case{"答えはhttpの文字の近く", ""}}) {
        EXPECT_EQ(HintPopup::shippedHintPath(c.url), c.path) << c.url;
    }
    Localize::setLanguage("en");
    EXPECT_EQ(HintPopup::shippedHintPath("https://cdn.example.com/hint/en/s09_zoo_1.png"),
              "image_en/hint/s09_zoo_1.png");
}

// A saved hint that would have frozen the decoder is refused at once, fetched again and
// replaced; the same picture saved as the stage's illustration gives way to the stage picture.
TEST_F(Hints, SavedPictureThatFrozeTheDecoderIsFetchedAgain) {
    server.on("/hint/1-1.png", pngReply());
    IllustFileManager& files = Singleton<IllustFileManager>::getInstance();
    const std::string freezing = test_support::fixtureBytes(test_support::kFreezingPngs[1]);
    auto& fileUtils = engine::Director::getInstance().getFileUtils();
    ASSERT_TRUE(fileUtils.writeStringToFile(freezing, files.getHintFilePath(kStage, 1)));
    ASSERT_TRUE(fileUtils.writeStringToFile(freezing, files.getIllustFilePath(kStage)));

    auto hint = openImageHint("/hint/1-1.png");
    ASSERT_TRUE(hint);
    ASSERT_TRUE(waitForDownloads());
    EXPECT_TRUE(hint->isShown());
    EXPECT_EQ(server.hits("/hint/1-1.png"), 1);
    EXPECT_TRUE(engine::loadImageFile(files.getHintFilePath(kStage, 1)).has_value());
    screenshot("hint_refetched.png");
    tapNode(hint->getCloseButton());
    EXPECT_EQ(countOf<HintPopup>(), 0);
}

TEST_F(Hints, ImageHintDrawsOverTheCachedIllustrationElseTheStagePicture) {
    server.on("/hint/1-1.png", pngReply());
    auto illustOf = [](const std::shared_ptr<HintPopup>& hint) {
        for (const auto& child : hint->getChildren()) {
            if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(child)) return sprite->getTexturePath();
        }
        return std::string();
    };
    auto hint = openImageHint("/hint/1-1.png");
    EXPECT_NE(illustOf(hint).find("illust/s01_living.png"), std::string::npos) << illustOf(hint);

    const std::string cached = Singleton<IllustFileManager>::getInstance().getIllustFilePath(kStage);
    ASSERT_TRUE(engine::writePng(hintPicture(), cached));
    hint->removeFromParent();
    play->openHint();
    EXPECT_EQ(illustOf(firstOf<HintPopup>()), cached);
}
