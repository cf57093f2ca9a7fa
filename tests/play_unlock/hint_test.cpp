// Hints: the confirmation before the first grant, the grant kept across visits, text hints,
// and image hints downloaded once (a loopback server), shown over the stage's picture, with a
// close button that waits for the image and a way out when it never comes.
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
    tapNode(hint->getCloseButton());
    EXPECT_EQ(countOf<HintPopup>(), 1);

    waitForDownloads();
    ASSERT_TRUE(hint->isShown());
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

TEST_F(Hints, FailedDownloadNeverShowsButTheHintCanBeLeftLater) {
    struct Case {
        const char* what;
        Reply reply;
    };
    Reply notFound;
    notFound.status = 404;
    Reply garbage;
    garbage.body = "<html>not a picture</html>";
    Reply dropped;
    dropped.ending = Reply::Ending::CloseWithoutAnswer;
    std::vector<Case> cases = {{"404", notFound}, {"not a picture", garbage}, {"no answer", dropped}};
    for (const char* name : test_support::kFreezingPngs) {
        Reply freezing;
        freezing.body = test_support::fixtureBytes(name);
        cases.push_back({name, freezing});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.on("/hint/bad.png", c.reply);
        auto hint = openImageHint("/hint/bad.png");
        ASSERT_TRUE(hint);
        ASSERT_TRUE(waitForDownloads());
        EXPECT_FALSE(hint->isShown());
        EXPECT_FALSE(hint->getHintSprite());
        tapNode(hint->getCloseButton());
        EXPECT_EQ(countOf<HintPopup>(), 1);
    }
    // The way out, once the wait is over (stepping that long is slow, so it is shown once).
    auto hint = firstOf<HintPopup>();
    harness->step(HintPopup::kLeaveWithoutImageSeconds - 1);
    tapNode(hint->getCloseButton());
    EXPECT_EQ(countOf<HintPopup>(), 1);
    harness->step(1);
    tapNode(hint->getCloseButton());
    EXPECT_EQ(countOf<HintPopup>(), 0);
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
