#include "engine/platform/sound_mix.h"

#include <gtest/gtest.h>

namespace {

using engine::MixSource;

TEST(SoundMixTest, AddsSourcesWhereTheyPlayAndClips) {
    const std::vector<int16_t> a = {1000, -1000, 20000, 20000, 30000, -30000};
    const std::vector<int16_t> b = {10000, -10000, 20000, -20000};
    const std::vector<int16_t> late = {5, 6, 7, 8};  // starts on the last frame: cut there
    const std::vector<MixSource> sources = {
        {a.data(), 3, 0, 1.0f, 0.5f}, {b.data(), 2, 1, 1.0f, 1.0f}, {late.data(), 2, 4, 0.5f, 1.0f}};
    std::vector<int16_t> out(10, 123);  // what was there before is overwritten
    engine::mixSources(sources, out.data(), 5);
    EXPECT_EQ(out, (std::vector<int16_t>{1000, -500,        // a alone, its right side halved
                                         30000, 0,          // a and b
                                         32767, -32768,     // both sums past 16 bits: clipped
                                         0, 0,              // nothing plays
                                         3, 6}));           // 2.5 rounds away from zero

    engine::mixSources({}, out.data(), 5);
    EXPECT_EQ(out, std::vector<int16_t>(10, 0));
}

TEST(SoundMixTest, PanFadesTheFarSide) {
    struct Case { float gain, pan, left, right; };
    for (const Case& c : {Case{1.0f, 0.0f, 1.0f, 1.0f}, Case{1.0f, 1.0f, 0.0f, 1.0f},
                          Case{1.0f, -1.0f, 1.0f, 0.0f}, Case{0.5f, -0.5f, 0.5f, 0.25f}}) {
        float left = -1.0f;
        float right = -1.0f;
        engine::panGains(c.gain, c.pan, left, right);
        EXPECT_FLOAT_EQ(left, c.left) << c.gain << " " << c.pan;
        EXPECT_FLOAT_EQ(right, c.right) << c.gain << " " << c.pan;
    }
}

}  // namespace
