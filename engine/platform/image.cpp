#include "engine/platform/image.h"

#include <SDL.h>
#include <SDL_image.h>
#include <climits>
#include <cstring>

#include "engine/core/log.h"
#include "engine/platform/file_utils.h"

namespace engine {

namespace {

// NOTE: the decoder allocates the whole picture before it can fail, so a tiny file claiming a
// huge size would exhaust memory. Sizes are read from the header and checked first.
constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPixels = uint64_t{1} << 25;

enum class Format { Png, Jpeg };

uint32_t bigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// The picture's format and size from its header; false when it is not a PNG or a JPEG.
bool sniff(const std::string& bytes, Format& format, uint32_t& width, uint32_t& height) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 24 && std::memcmp(p, kPng, 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0) {
        format = Format::Png;
        width = bigEndian(p + 16, 4);
        height = bigEndian(p + 20, 4);
        return true;
    }
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
    // Walk the JPEG segments up to the frame header, which holds the size.
    size_t pos = 2;
    while (pos + 4 <= n) {
        if (p[pos] != 0xFF) return false;
        const unsigned char marker = p[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;  // end or scan before any frame
        const size_t length = bigEndian(p + pos + 2, 2);
        if (length < 2) return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                           marker != 0xCC;
        if (frame) {
            if (pos + 9 > n || length < 7) return false;
            format = Format::Jpeg;
            height = bigEndian(p + pos + 5, 2);
            width = bigEndian(p + pos + 7, 2);
            return true;
        }
        pos += 2 + length;
    }
    return false;
}

// NOTE: the PNG decoder is not told when its reads run short, and a chunk whose length runs past
// the end of the bytes makes it loop for ever. So every chunk must lie inside the bytes, up to
// and including IEND, before the decoder sees them.
bool pngChunksComplete(const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
    size_t pos = 8;  // past the signature
    while (pos + 12 <= n) {
        const uint32_t length = bigEndian(p + pos, 4);
        if (length > kMaxChunkLength || length > n - pos - 12) return false;
        if (std::memcmp(p + pos + 4, "IEND", 4) == 0) return true;
        pos += 12 + size_t{length};
    }
    return false;
}

// An SDL stream that appends everything written to a string.
SDL_RWops* stringWriter(std::string& out) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* ctx) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* ctx, Sint64 offset, int whence) -> Sint64 {
        const auto size = static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
        // Append only: telling where we are is all a writer may ask.
        if ((whence == RW_SEEK_CUR || whence == RW_SEEK_END) && offset == 0) return size;
        if (whence == RW_SEEK_SET && offset == size) return size;
        return SDL_SetError("append-only stream");
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ctx, const void* ptr, size_t size, size_t num) -> size_t {
        static_cast<std::string*>(ctx->hidden.unknown.data1)
            ->append(static_cast<const char*>(ptr), size * num);
        return num;
    };
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    return rw;
}

}  // namespace

std::optional<Image> decodeImage(const std::string& bytes) {
    Format format;
    uint32_t width = 0, height = 0;
    if (bytes.size() > INT_MAX || !sniff(bytes, format, width, height)) return std::nullopt;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        uint64_t{width} * height > kMaxPixels) {
        log("refusing a %ux%u picture", width, height);
        return std::nullopt;
    }
    if (format == Format::Png && !pngChunksComplete(bytes)) {
        log("refusing a PNG whose chunks run past its end or that has no IEND");
        return std::nullopt;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return std::nullopt;
    SDL_Surface* decoded = IMG_LoadTyped_RW(rw, 1, format == Format::Png ? "PNG" : "JPG");
    if (!decoded) return std::nullopt;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    if (!rgba) return std::nullopt;

    Image image;
    image.width = rgba->w;
    image.height = rgba->h;
    const size_t rowBytes = static_cast<size_t>(rgba->w) * 4;
    image.rgba.resize(rowBytes * static_cast<size_t>(rgba->h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(image.rgba.data() + rowBytes * static_cast<size_t>(y),
                    static_cast<const unsigned char*>(rgba->pixels) + static_cast<size_t>(rgba->pitch) * y,
                    rowBytes);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    if (image.empty()) return std::nullopt;
    return image;
}

std::optional<Image> loadImageFile(const std::string& fullPath) {
    std::string bytes;
    if (!readFileBytes(fullPath, bytes)) return std::nullopt;
    return decodeImage(bytes);
}

std::string encodePng(const Image& image) {
    if (image.empty() || image.width > static_cast<int>(kMaxSide) ||
        image.height > static_cast<int>(kMaxSide) ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        return "";
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(image.rgba.data()), image.width, image.height, 32, image.width * 4,
        SDL_PIXELFORMAT_RGBA32);
    if (!surface) return "";
    std::string out;
    SDL_RWops* rw = stringWriter(out);
    const bool ok = rw && IMG_SavePNG_RW(surface, rw, 1) == 0;
    SDL_FreeSurface(surface);
    if (!ok) {
        log("PNG encoding failed: %s", SDL_GetError());
        return "";
    }
    return out;
}

bool writePng(const Image& image, const std::string& fullPath) {
    const std::string png = encodePng(image);
    return !png.empty() && replaceFileAtomically(fullPath, png);
}

}  // namespace engine
