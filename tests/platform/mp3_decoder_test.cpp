/*
 * Checks decodeMp3, which returns a whole sound at once, against Mp3Stream, which hands the same
 * sound out in pieces. Samples are interleaved left and right, so vector sizes are twice the frame
 * counts, while read() takes and returns frames. Bad input has to fail with a reason, no samples
 * and a silent stderr.
 */
#include "engine/platform/mp3_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include "tests/platform/temp_dir.h"

namespace {

using engine::Mp3Stream;

const std::string kSounds = std::string(ENAZO_SOURCE_DIR) + "/resources/sound/";

TEST(Mp3DecoderTest, DecodesAMonoEffectOnBothSides) {
    std::vector<int16_t> samples;
    std::string error;
    ASSERT_TRUE(engine::decodeMp3(kSounds + "tap.mp3", samples, error)) << error;
    EXPECT_EQ(samples.size(), 2u * 3087);  // 0.07 s: the encoder's delay and padding left out
    int peak = 0;
    for (size_t i = 0; i < samples.size(); i += 2) {
        ASSERT_EQ(samples[i], samples[i + 1]) << "frame " << i / 2;
        peak = std::max(peak, std::abs(int(samples[i])));
    }
    EXPECT_GT(peak, 3000);
}

TEST(Mp3DecoderTest, StreamsTheSameSoundInPiecesAndStartsOver) {
    std::vector<int16_t> whole;
    std::string error;
    ASSERT_TRUE(engine::decodeMp3(kSounds + "bgm.mp3", whole, error)) << error;
    EXPECT_EQ(whole.size(), 2u * 1058400);  // 24 s

    Mp3Stream stream;
    ASSERT_TRUE(stream.open(kSounds + "bgm.mp3")) << stream.error();
    std::vector<int16_t> streamed;
    std::vector<int16_t> piece(2 * 1000);
    // A read of zero frames ends the loop. A short last piece adds just its 2 * got samples, not
    // the stale rest of the buffer.
    for (size_t got; (got = stream.read(piece.data(), 1000)) > 0;) {
        streamed.insert(streamed.end(), piece.begin(), piece.begin() + 2 * got);
    }
    EXPECT_TRUE(streamed == whole);
    // Zero frames can mean the end or a failure, so the empty error is what proves a normal end.
    EXPECT_TRUE(stream.error().empty()) << stream.error();

    ASSERT_TRUE(stream.rewind());
    ASSERT_EQ(stream.read(piece.data(), 1000), 1000u);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), whole.begin()));
}

TEST(Mp3DecoderTest, MissingOrBrokenFilesFailWithAReasonAndPrintNothing) {
    platform_test::TempDir tmp;
    tmp.put("empty.mp3", "");
    tmp.put("riff.mp3", "RIFF and nothing else");
    tmp.put("text.mp3", std::string(4096, 'x'));
    for (const char* name : {"missing.mp3", "empty.mp3", "riff.mp3", "text.mp3"}) {
        ::testing::internal::CaptureStderr();
        std::vector<int16_t> samples;
        std::string error;
        EXPECT_FALSE(engine::decodeMp3(tmp.file(name), samples, error)) << name;
        EXPECT_FALSE(error.empty()) << name;
        EXPECT_TRUE(samples.empty()) << name;
        Mp3Stream stream;
        // Opening a broken file may succeed, but then the first read must yield nothing.
        if (stream.open(tmp.file(name))) {
            int16_t frame[2];
            EXPECT_EQ(stream.read(frame, 1), 0u) << name;
        }
        // This also ends the capture, so each round has to get here before the next one starts
        // capturing.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << name;
    }
}

}  // namespace
