/*
 * Decodes MP3 files through libmpg123 into one fixed output format. open() makes a fresh library
 * handle and pins that format, read() pulls decoded bytes until the caller's buffer is full, and
 * decodeMp3() drives both on a local stream to collect a whole file. Failures are kept as text in
 * error_, which open() clears.
 */
#include "engine/platform/mp3_decoder.h"

#include <mpg123.h>

namespace engine {

struct Mp3Stream::Handle {
    mpg123_handle* mh = nullptr;
    ~Handle() {
        if (mh) mpg123_delete(mh);  // closes the file too
    }
};

Mp3Stream::Mp3Stream() = default;
Mp3Stream::~Mp3Stream() = default;

bool Mp3Stream::open(const std::string& path) {
    handle_.reset();
    error_.clear();
    int code = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &code);
    if (!mh) {
        error_ = mpg123_plain_strerror(code);
        return false;
    }
    handle_ = std::make_unique<Handle>();
    handle_->mh = mh;
    // The library's own complaints about a damaged file would go to stderr; ours go to the log.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0.0);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    // The order matters: all formats are cleared and one allowed before the file is opened, so
    // mpg123 has to convert to it. Asking for the format last makes it find the first header, so a
    // file that is not MP3 fails here and not in the first read().
    if (mpg123_format_none(mh) != MPG123_OK ||
        mpg123_format(mh, kMp3OutputRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_open(mh, path.c_str()) != MPG123_OK ||
        mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) {
        // The text is fetched before the reset, because mpg123_strerror() reads it from the
        // handle.
        error_ = mpg123_strerror(mh);
        handle_.reset();
        return false;
    }
    return true;
}

size_t Mp3Stream::read(int16_t* out, size_t frames) {
    if (!handle_) return 0;
    const size_t frameBytes = 2 * sizeof(int16_t);
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    size_t filled = 0;
    while (filled < frames * frameBytes) {
        size_t done = 0;
        const int code = mpg123_read(handle_->mh, bytes + filled, frames * frameBytes - filled, &done);
        // Counted before the code is looked at, since bytes can arrive together with a code other
        // than MPG123_OK.
        filled += done;
        if (code == MPG123_NEW_FORMAT) continue;  // the output format is fixed: nothing to do
        if (code == MPG123_DONE) break;
        if (code != MPG123_OK) {
            error_ = mpg123_strerror(handle_->mh);
            break;
        }
        // Success without any bytes would otherwise keep this loop running forever.
        if (done == 0) break;
    }
    return filled / frameBytes;
}

bool Mp3Stream::rewind() {
    if (!handle_) return false;
    if (mpg123_seek(handle_->mh, 0, SEEK_SET) < 0) {
        error_ = mpg123_strerror(handle_->mh);
        return false;
    }
    return true;
}

bool decodeMp3(const std::string& path, std::vector<int16_t>& samples, std::string& error) {
    Mp3Stream stream;
    samples.clear();
    if (!stream.open(path)) {
        error = stream.error();
        return false;
    }
    constexpr size_t kPiece = 4096;
    for (;;) {
        // Each pass grows the vector by a full piece and trims it to what arrived. With 5000
        // frames, the passes get 4096 and 904, leaving 10000 values.
        const size_t start = samples.size();
        samples.resize(start + 2 * kPiece);
        const size_t got = stream.read(samples.data() + start, kPiece);
        samples.resize(start + 2 * got);
        if (got < kPiece) break;
    }
    if (samples.empty()) {
        error = stream.error().empty() ? "no sound in it" : stream.error();
        return false;
    }
    samples.shrink_to_fit();
    return true;
}

}  // namespace engine
