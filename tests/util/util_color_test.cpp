/*
 * Checks that an integer of the form 0xRRGGBB and a separate alpha become the right Color4B.
 */
#include "util/util_color.h"

#include <gtest/gtest.h>

namespace {

TEST(UtilColorTest, GetColorForHexTakesRedGreenBlueFromTheirBytes) {
    struct Case {
        int32_t rgb;
        uint8_t alpha;
        engine::Color4B expected;
    };
    const Case cases[] = {
        {1118481, 255, {17, 17, 17, 255}},  // 0x111111, the stage scene's colour
        {0xff8000, 128, {255, 128, 0, 128}},
        {0x0000ff, 0, {0, 0, 255, 0}},
        {0x000000, 255, {0, 0, 0, 255}},
        {0x12345678, 255, {0x34, 0x56, 0x78, 255}},      // bits above 23 are ignored
        {static_cast<int32_t>(0xff102030), 7, {0x10, 0x20, 0x30, 7}},  // so is a sign bit
    };
    for (const Case& c : cases) {
        const engine::Color4B got = UtilColor::getColorForHex(c.rgb, c.alpha);
        // The casts make the channels print as numbers, since an 8-bit value would stream as a
        // character. std::hex stays in force, so they print in hexadecimal too.
        EXPECT_EQ(got, c.expected) << std::hex << c.rgb << " -> " << int(got.r) << "," << int(got.g) << ","
                                   << int(got.b) << "," << int(got.a);
    }
}

}  // namespace
