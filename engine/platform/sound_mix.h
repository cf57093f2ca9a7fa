// sound_mix.h — the sum of a few 16-bit stereo sounds, each with its own gain per side, into
// one output buffer, clipped to 16 bits. Pure: no device, no threads, no allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// One stretch of sound to add: `frames` interleaved stereo frames (left, right) from
// `samples`, starting at the output's frame `at`.
struct MixSource {
    const int16_t* samples = nullptr;
    size_t frames = 0;
    size_t at = 0;
    float left = 1.0f;   // gain of the left side, 0..1
    float right = 1.0f;  // gain of the right side, 0..1
};

// Writes `frames` stereo frames to `out`: silence plus every source, each side scaled by its
// gain, the sum rounded and clipped to -32768..32767. A source running past the end of the
// output is cut there.
void mixSources(const std::vector<MixSource>& sources, int16_t* out, size_t frames);

// The side gains of a sound of `gain` (0..1) panned to `pan` (-1 left .. 1 right): the far
// side fades out, the near side keeps the whole gain.
void panGains(float gain, float pan, float& left, float& right);

}  // namespace engine
