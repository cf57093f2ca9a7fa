// The image download cache: file names and paths, a download that hands over a sprite before
// writing its file, and downloads that fail or are refused without calling anything.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/http_client.h"
#include "engine/platform/image.h"
#include "engine/platform/image_decoder.h"
#include "engine/render/texture.h"
#include "engine/testing/harness.h"
#include "engine/widgets/sprite.h"
#include "images/illust_file_manager.h"
#include "tests/support/fixtures.h"
#include "tests/support/loopback_server.h"

namespace {

using Reply = test_support::LoopbackServer::Reply;

// A 3 x 2 picture whose alpha varies, so a write that dropped alpha would show.
engine::Image samplePicture() {
    engine::Image image;
    image.width = 3;
    image.height = 2;
    // Pixel 0 is (0, 255, 7, 50) and pixel 5 is (200, 55, 7, 200). No value leaves 0 to 255, so
    // the casts lose nothing; they are needed because a braced list refuses to narrow an int.
    for (int i = 0; i < 6; ++i) {
        const uint8_t v = static_cast<uint8_t>(40 * i);
        image.rgba.insert(image.rgba.end(), {v, uint8_t(255 - v), 7, uint8_t(50 + 30 * i)});
    }
    return image;
}

// The body is a valid picture whatever the status, so a 404 made here can fail only for its
// status.
Reply pngReply(int status = 200) {
    Reply reply;
    reply.status = status;
    reply.body = engine::encodePng(samplePicture());
    reply.contentType = "image/png";
    return reply;
}

// Runs real HTTP downloads from a server on the loopback address into the harness's writable
// directory. Tests set a reply, call download(), which steps the engine until it is idle, and then
// look at the Delivery and at the files.
class IllustFiles : public ::testing::Test {
protected:
    // What one download handed back. Calls are counted rather than flagged, so a callback that ran
    // twice would show.
    struct Delivery {
        int calls = 0;
        // Starts as true so that a check for false can pass only if the callback ran and found no
        // file.
        bool fileExistedAtCall = true;
        std::shared_ptr<engine::Sprite> sprite;
        std::vector<std::string> failures;  // the reasons onFailure was given
    };

    // Starts a download, steps until it and its decoding are done and a few frames more; false
    // when that took too long.
    bool download(const std::string& url, const std::string& fileName, Delivery& delivery) {
        const std::string path = harness.writablePath() + fileName;
        // Both callbacks hold delivery by reference, so it must outlive the download; the tests
        // keep it on their stack while the frames are stepped. The path is copied into the
        // callback.
        files.download(url, fileName, [&delivery, path](std::shared_ptr<engine::Sprite> sprite) {
            ++delivery.calls;
            // Asked inside the callback, because afterwards it can no longer be told whether the
            // sprite or the file came first.
            delivery.fileExistedAtCall =
                engine::Director::getInstance().getFileUtils().isFileExist(path);
            delivery.sprite = std::move(sprite);
        }, [&delivery](const std::string& reason) { delivery.failures.push_back(reason); });
        // Both counts matter: once the request has ended its body may still be with the decoder,
        // and stopping on inFlight() alone would be too early.
        const bool done = harness.stepUntil(
            [] {
                auto& director = engine::Director::getInstance();
                return director.getHttpClient().inFlight() == 0 &&
                       director.getImageDecoder().pending() == 0;
            },
            15.0);
        // A refused download never makes a request, so both counts may be zero from the start;
        // these frames give its failure reason time to arrive.
        harness.stepFrames(5);
        return done;
    }
    // The path must equal the one the tests register with server.on().
    std::string hintUrl() const { return server.baseUrl() + "/hint/12-3.png"; }

    // Built before the server and destroyed after it, so the engine that holds the requests
    // outlives the server that answers them.
    engine::Harness harness;
    test_support::LoopbackServer server;
    IllustFileManager& files = Singleton<IllustFileManager>::getInstance();
};

// Hints take two numbers and illustrations one. Numbers go into the name as they are, without a
// range check: -1 and 0 give daily_hint_-1_0.png.
TEST_F(IllustFiles, FileNamesSitDirectlyInTheWritableDirectory) {
    EXPECT_EQ(files.getHintFilePath(12, 3), harness.writablePath() + "daily_hint_12_3.png");
    EXPECT_EQ(files.getIllustFilePath(12), harness.writablePath() + "daily_illust_12.png");
    EXPECT_EQ(files.getHintFilePath(-1, 0), harness.writablePath() + "daily_hint_-1_0.png");
}

TEST_F(IllustFiles, SuccessfulDownloadHandsOverTheSpriteThenWritesThePng) {
    server.on("/hint/12-3.png", pngReply());
    EXPECT_FALSE(files.hasHintFile(12, 3));

    Delivery delivery;
    download(hintUrl(), "daily_hint_12_3.png", delivery);
    ASSERT_EQ(delivery.calls, 1);
    EXPECT_TRUE(delivery.failures.empty());
    // Together with hasHintFile() further down this proves the order: no file while the callback
    // ran, a file once the frames were stepped.
    EXPECT_FALSE(delivery.fileExistedAtCall);
    // The lines below go through both pointers, so the test stops here if either is null.
    ASSERT_TRUE(delivery.sprite && delivery.sprite->getTexture());
    EXPECT_EQ(delivery.sprite->getTexture()->getPixelsWide(), 3);
    EXPECT_EQ(delivery.sprite->getTexture()->getPixelsHigh(), 2);

    EXPECT_TRUE(files.hasHintFile(12, 3));
    // PNG is lossless, so the pixels read back must equal the source byte for byte.
    auto written = engine::loadImageFile(files.getHintFilePath(12, 3));
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->rgba, samplePicture().rgba);  // alpha kept

    // A second download of the same URL reuses the texture cached under it.
    Delivery again;
    download(hintUrl(), "daily_hint_12_4.png", again);
    ASSERT_EQ(again.calls, 1);
    EXPECT_EQ(again.sprite->getTexture(), delivery.sprite->getTexture());
    EXPECT_EQ(engine::Director::getInstance().getTextureCache().getTextureForKey(hintUrl()),
              delivery.sprite->getTexture());
}

TEST_F(IllustFiles, FailedRequestsSaySoAndWriteNothing) {
    Reply truncated = pngReply();
    truncated.ending = Reply::Ending::Truncated;
    Reply silent = pngReply();
    silent.ending = Reply::Ending::CloseWithoutAnswer;
    Reply huge = pngReply();
    // 8u << 20 is 8,388,608, so the padding brings the body to 8,388,609 bytes, one over the
    // limit. The picture stays whole at the front, which leaves the size as the only reason to
    // fail.
    huge.body += std::string((8u << 20) + 1 - huge.body.size(), '\0');
    const std::vector<std::pair<const char*, Reply>> cases = {
        {"a body over the pictures' 8 MiB", huge},
        {"404 with a picture for a body", pngReply(404)},
        {"500", pngReply(500)},
        {"truncated", truncated},
        {"closed without answer", silent},
    };
    for (const auto& [name, reply] : cases) {
        SCOPED_TRACE(name);
        // Replaces the reply of the round before. The hint file is the same in each round too, so
        // a file written by one round would also fail those after it.
        server.on("/hint/12-3.png", reply);
        Delivery delivery;
        download(hintUrl(), "daily_hint_12_3.png", delivery);
        EXPECT_EQ(delivery.calls, 0);
        // Exactly one reason: a failure must be neither silent nor reported twice.
        EXPECT_EQ(delivery.failures.size(), 1u);
        EXPECT_FALSE(files.hasHintFile(12, 3));
    }

    Delivery refused;
    // Stands for a server that cannot be reached: no test server is set up on that port.
    download("http://127.0.0.1:1/hint.png", "daily_hint_12_3.png", refused);
    EXPECT_EQ(refused.calls, 0);
    ASSERT_EQ(refused.failures.size(), 1u);
    EXPECT_FALSE(refused.failures[0].empty());
    EXPECT_FALSE(files.hasHintFile(12, 3));
}

// The request itself succeeds, so the success callback runs and no failure is expected; only the
// decoding fails. The caller gets a sprite object without a texture, not a null pointer.
TEST_F(IllustFiles, BodyThatIsNoPictureGivesAnEmptySpriteAndKeepsTheOldFile) {
    const std::string path = files.getHintFilePath(12, 3);
    // With a file already in place, the byte comparison below can tell an untouched file from one
    // that was emptied, removed or rewritten.
    ASSERT_TRUE(engine::writePng(samplePicture(), path));
    const engine::FileUtils& fileUtils = engine::Director::getInstance().getFileUtils();
    const std::string before = fileUtils.getStringFromFile(path);

    Reply text;
    text.body = "<html>not found</html>";
    server.on("/hint/12-3.png", text);
    Delivery delivery;
    download(hintUrl(), "daily_hint_12_3.png", delivery);
    ASSERT_EQ(delivery.calls, 1);
    ASSERT_TRUE(delivery.sprite);
    EXPECT_EQ(delivery.sprite->getTexture(), nullptr);
    EXPECT_EQ(fileUtils.getStringFromFile(path), before);
    EXPECT_EQ(engine::Director::getInstance().getTextureCache().getTextureForKey(hintUrl()),
              nullptr);
}

// The decoder once looped for ever on the first two, and the third, a few kilobytes, would take
// 137 MiB: the frames must go on, the download end and nothing be allocated for it.
TEST_F(IllustFiles, PictureTheDecoderRefusesGivesAnEmptySpriteAndNoFile) {
    // At 4 bytes a pixel, 6000 x 6000 comes to 144,000,000 bytes, which is the 137 MiB named
    // above.
    for (const char* name :
         {test_support::kFreezingPngs[0], test_support::kFreezingPngs[1], "images/white-6000x6000.png"}) {
        SCOPED_TRACE(name);
        Reply reply;
        reply.body = test_support::fixtureBytes(name);
        reply.contentType = "image/png";
        server.on("/hint/12-3.png", reply);
        Delivery delivery;
        // The return value counts here: a decoder that never finished would keep pending() above
        // zero until stepUntil gives up after 15 seconds.
        ASSERT_TRUE(download(hintUrl(), "daily_hint_12_3.png", delivery));
        ASSERT_EQ(delivery.calls, 1);
        ASSERT_TRUE(delivery.sprite);
        EXPECT_EQ(delivery.sprite->getTexture(), nullptr);
        EXPECT_FALSE(files.hasHintFile(12, 3));
    }
}

// Hint URLs come from the remote document and file names end up in a path: neither may reach
// outside the web or outside the writable directory.
TEST_F(IllustFiles, RefusedUrlsAndFileNamesAreNotFetched) {
    server.on("/hint/12-3.png", pngReply());
    // A real picture on disk, so a file URL or a bare path would deliver a sprite if it were
    // followed.
    const std::string secret = harness.writablePath() + "secret.png";
    ASSERT_TRUE(engine::writePng(samplePicture(), secret));
    // Each row has one thing wrong: the first four pair a bad URL with a good name, the last four
    // a good URL with a bad name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"file://" + secret, "daily_hint_1_1.png"},
        {secret, "daily_hint_1_1.png"},
        {"ftp://127.0.0.1/x.png", "daily_hint_1_1.png"},
        {"", "daily_hint_1_1.png"},
        {hintUrl(), "../daily_hint_1_1.png"},
        {hintUrl(), "sub/daily_hint_1_1.png"},
        {hintUrl(), ".."},
        {hintUrl(), ""},
    };
    for (const auto& [url, fileName] : cases) {
        SCOPED_TRACE(url + " -> " + fileName);
        Delivery delivery;
        download(url, fileName, delivery);
        EXPECT_EQ(delivery.calls, 0);
        EXPECT_EQ(delivery.failures.size(), 1u);  // said later, on the engine thread
        EXPECT_FALSE(files.hasHintFile(1, 1));
    }
    // The last four rows name this very URL, so zero hits proves the file name is checked before a
    // request goes out.
    EXPECT_EQ(server.hits("/hint/12-3.png"), 0);

    // The scheme is matched without regard to case.
    Delivery upper;
    download("HTTP://127.0.0.1:" + std::to_string(server.port()) + "/hint/12-3.png",
             "daily_hint_1_1.png", upper);
    EXPECT_EQ(upper.calls, 1);
    // The same file name as in the refused rows now works, so it was the URL that got those
    // refused.
    EXPECT_TRUE(files.hasHintFile(1, 1));
}

TEST_F(IllustFiles, DownloadWithoutCallbackStillWritesTheFile) {
    server.on("/hint/12-3.png", pngReply());
    files.download(hintUrl(), "daily_hint_12_3.png", nullptr);
    // With no callback to wait for, the file itself is the sign that the download is over.
    EXPECT_TRUE(harness.stepUntil([&] { return files.hasHintFile(12, 3); }, 15.0));
}

}  // namespace
