#include "engine/render/sdl_renderer.h"

#include <SDL.h>
#include <SDL_opengl.h>

#ifdef __linux__
#include <dirent.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

Rect intersectPixels(const Rect& a, const Rect& b) {
    Rect r = a.intersection(b);
    if (r.size.width <= 0 || r.size.height <= 0) return Rect(r.origin.x, r.origin.y, 0, 0);
    return r;
}

bool isWhole(float v) { return std::isfinite(v) && std::floor(v) == v; }

// Blends one colour of alpha 1..254 over a row of RGBA32 pixels exactly as SDL's software
// renderer does: each channel becomes c * a / 255 + d * (255 - a) / 255, the alpha channel
// taking a for c. The row is cut into 16-byte blocks, which the compiler turns into vector
// code: a full-screen dimmer then costs a fraction of a millisecond instead of several.
void blendRow(uint8_t* row, size_t bytes, const uint8_t (&addend)[16], uint16_t keep) {
    const auto blendByte = [keep](uint8_t dst, uint8_t add) {
        const uint32_t x = uint32_t(dst) * keep;
        return uint8_t(add + ((x + 1 + (x >> 8)) >> 8));  // x / 255 for every x up to 255 * 255
    };
    size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        for (size_t j = 0; j < 16; ++j) row[i + j] = blendByte(row[i + j], addend[j]);
    }
    for (; i < bytes; ++i) row[i] = blendByte(row[i], addend[i & 15]);
}

// Every GPU driver on Linux works through a device node: a DRM card or render node, NVIDIA's
// own, or the one WSL gives Windows' driver. Without any, OpenGL can only be a CPU rasterizer.
bool mayHaveGpu() {
#ifdef __linux__
    if (access("/dev/nvidiactl", F_OK) == 0 || access("/dev/dxg", F_OK) == 0) return true;
    DIR* dri = opendir("/dev/dri");
    if (!dri) return false;
    bool found = false;
    while (const dirent* entry = readdir(dri)) {
        if (std::strncmp(entry->d_name, "card", 4) == 0 || std::strncmp(entry->d_name, "renderD", 7) == 0) {
            found = true;
            break;
        }
    }
    closedir(dri);
    return found;
#else
    return true;
#endif
}

// GL_RENDERER of an OpenGL renderer (its context is current once it is made); empty for others.
std::string glRendererOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) {
        return {};
    }
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = getString ? getString(GL_RENDERER) : nullptr;
    return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

}  // namespace

bool SdlRenderer::isCpuRasterizer(const char* glRenderer) {
    // Mesa's (llvmpipe, softpipe, the old swrast), Windows' GL 1.1 and Apple's fallback.
    static const char* const kCpuRasterizers[] = {"llvmpipe", "softpipe", "Software Rasterizer", "GDI Generic",
                                                  "Apple Software Renderer"};
    if (!glRenderer) return false;
    for (const char* name : kCpuRasterizers) {
        if (std::strstr(glRenderer, name)) return true;
    }
    return false;
}

std::unique_ptr<SdlRenderer> SdlRenderer::createForWindow(SDL_Window* window, WindowDrawing drawing) {
    const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool sdlChooses = forced && *forced;
    if (!sdlChooses && drawing == WindowDrawing::software) return createSoftwareWindow(window);
    if (!sdlChooses && drawing == WindowDrawing::automatic && !mayHaveGpu()) {
        logDetail("no GPU device: the window is drawn in software");
        return createSoftwareWindow(window);
    }
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) {
        log("no accelerated renderer (%s); drawing in software", SDL_GetError());
        // With SDL_RENDER_DRIVER set, SDL's choice stands, whichever it is.
        if (!sdlChooses) return createSoftwareWindow(window);
        r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    } else if (!sdlChooses && drawing == WindowDrawing::automatic) {
        const std::string gl = glRendererOf(r);
        if (isCpuRasterizer(gl.c_str())) {
            logDetail("the OpenGL driver (%s) rasterizes on the CPU: the window is drawn in software", gl.c_str());
            SDL_DestroyRenderer(r);
            return createSoftwareWindow(window);
        }
    }
    if (!r) {
        log("no renderer for the window: %s", SDL_GetError());
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(r, nullptr));
}

std::unique_ptr<SdlRenderer> SdlRenderer::createSoftwareWindow(SDL_Window* window) {
    // SDL's software renderer draws straight into the window's own surface (not a texture of
    // yet another renderer, which SDL would otherwise put under it; the environment's
    // SDL_FRAMEBUFFER_ACCELERATION wins), at the window's resolution: text and edges are as
    // sharp as the window allows, no frame of the design size is kept beside the window's, and
    // the pictures' copies stay when the window is resized.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        log("no software renderer for the window: %s", SDL_GetError());
        return nullptr;
    }
    auto renderer = std::unique_ptr<SdlRenderer>(new SdlRenderer(r, nullptr));
    renderer->softwareWindow_ = window;
    renderer->fit();
    return renderer;
}

std::unique_ptr<SdlRenderer> SdlRenderer::createOffscreen(int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        log("no off-screen surface of %d x %d: %s", width, height, SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
        log("no software renderer: %s", SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(r, surface));
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Surface* offscreen)
    : renderer_(renderer), offscreen_(offscreen) {
    fit();
}

SdlRenderer::~SdlRenderer() {
    if (Director::getInstance().getRenderer() == this) Director::getInstance().setRenderer(nullptr);
    Texture::releaseHandlesOf(renderer_);
    SDL_DestroyRenderer(renderer_);
    if (offscreen_) SDL_FreeSurface(offscreen_);
}

void SdlRenderer::fit() {
    design_ = Director::getInstance().getDesignResolutionSize();
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        w = offscreen_ ? offscreen_->w : 1;
        h = offscreen_ ? offscreen_->h : 1;
    }
    drawing_ = letterbox(w, h);
    // SDL makes the window a new surface when it is resized.
    surface_ = softwareWindow_ ? SDL_GetWindowSurface(softwareWindow_) : offscreen_;
}

SdlRenderer::Letterbox SdlRenderer::letterbox(int width, int height) const {
    Letterbox box;
    box.width = width;
    box.height = height;
    box.scale = std::min(float(width) / design_.width, float(height) / design_.height);
    box.offsetX = (float(width) - design_.width * box.scale) / 2;
    box.offsetY = (float(height) - design_.height * box.scale) / 2;
    return box;
}

void SdlRenderer::toPixels(const Rect& r, float out[4]) const {
    out[0] = drawing_.offsetX + r.getMinX() * drawing_.scale;
    out[1] = drawing_.offsetY + (design_.height - r.getMaxY()) * drawing_.scale;
    out[2] = r.size.width * drawing_.scale;
    out[3] = r.size.height * drawing_.scale;
}

Vec2 SdlRenderer::pixelToDesign(const Vec2& pixel) const {
    return Vec2((pixel.x - drawing_.offsetX) / drawing_.scale,
                design_.height - (pixel.y - drawing_.offsetY) / drawing_.scale);
}

void SdlRenderer::beginFrame() {
    fit();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    // Nothing is ever drawn into the letterbox bars.
    clips_.assign(1, Rect(drawing_.offsetX, drawing_.offsetY, design_.width * drawing_.scale,
                          design_.height * drawing_.scale));
    applyClip();
}

void SdlRenderer::endFrame() {
    if (captureNext_) {
        captured_ = readPixels();
        captureNext_ = false;
    }
    SDL_RenderPresent(renderer_);
}

void SdlRenderer::applyClip() {
    const Rect& c = clips_.back();
    if (!std::isfinite(c.getMinX()) || !std::isfinite(c.getMinY()) || !std::isfinite(c.getMaxX()) ||
        !std::isfinite(c.getMaxY())) {
        clippedOut_ = true;
        return;
    }
    // Pixels whose centre lies inside the clip are drawn.
    int x0 = int(std::lround(c.getMinX())), y0 = int(std::lround(c.getMinY()));
    int x1 = int(std::lround(c.getMaxX())), y1 = int(std::lround(c.getMaxY()));
    clippedOut_ = x1 <= x0 || y1 <= y0;
    if (clippedOut_) return;
    SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
    SDL_RenderSetClipRect(renderer_, &rect);
}

void SdlRenderer::pushClip(const Rect& rect) {
    float p[4];
    toPixels(rect, p);
    Rect current = clips_.empty() ? Rect(0, 0, float(drawing_.width), float(drawing_.height)) : clips_.back();
    clips_.push_back(intersectPixels(current, Rect(p[0], p[1], p[2], p[3])));
    applyClip();
}

void SdlRenderer::popClip() {
    if (clips_.size() <= 1) {
        log("popClip without a matching pushClip");
        return;
    }
    clips_.pop_back();
    applyClip();
}

bool SdlRenderer::isClippedOut(const Rect& dst) const {
    if (clippedOut_) return true;
    float p[4];
    toPixels(dst, p);
    const Rect clip = clips_.empty() ? Rect(0, 0, float(drawing_.width), float(drawing_.height)) : clips_.back();
    const Rect visible = intersectPixels(clip, Rect(p[0], p[1], p[2], p[3]));
    return visible.size.width <= 0 || visible.size.height <= 0;
}

void SdlRenderer::prepareTexture(const Texture& texture) { texture.backendHandle(renderer_); }

void SdlRenderer::startDecoding(const Texture& texture) { texture.startDecoding(renderer_); }

void SdlRenderer::reclaimDestroyedTextures() {
    // NOTE: an OpenGL driver (Mesa's at least) frees a deleted texture only when it next draws,
    // whatever is presented in between. A point of alpha 0 is such a draw, and changes no pixel;
    // the software renderer frees its textures at once.
    if (surface_) return;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderDrawPoint(renderer_, 0, 0);
    SDL_RenderFlush(renderer_);
}

void SdlRenderer::drawTexture(const Texture& texture, const Rect& src, const Rect& dst, uint8_t opacity,
                              const Color3B& tint) {
    if (clippedOut_ || opacity == 0 || !(dst.size.width > 0) || !(dst.size.height > 0) || !(src.size.width > 0) ||
        !(src.size.height > 0)) {
        return;
    }
    auto* tex = static_cast<SDL_Texture*>(texture.backendHandle(renderer_));
    if (!tex) return;
    // An opaque picture at full opacity covers what is under it whether blended or not; in
    // software, unblended it is one scaled copy instead of a scaled copy blended afterwards.
    SDL_SetTextureBlendMode(tex, texture.isOpaque() && opacity == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(tex, opacity);
    SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
    float p[4];
    toPixels(dst, p);
    const Rect full(p[0], p[1], p[2], p[3]);
    const Rect visible = intersectPixels(clips_.empty() ? Rect(0, 0, float(drawing_.width), float(drawing_.height)) : clips_.back(), full);
    if (visible.size.width <= 0 || visible.size.height <= 0) return;
    // NOTE: only the texels that land inside the clip are handed to SDL. Its software renderer
    // scales the whole source before clipping, so a much magnified picture would otherwise cost
    // seconds a frame. The source is cut at whole texels and the destination follows it exactly,
    // so the picture does not shift; one texel more on each side keeps the filtering at the
    // clip's edges as it would be.
    const float perTexelX = full.size.width / src.size.width;
    const float perTexelY = full.size.height / src.size.height;
    const float x0 = std::max(0.0f, std::floor((visible.getMinX() - full.getMinX()) / perTexelX) - 1);
    const float x1 = std::min(src.size.width, std::ceil((visible.getMaxX() - full.getMinX()) / perTexelX) + 1);
    const float y0 = std::max(0.0f, std::floor((visible.getMinY() - full.getMinY()) / perTexelY) - 1);
    const float y1 = std::min(src.size.height, std::ceil((visible.getMaxY() - full.getMinY()) / perTexelY) + 1);
    if (x1 <= x0 || y1 <= y0) return;
    SDL_Rect s{int(std::lround(src.origin.x + x0)), int(std::lround(src.origin.y + y0)), int(std::lround(x1 - x0)),
               int(std::lround(y1 - y0))};
    SDL_FRect d{full.getMinX() + x0 * perTexelX, full.getMinY() + y0 * perTexelY, (x1 - x0) * perTexelX,
                (y1 - y0) * perTexelY};
    SDL_RenderCopyF(renderer_, tex, &s, &d);
}

bool SdlRenderer::blendIntoSurface(const float p[4], const Color4B& color) {
    // Only whole-pixel rectangles: which pixels a fractional one covers is SDL's to decide.
    SDL_Surface* const target = surface_;
    if (!target || SDL_MUSTLOCK(target) || target->format->BytesPerPixel != 4 || !isWhole(p[0]) || !isWhole(p[1]) ||
        !isWhole(p[2]) || !isWhole(p[3])) {
        return false;
    }
    // Which of a pixel's four bytes holds each channel; a pixel without alpha has a padding
    // byte there, which nothing reads.
    const SDL_PixelFormat& format = *target->format;
    if (format.Rloss || format.Gloss || format.Bloss || SDL_BYTEORDER != SDL_LIL_ENDIAN) return false;
    const unsigned r = format.Rshift / 8, g = format.Gshift / 8, b = format.Bshift / 8;
    if (r > 3 || g > 3 || b > 3 || r == g || g == b || r == b) return false;
    const unsigned alpha = 6 - r - g - b;
    const Rect& clip = clips_.back();
    const long x0 = std::max({0L, long(p[0]), std::lround(clip.getMinX())});
    const long y0 = std::max({0L, long(p[1]), std::lround(clip.getMinY())});
    const long x1 = std::min({long(target->w), long(p[0] + p[2]), std::lround(clip.getMaxX())});
    const long y1 = std::min({long(target->h), long(p[1] + p[3]), std::lround(clip.getMaxY())});
    if (x1 <= x0 || y1 <= y0) return true;
    // What SDL has queued lands first, so the fill goes over it as it would in SDL's own order.
    SDL_RenderFlush(renderer_);
    const unsigned a = color.a;
    uint8_t premultiplied[4];
    premultiplied[r] = uint8_t(color.r * a / 255);
    premultiplied[g] = uint8_t(color.g * a / 255);
    premultiplied[b] = uint8_t(color.b * a / 255);
    premultiplied[alpha] = uint8_t(a);
    uint8_t addend[16];
    for (size_t j = 0; j < 16; ++j) addend[j] = premultiplied[j % 4];
    auto* pixels = static_cast<uint8_t*>(target->pixels);
    for (long y = y0; y < y1; ++y) {
        blendRow(pixels + size_t(y) * size_t(target->pitch) + size_t(x0) * 4, size_t(x1 - x0) * 4, addend,
                 uint16_t(255 - a));
    }
    return true;
}

void SdlRenderer::fillRect(const Rect& dst, const Color4B& color) {
    if (clippedOut_ || color.a == 0 || !(dst.size.width > 0) || !(dst.size.height > 0)) return;
    float p[4];
    toPixels(dst, p);
    if (color.a != 255 && blendIntoSurface(p, color)) return;
    SDL_FRect d{p[0], p[1], p[2], p[3]};
    // An opaque fill needs no blending, which the software renderer does pixel by pixel.
    SDL_SetRenderDrawBlendMode(renderer_, color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_RenderFillRectF(renderer_, &d);
}

std::optional<Image> SdlRenderer::readPixels() const {
    Image image;
    image.width = drawing_.width;
    image.height = drawing_.height;
    image.rgba.resize(size_t(image.width) * size_t(image.height) * 4);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), image.width * 4) != 0) {
        log("frame not read: %s", SDL_GetError());
        return std::nullopt;
    }
    // The surface keeps whatever alpha the fills left; a picture of the screen is opaque.
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    return image;
}

std::optional<Image> SdlRenderer::lastFrame() const {
    if (offscreen_) return readPixels();
    return captured_;
}

}  // namespace engine
