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
    // The window's own surface, not a texture of yet another renderer (which SDL would otherwise
    // put under it); the environment's SDL_FRAMEBUFFER_ACCELERATION wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window)) {
        log("no surface to draw the window into: %s", SDL_GetError());
        return nullptr;
    }
    // The frame is drawn as the headless backend draws, in the pictures' own format (whose
    // blending SDL does fastest), at the design size (where the pictures need no scaling) or,
    // in a window larger than that, at the size it is shown (see fitFrameToWindow).
    const Size design = Director::getInstance().getDesignResolutionSize();
    auto frame = createOffscreen(int(std::lround(design.width)), int(std::lround(design.height)));
    if (!frame) return nullptr;
    SDL_SetSurfaceBlendMode(frame->offscreen_, SDL_BLENDMODE_NONE);  // copied into the window as it is
    frame->softwareWindow_ = window;
    frame->fit();
    return frame;
}

void SdlRenderer::fitFrameToWindow() {
    // Text and edges drawn at the design size and then stretched would be soft in a window
    // larger than that; such a frame is drawn at the window's own resolution instead. In a
    // smaller window the design size stays: scaling the frame down costs less than drawing
    // every picture scaled down.
    const int designW = int(std::lround(design_.width)), designH = int(std::lround(design_.height));
    int w = designW, h = designH;
    if (shown_.scale > 1) {
        // The same rectangle as showInWindow copies the frame into, so that copy scales nothing.
        w = std::min(shown_.width - int(std::lround(shown_.offsetX)), int(std::lround(design_.width * shown_.scale)));
        h = std::min(shown_.height - int(std::lround(shown_.offsetY)), int(std::lround(design_.height * shown_.scale)));
    }
    if (w == offscreen_->w && h == offscreen_->h) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        // The frame drawn so far stays, stretched as before.
        log("no frame of %d x %d for the window (%s); the frame is scaled instead", w, h, SDL_GetError());
        if (surface) SDL_FreeSurface(surface);
        return;
    }
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    // The pictures' copies belong to the renderer going; each is made again at its next draw.
    Texture::releaseHandlesOf(renderer_);
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(offscreen_);
    renderer_ = renderer;
    offscreen_ = surface;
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
    if (scaled_) SDL_FreeSurface(scaled_);
}

void SdlRenderer::fit() {
    design_ = Director::getInstance().getDesignResolutionSize();
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        w = offscreen_ ? offscreen_->w : 1;
        h = offscreen_ ? offscreen_->h : 1;
    }
    drawing_ = letterbox(w, h);
    shown_ = drawing_;
    if (!softwareWindow_) return;
    // SDL makes the window a new surface when it is resized.
    window_ = SDL_GetWindowSurface(softwareWindow_);
    if (!window_) return;
    shown_ = letterbox(window_->w, window_->h);
    fitFrameToWindow();
    drawing_ = letterbox(offscreen_->w, offscreen_->h);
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
    return Vec2((pixel.x - shown_.offsetX) / shown_.scale, design_.height - (pixel.y - shown_.offsetY) / shown_.scale);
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
    if (softwareWindow_) showInWindow();
}

void SdlRenderer::showInWindow() {
    if (!window_) return;
    const int w = window_->w, h = window_->h;
    SDL_Rect frame{int(std::lround(shown_.offsetX)), int(std::lround(shown_.offsetY)), 0, 0};
    frame.w = std::min(w - frame.x, int(std::lround(design_.width * shown_.scale)));
    frame.h = std::min(h - frame.y, int(std::lround(design_.height * shown_.scale)));
    if (frame.w <= 0 || frame.h <= 0) return;
    const SDL_Rect bars[4] = {{0, 0, w, frame.y},
                              {0, frame.y + frame.h, w, h - frame.y - frame.h},
                              {0, frame.y, frame.x, frame.h},
                              {frame.x + frame.w, frame.y, w - frame.x - frame.w, frame.h}};
    SDL_FillRects(window_, bars, 4, SDL_MapRGB(window_->format, 0, 0, 0));
    // Scaled (bilinear) in the frame's format, then converted to the window's as it is copied.
    SDL_Surface* shown = offscreen_;
    if (frame.w != offscreen_->w || frame.h != offscreen_->h) {
        if (!scaled_ || scaled_->w != frame.w || scaled_->h != frame.h) {
            if (scaled_) SDL_FreeSurface(scaled_);
            scaled_ = SDL_CreateRGBSurfaceWithFormat(0, frame.w, frame.h, 32, offscreen_->format->format);
            if (scaled_) SDL_SetSurfaceBlendMode(scaled_, SDL_BLENDMODE_NONE);
        }
        shown = scaled_ && SDL_SoftStretchLinear(offscreen_, nullptr, scaled_, nullptr) == 0 ? scaled_ : nullptr;
    }
    if (!shown || SDL_BlitSurface(shown, nullptr, window_, &frame) != 0 || SDL_UpdateWindowSurface(softwareWindow_) != 0) {
        log("frame not shown: %s", SDL_GetError());
    }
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

void SdlRenderer::reclaimDestroyedTextures() {
    // NOTE: an OpenGL driver (Mesa's at least) frees a deleted texture only when it next draws,
    // whatever is presented in between. A point of alpha 0 is such a draw, and changes no pixel;
    // the software renderer frees its textures at once.
    if (offscreen_) return;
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
    if (!offscreen_ || SDL_MUSTLOCK(offscreen_) || offscreen_->format->format != SDL_PIXELFORMAT_RGBA32 ||
        !isWhole(p[0]) || !isWhole(p[1]) || !isWhole(p[2]) || !isWhole(p[3])) {
        return false;
    }
    const Rect& clip = clips_.back();
    const long x0 = std::max({0L, long(p[0]), std::lround(clip.getMinX())});
    const long y0 = std::max({0L, long(p[1]), std::lround(clip.getMinY())});
    const long x1 = std::min({long(offscreen_->w), long(p[0] + p[2]), std::lround(clip.getMaxX())});
    const long y1 = std::min({long(offscreen_->h), long(p[1] + p[3]), std::lround(clip.getMaxY())});
    if (x1 <= x0 || y1 <= y0) return true;
    // What SDL has queued lands first, so the fill goes over it as it would in SDL's own order.
    SDL_RenderFlush(renderer_);
    const unsigned a = color.a;
    const uint8_t premultiplied[4] = {uint8_t(color.r * a / 255), uint8_t(color.g * a / 255),
                                      uint8_t(color.b * a / 255), uint8_t(a)};
    uint8_t addend[16];
    for (size_t j = 0; j < 16; ++j) addend[j] = premultiplied[j % 4];
    auto* pixels = static_cast<uint8_t*>(offscreen_->pixels);
    for (long y = y0; y < y1; ++y) {
        blendRow(pixels + size_t(y) * size_t(offscreen_->pitch) + size_t(x0) * 4, size_t(x1 - x0) * 4, addend,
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
    if (offscreen_ && !softwareWindow_) return readPixels();
    return captured_;
}

}  // namespace engine
