// mp3_decoder.h — MP3 files decoded to what the audio device plays: 44,100 frames a second,
// interleaved stereo, signed 16-bit (a mono file comes out on both sides). Through libmpg123,
// in the .cpp only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

constexpr int kMp3OutputRate = 44100;

// One file decoded a piece at a time, for music too long to keep decoded.
class Mp3Stream {
public:
    Mp3Stream();
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // Opens a file and reads its first header; false, with the reason in error(), when it is
    // missing or not MP3 at all.
    bool open(const std::string& path);
    // Decodes up to `frames` stereo frames into `out`; fewer only at the end of the sound or
    // where the file is broken (then error() says why).
    size_t read(int16_t* out, size_t frames);
    // Goes back to the first frame; false when the file cannot seek.
    bool rewind();
    const std::string& error() const { return error_; }

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    std::string error_;
};

// A whole file decoded at once, for short effects: false, with the reason in `error`, when
// it cannot be opened or holds no sound.
bool decodeMp3(const std::string& path, std::vector<int16_t>& samples, std::string& error);

}  // namespace engine
