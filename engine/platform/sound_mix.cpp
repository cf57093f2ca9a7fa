/*
 * Adds up stereo sounds frame by frame in float and clips only the finished sum, so loud sources
 * that cancel out are not distorted on the way. panGains() turns a gain and a pan into one gain
 * per side.
 */
#include "engine/platform/sound_mix.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

int16_t clip(float v) {
    return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

}  // namespace

void mixSources(const std::vector<MixSource>& sources, int16_t* out, size_t frames) {
    for (size_t i = 0; i < frames; ++i) {
        float left = 0.0f;
        float right = 0.0f;
        for (const MixSource& s : sources) {
            // Testing i < s.at first keeps the unsigned i - s.at from wrapping round.
            if (i < s.at || i - s.at >= s.frames) continue;
            const int16_t* frame = s.samples + 2 * (i - s.at);
            left += frame[0] * s.left;
            right += frame[1] * s.right;
        }
        out[2 * i] = clip(left);
        out[2 * i + 1] = clip(right);
    }
}

void panGains(float gain, float pan, float& left, float& right) {
    // With gain 0.8 and pan 0.25, left becomes 0.6 and right stays 0.8.
    left = gain * (pan > 0.0f ? 1.0f - pan : 1.0f);
    right = gain * (pan < 0.0f ? 1.0f + pan : 1.0f);
}

}  // namespace engine
