#include "engine/platform/image.h"

#include <gtest/gtest.h>

#include "engine/platform/file_utils.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/fixtures.h"

namespace {

using engine::Image;
using platform_test::TempDir;

// 3 x 2 pixels: opaque, half and fully transparent ones, with colour kept under zero alpha.
Image sample() {
    Image image;
    image.width = 3;
    image.height = 2;
    // Four bytes a pixel, row after row: 3 * 2 * 4 = 24 bytes. The third pixel is blue at alpha 0,
    // so a codec that multiplies colour by alpha or clears hidden pixels would fail the round
    // trip.
    image.rgba = {
        255, 0,   0,   255,  0,  255, 0,   128,  0,   0,   255, 0,
        10,  20,  30,  40,   50, 60,  70,  80,   255, 255, 255, 255,
    };
    return image;
}

void expectSame(const Image& a, const Image& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.rgba, b.rgba);
}

TEST(ImageTest, PngRoundTripKeepsAlpha) {
    const std::string png = engine::encodePng(sample());
    ASSERT_FALSE(png.empty());
    // Starts at byte 1 because byte 0 of a PNG signature is 0x89, not a letter.
    EXPECT_EQ(png.compare(1, 3, "PNG"), 0);
    const auto decoded = engine::decodeImage(png);
    ASSERT_TRUE(decoded.has_value());
    expectSame(*decoded, sample());
}

TEST(ImageTest, WritePngReplacesTheFileAndReadsBack) {
    TempDir tmp;
    const std::string path = tmp.file("daily_hint_12_3.png");
    // An existing file under the same name makes the write replace something, not just create it.
    tmp.put("daily_hint_12_3.png", "an older file");
    ASSERT_TRUE(engine::writePng(sample(), path));
    const auto loaded = engine::loadImageFile(path);
    ASSERT_TRUE(loaded.has_value());
    expectSame(*loaded, sample());
    // The directory must hold this one name afterwards, so a temporary file left behind by the
    // write would fail here.
    EXPECT_EQ(tmp.list(), std::vector<std::string>{"daily_hint_12_3.png"});
}

TEST(ImageTest, DecodesJpeg) {
    // 8 x 8 mid grey (lossy, so compared loosely).
    const auto decoded = engine::decodeImage(test_support::fixtureBytes("images/grey-8x8.jpg"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 8);
    EXPECT_EQ(decoded->height, 8);
    // Asserted, not just expected, because the lines below index into the pixels.
    ASSERT_EQ(decoded->rgba.size(), 8u * 8u * 4u);
    EXPECT_NEAR(decoded->rgba[0], 128, 4);
    EXPECT_EQ(decoded->rgba[3], 255);
}

// Transparency entries become alpha: a grey picture's transparent level (64, beside an opaque
// 128), and a palette's first entry at half alpha, its second opaque and an index past its two
// entries transparent black.
TEST(ImageTest, TransparencyEntriesBecomeAlpha) {
    const struct {
        const char* fixture;
        std::vector<uint8_t> rgba;
    } cases[] = {
        {"images/grey-with-transparent-level.png", {64, 64, 64, 0, 128, 128, 128, 255}},
        {"images/palette-index-past-the-end.png", {10, 20, 30, 128, 40, 50, 60, 255, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto decoded = engine::decodeImage(test_support::fixtureBytes(c.fixture));
        ASSERT_TRUE(decoded.has_value()) << c.fixture;
        // With one row, the byte count compared next also fixes the width: 8 bytes are two pixels,
        // 12 are three.
        EXPECT_EQ(decoded->height, 1) << c.fixture;
        EXPECT_EQ(decoded->rgba, c.rgba) << c.fixture;
    }
}

// A PNG header claiming a size, with nothing after it.
std::string pngHeader(uint32_t width, uint32_t height) {
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end: 8 bytes of signature, 4 of chunk length (13) and 4 of chunk type make 16.
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (uint32_t v : {width, height}) {
        // PNG stores numbers high byte first: 100000 is 0x000186A0 and goes out as 00 01 86 A0.
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((v >> shift) & 0xFF);
    }
    // Bit depth 8 and colour type 6 (RGBA), then zeros for compression, filter and interlace,
    // completing the 13 bytes of the chunk but not its checksum.
    return bytes + std::string("\x08\x06\0\0\0", 5);
}

TEST(ImageTest, AnythingButAPictureIsNothing) {
    const std::string png = engine::encodePng(sample());
    std::string damaged = png;
    // find gives the start of the chunk type, so + 4 is the first data byte and + 6 the third,
    // just past the two-byte zlib header. The chunk layout stays intact and the compressed data is
    // what breaks.
    damaged[damaged.find("IDAT") + 6] ^= 0x55;
    const struct {
        std::string bytes;
        const char* what;
    } cases[] = {
        {"", "empty"},
        {"<html>502 Bad Gateway</html>", "an error page"},
        {R"({"version":"1.0"})", "a JSON document"},
        {png.substr(0, png.size() / 2), "a PNG cut in half"},
        {png.substr(0, 8) + std::string(200, '\0'), "a PNG signature and zeros"},
        {pngHeader(100000, 100000), "a PNG header claiming ten billion pixels"},
        {pngHeader(0, 5), "a PNG with no width"},
        {damaged, "a PNG whose pixel data is damaged"},
        {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), "a JPEG cut after its first marker"},
        {std::string("\xFF\xD8\xFF\xC0\0\x11\x08\xFF\xFF\xFF\xFF", 11), "a JPEG of 65535 x 65535"},
        {std::string("\xFF\xD8\xFF\xC0\0\x11\x08\0\x08\0\x08\x03\x01\x22\0\x02\x11\x01\x03\x11\x01\xFF\xD9", 23),
         "a JPEG with a frame header and no scan"},
        {std::string("GIF89a\x01\0\x01\0\0\0\0;", 14), "a GIF"},
        {std::string("BM") + std::string(60, '\0'), "a BMP"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(engine::decodeImage(c.bytes).has_value()) << c.what;
    }
    EXPECT_FALSE(engine::loadImageFile("/no/such/picture.png").has_value());
}

// A chunk running past the end used to make the decoder loop for ever; every chunk up to IEND
// must lie inside the bytes, and what follows IEND does not matter.
TEST(ImageTest, PngWhoseChunksRunPastItsEndIsRefusedAtOnce) {
    for (const char* name : test_support::kFreezingPngs) {
        const std::string bytes = test_support::fixtureBytes(name);
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_FALSE(engine::decodeImage(bytes).has_value()) << name;
        EXPECT_FALSE(engine::loadImageFile(std::string(ENAZO_SOURCE_DIR) + "/tests/fixtures/" + name))
            << name;
    }
    const std::string png = engine::encodePng(sample());
    // IEND carries no data, so it takes 12 bytes: length 4, type 4, checksum 4. Its type therefore
    // sits at iend + 4, which the next line confirms before the cut is relied on.
    const size_t iend = png.size() - 12;
    ASSERT_EQ(png.compare(iend + 4, 4, "IEND"), 0);
    EXPECT_FALSE(engine::decodeImage(png.substr(0, iend)).has_value()) << "no IEND";
    const auto trailing = engine::decodeImage(png + "trailing bytes");
    ASSERT_TRUE(trailing.has_value());
    expectSame(*trailing, sample());
}

// Real pictures of a few kilobytes: one inside the side limit but over 4096 x 4096 pixels in all
// (it would take 137 MiB), refused before anything is allocated for it, and a long strip, which
// is not.
TEST(ImageTest, APictureOverThePixelLimitIsRefusedEvenInsideTheSideLimit) {
    const std::string bomb = test_support::fixtureBytes("images/white-6000x6000.png");
    ASSERT_FALSE(bomb.empty());
    EXPECT_FALSE(engine::decodeImage(bomb).has_value());
    EXPECT_FALSE(engine::loadImageFile(std::string(ENAZO_SOURCE_DIR) + "/tests/fixtures/images/white-6000x6000.png"));
    const auto strip = engine::decodeImage(test_support::fixtureBytes("images/white-16000x64.png"));
    ASSERT_TRUE(strip.has_value());
    EXPECT_EQ(strip->width, 16000);
    EXPECT_EQ(strip->height, 64);
    EXPECT_EQ(strip->rgba[4 * 15999], 255);
}

TEST(ImageTest, AnInconsistentImageIsNotWritten) {
    TempDir tmp;
    const std::string path = tmp.put("kept.png", "old");
    Image shortPixels = sample();
    // 23 bytes where 3 x 2 pixels need 24.
    shortPixels.rgba.pop_back();
    Image noSize;
    for (const Image& bad : {shortPixels, noSize}) {
        EXPECT_EQ(engine::encodePng(bad), "");
        EXPECT_FALSE(engine::writePng(bad, path));
    }
    // The refused writes must not have emptied or replaced the file that was there.
    std::string content;
    ASSERT_TRUE(engine::readFileBytes(path, content));
    EXPECT_EQ(content, "old");
    EXPECT_FALSE(engine::writePng(sample(), tmp.file("no/such/dir/x.png")));
}

}  // namespace
