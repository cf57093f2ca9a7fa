#include "engine/render/texture.h"

#include <SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/work_queue.h"
#include "engine/platform/file_utils.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

// Textures that hold a backend handle (engine thread only).
// NOTE: never destroyed, so textures that die during static destruction can still use it.
std::set<const Texture*>& texturesWithHandles() {
    static auto* live = new std::set<const Texture*>;
    return *live;
}

// NOTE: each thread allocates from a heap of its own, which keeps what a decode freed (its
// work surfaces) resident. Once the threads run out of pictures it goes back to the system,
// so decoding side by side does not raise the process's memory.
void releaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The threads that decode the cache's PNG files, a few so that the pictures of one screen
// decode side by side. Pictures not started when the process ends come back as nothing.
std::future<std::optional<Image>> decodeOnThreads(std::function<std::optional<Image>()> decode) {
    static WorkQueue threads(std::clamp(std::thread::hardware_concurrency(), 2u, 5u) - 1, releaseFreedMemory);
    auto done = std::make_shared<std::promise<std::optional<Image>>>();
    auto pixels = done->get_future();
    threads.post([done, decode = std::move(decode)] { done->set_value(decode()); },
                 [done] { done->set_value(std::nullopt); });
    return pixels;
}

// SDL's software renderer keeps a texture as plain pixels, which a picture can be decoded into;
// any other keeps its own copy elsewhere (a GPU's), made from pixels handed to it.
bool keepsPlainPixels(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    return SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// Copies an image's RGBA pixels into a texture of that format (static), or converts them into
// a streaming one of another. False (SDL_GetError says why) on failure.
bool fillTexture(SDL_Texture* texture, Uint32 format, const Image& image) {
    if (format == SDL_PIXELFORMAT_RGBA32) {
        return SDL_UpdateTexture(texture, nullptr, image.rgba.data(), image.width * 4) == 0;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    const int converted = SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_RGBA32, image.rgba.data(),
                                            image.width * 4, format, pixels, pitch);
    SDL_UnlockTexture(texture);
    return converted == 0;
}

void setDrawingModes(SDL_Texture* texture) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
}

uint32_t bigEndian32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | uint8_t(bytes[at + i]);
    return v;
}

// True when a PNG's pixels are all opaque, as its chunks before the pixels say: grey or RGB
// without a transparent colour, or a full palette of 256 colours (so that no index falls past
// it) whose transparency entries, if any, are all opaque. False when in doubt.
bool opaquePng(const std::string& bytes) {
    constexpr size_t kColourTypeAt = 25;
    constexpr uint8_t kGrey = 0, kRgb = 2, kPalette = 3;
    if (bytes.size() <= kColourTypeAt) return false;
    const uint8_t colourType = uint8_t(bytes[kColourTypeAt]);
    if (colourType != kGrey && colourType != kRgb && colourType != kPalette) return false;
    bool fullPalette = false;
    for (size_t at = 8; at + 8 <= bytes.size();) {
        const size_t length = bigEndian32(bytes, at), data = at + 8;
        if (length > bytes.size() - data) return false;
        if (bytes.compare(at + 4, 4, "PLTE") == 0) fullPalette = length == 256 * 3;
        if (bytes.compare(at + 4, 4, "tRNS") == 0) {
            if (colourType != kPalette) return false;
            for (size_t i = 0; i < length; ++i) {
                if (uint8_t(bytes[data + i]) != 255) return false;
            }
        }
        if (bytes.compare(at + 4, 4, "IDAT") == 0) return colourType != kPalette || fullPalette;
        at = data + length + 4;
    }
    return false;
}

// The size in a PNG's header, for the pictures decoded on the threads: PNGs of at most 4096
// pixels a side, well inside what the decoder accepts, so that only a picture broken past its
// header can fail there. False for anything else, which is decoded at once as before.
bool deferrablePngSize(const std::string& bytes, int& width, int& height) {
    static const char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
    constexpr uint32_t kMaxSide = 4096;
    if (bytes.size() < 24 || bytes.compare(0, 8, kSignature, 8) != 0 || bytes.compare(12, 4, "IHDR") != 0) {
        return false;
    }
    const uint32_t w = bigEndian32(bytes, 16), h = bigEndian32(bytes, 20);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;
    width = int(w);
    height = int(h);
    return true;
}

// The pixel format an opaque picture is decoded into for SDL's software renderer: that of the
// window it draws into when it is 32-bit blue-first (an X server's usual), so that drawing the
// picture at full opacity is a straight scaled copy, without blending or a converted copy of the
// whole picture; RGBA otherwise.
Uint32 softwareFormatFor(SDL_Renderer* renderer, bool opaque) {
    SDL_Window* window = opaque ? SDL_RenderGetWindow(renderer) : nullptr;
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    const Uint32 target = surface ? surface->format->format : Uint32(SDL_PIXELFORMAT_UNKNOWN);
    if (target == SDL_PIXELFORMAT_RGB888 || target == SDL_PIXELFORMAT_ARGB8888) return target;
    return SDL_PIXELFORMAT_RGBA32;
}

}  // namespace

Texture::Texture(Image image) : image_(std::move(image)), width_(image_.width), height_(image_.height) {}

Texture::Texture(Image image, std::string source)
    : image_(std::move(image)), width_(image_.width), height_(image_.height), source_(std::move(source)) {}

Texture::Texture(int width, int height, std::string png, std::string source)
    : width_(width), height_(height), opaque_(opaquePng(png)), png_(std::move(png)), source_(std::move(source)) {}

Texture::~Texture() { releaseBackendHandle(); }

void Texture::startDecoding(void* renderer) const {
    if (png_.empty()) return;
    std::string png = std::move(png_);
    png_.clear();
    auto* sdl = static_cast<SDL_Renderer*>(renderer);
    if (sdl && keepsPlainPixels(sdl)) {
        const Uint32 format = softwareFormatFor(sdl, opaque_);
        const bool blueFirst = format != SDL_PIXELFORMAT_RGBA32;
        SDL_Texture* tex = SDL_CreateTexture(sdl, format, SDL_TEXTUREACCESS_STREAMING, width_, height_);
        void* pixels = nullptr;
        int pitch = 0;
        if (tex && SDL_LockTexture(tex, nullptr, &pixels, &pitch) == 0) {
            releaseBackendHandle();
            setDrawingModes(tex);
            handle_ = tex;
            handleOwner_ = renderer;
            texturesWithHandles().insert(this);
            decodingIntoHandle_ = true;
            const int width = width_, height = height_;
            auto* into = static_cast<uint8_t*>(pixels);
            pixels_ = decodeOnThreads(
                [png = std::move(png), width, height, into, pitch, blueFirst]() -> std::optional<Image> {
                    if (!decodePngInto(png, width, height, into, size_t(pitch), blueFirst)) return std::nullopt;
                    return Image{width, height, {}};
                });
            return;
        }
        if (tex) SDL_DestroyTexture(tex);
    }
    pixels_ = decodeOnThreads([png = std::move(png)] { return decodeImage(png); });
}

void Texture::settle() const {
    startDecoding(nullptr);
    if (!pixels_.valid()) return;
    std::optional<Image> decoded = pixels_.get();
    const bool whole = decoded && decoded->width == width_ && decoded->height == height_;
    if (decodingIntoHandle_) {
        // The renderer's copy holds the pixels: it is ready to draw, and the picture is read
        // again from its file only if another renderer asks.
        decodingIntoHandle_ = false;
        SDL_UnlockTexture(static_cast<SDL_Texture*>(handle_));
        if (whole) {
            image_.width = width_;
            image_.height = height_;
            pixelsLetGo_ = true;
            return;
        }
        // Kept as this renderer's (none), so that it is not tried on every frame.
        SDL_DestroyTexture(static_cast<SDL_Texture*>(handle_));
        handle_ = nullptr;
    } else if (whole) {
        image_ = std::move(*decoded);
        return;
    }
    log("not an image: %s", source_.c_str());
}

bool Texture::isDecoding() const {
    return !png_.empty() ||
           (pixels_.valid() && pixels_.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
}

const Image& Texture::getImage() const {
    settle();
    return image_;
}

void* Texture::backendHandle(void* renderer) const {
    if (!renderer) return nullptr;
    startDecoding(renderer);
    settle();
    // Made for this renderer already (or found impossible: it is not tried on every frame).
    if (handleOwner_ == renderer) return handle_;
    releaseBackendHandle();
    handleOwner_ = renderer;
    texturesWithHandles().insert(this);
    if (pixelsLetGo_) {
        auto again = loadImageFile(source_);
        if (!again || again->width != width_ || again->height != height_) {
            log("texture not made: %s no longer holds its %d x %d picture", source_.c_str(), width_, height_);
            return nullptr;
        }
        image_.rgba = std::move(again->rgba);
        pixelsLetGo_ = false;
    }
    if (image_.empty() || image_.rgba.size() < size_t(image_.width) * size_t(image_.height) * 4) return nullptr;
    auto* sdl = static_cast<SDL_Renderer*>(renderer);
    const Uint32 format = keepsPlainPixels(sdl) ? softwareFormatFor(sdl, opaque_) : Uint32(SDL_PIXELFORMAT_RGBA32);
    SDL_Texture* tex = SDL_CreateTexture(sdl, format,
                                         format == SDL_PIXELFORMAT_RGBA32 ? SDL_TEXTUREACCESS_STATIC
                                                                          : SDL_TEXTUREACCESS_STREAMING,
                                         image_.width, image_.height);
    if (!tex) {
        log("texture of %d x %d not made: %s", image_.width, image_.height, SDL_GetError());
        return nullptr;
    }
    if (!fillTexture(tex, format, image_)) {
        log("texture of %d x %d not filled: %s", image_.width, image_.height, SDL_GetError());
        SDL_DestroyTexture(tex);
        return nullptr;
    }
    setDrawingModes(tex);
    if (!source_.empty()) {
        std::vector<uint8_t>().swap(image_.rgba);
        pixelsLetGo_ = true;
    }
    handle_ = tex;
    return handle_;
}

void Texture::releaseBackendHandle() const {
    if (!handleOwner_) return;
    // NOTE: a decode thread may still be writing into the handle's pixels.
    if (decodingIntoHandle_) settle();
    if (handle_) SDL_DestroyTexture(static_cast<SDL_Texture*>(handle_));
    handle_ = nullptr;
    handleOwner_ = nullptr;
    texturesWithHandles().erase(this);
}

void Texture::releaseHandlesOf(void* renderer) {
    auto live = texturesWithHandles();
    for (const Texture* t : live)
        if (t->handleOwner_ == renderer) t->releaseBackendHandle();
}

// --- cache ------------------------------------------------------------------------------------

std::shared_ptr<Texture> TextureCache::lookUp(const std::string& key) const {
    auto it = textures_.find(key);
    if (it == textures_.end()) return nullptr;
    it->second.asked = Director::getInstance().getFrameCount();
    return it->second.texture;
}

std::shared_ptr<Texture> TextureCache::remember(const std::string& key, std::shared_ptr<Texture> texture) {
    textures_[key] = Entry{texture, Director::getInstance().getFrameCount()};
    return texture;
}

std::shared_ptr<Texture> TextureCache::addImage(const std::string& path) {
    if (path.empty()) {
        log("image not found: (empty path)");
        return nullptr;
    }
    if (auto texture = lookUp(path)) return texture;
    std::string full = Director::getInstance().getFileUtils().fullPathForFilename(path);
    if (full.empty()) {
        log("image not found: %s", path.c_str());
        return nullptr;
    }
    if (auto texture = lookUp(full)) return texture;
    std::string bytes;
    const bool read = readFileBytes(full, bytes);
    // NOTE: files of the writable directory (downloads, which may be broken) decode at once,
    // so that a caller can tell at once whether they decode and fetch a broken one again.
    const std::string& writable = Director::getInstance().getFileUtils().getWritablePath();
    const bool shipped = writable.empty() || full.compare(0, writable.size(), writable) != 0;
    int width = 0, height = 0;
    if (read && shipped && deferrablePngSize(bytes, width, height)) {
        auto texture = std::make_shared<Texture>(width, height, std::move(bytes), full);
        decoding_.push_back({texture, Director::getInstance().getFrameCount()});
        if (!decodingHeld_) startDecoding(Director::getInstance().getRenderer());
        return remember(full, std::move(texture));
    }
    auto image = read ? decodeImage(bytes) : std::nullopt;
    if (!image || image->empty()) {
        log("not an image: %s", full.c_str());
        return nullptr;
    }
    return remember(full, std::make_shared<Texture>(std::move(*image), full));
}

std::shared_ptr<Texture> TextureCache::addImage(const Image& image, const std::string& key) {
    if (image.empty()) {
        log("texture '%s': empty image not registered", key.c_str());
        return nullptr;
    }
    return remember(key, std::make_shared<Texture>(image));
}

std::shared_ptr<Texture> TextureCache::getTextureForKey(const std::string& key) const {
    if (auto texture = lookUp(key)) return texture;
    std::string full = Director::getInstance().getFileUtils().fullPathForFilename(key);
    return full.empty() ? nullptr : lookUp(full);
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (textures_.erase(key)) return;
    std::string full = Director::getInstance().getFileUtils().fullPathForFilename(key);
    if (!full.empty()) textures_.erase(full);
}

void TextureCache::removeAll() { textures_.clear(); }

size_t TextureCache::releaseUnused(unsigned frame, size_t keepBytes) {
    std::vector<std::map<std::string, Entry>::iterator> unused;
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
        if (it->second.texture.use_count() == 1 && it->second.asked < frame) unused.push_back(it);
    }
    // The most recently asked for first.
    std::sort(unused.begin(), unused.end(), [](const auto& a, const auto& b) { return a->second.asked > b->second.asked; });
    size_t kept = 0, released = 0;
    for (const auto& it : unused) {
        const Texture& t = *it->second.texture;
        const size_t bytes = size_t(t.getPixelsWide()) * size_t(t.getPixelsHigh()) * 4;
        if (kept + bytes <= keepBytes) {
            kept += bytes;
        } else {
            textures_.erase(it);
            ++released;
        }
    }
    return released;
}

void Renderer::startDecoding(const Texture& texture) { texture.startDecoding(nullptr); }

void TextureCache::startDecoding(Renderer* renderer) {
    for (const Decoding& entry : decoding_) {
        const auto texture = entry.texture.lock();
        if (!texture || !texture->isWaitingToDecode()) continue;
        if (renderer) {
            renderer->startDecoding(*texture);
        } else {
            texture->startDecoding(nullptr);
        }
    }
}

void TextureCache::prepareDecoded(Renderer& renderer, double budgetSeconds) {
    const unsigned frame = Director::getInstance().getFrameCount();
    const auto started = std::chrono::steady_clock::now();
    const auto spent = [started] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    auto left = std::remove_if(decoding_.begin(), decoding_.end(), [&](const Decoding& entry) {
        const auto texture = entry.texture.lock();
        if (!texture) return true;
        if (entry.frame == frame || texture->isDecoding() || spent() >= budgetSeconds) return false;
        renderer.prepareTexture(*texture);
        return true;
    });
    decoding_.erase(left, decoding_.end());
}

}  // namespace engine
