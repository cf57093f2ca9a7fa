// sdl_renderer.h — the one Renderer, on SDL_Renderer: the window backend gives it the GPU's
// renderer of its window, or (where the GPU's would be a CPU rasterizer too) SDL's software
// renderer drawing into the window's own surface, at the window's resolution; the headless
// backend a software renderer of an off-screen surface. Depends on renderer.h, texture.h and
// SDL2 (in the .cpp only).
//
// Design space (y up, the design size) is fitted into the target's pixels by the show-all
// letterbox: one uniform scale, centred, the rest black. The target's size is read every
// frame, so a resized window refits at once.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/platform/image.h"
#include "engine/render/renderer.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace engine {

// How a window is drawn.
//   automatic  the GPU's renderer (vsync), unless the OpenGL driver turns out to rasterize on
//              the CPU itself (Mesa's llvmpipe under Xvfb or in a VM): SDL's software renderer
//              then draws as the headless backend does, into the window, at a fraction of the time
//              and memory (no shader compiler, no second copy of every picture). On Linux a
//              machine with no GPU device at all is known to be such a one without asking
//              the driver; elsewhere the driver is asked.
//   gpu        the GPU's renderer, whatever rasterizes behind it
//   software   SDL's software renderer
// SDL's own SDL_RENDER_DRIVER, when set, picks the renderer for any of them.
enum class WindowDrawing { automatic, gpu, software };

class SdlRenderer : public Renderer {
public:
    // A renderer of the window drawn as asked, or SDL's software one when there is no other.
    // Returns nullptr (reason logged) when none can be made.
    static std::unique_ptr<SdlRenderer> createForWindow(SDL_Window* window,
                                                        WindowDrawing drawing = WindowDrawing::automatic);
    // True when an OpenGL renderer string (GL_RENDERER) names a driver that rasterizes on the CPU.
    static bool isCpuRasterizer(const char* glRenderer);
    // A software renderer drawing into an RGBA surface of that pixel size.
    // Returns nullptr (reason logged) on failure.
    static std::unique_ptr<SdlRenderer> createOffscreen(int width, int height);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void drawTexture(const Texture& texture, const Rect& src, const Rect& dst, uint8_t opacity,
                     const Color3B& tint) override;
    void fillRect(const Rect& dst, const Color4B& color) override;
    void pushClip(const Rect& rect) override;
    void popClip() override;
    bool isClippedOut(const Rect& dst) const override;
    void prepareTexture(const Texture& texture) override;
    void startDecoding(const Texture& texture) override;
    void reclaimDestroyedTextures() override;
    float pixelsPerUnit() const override { return drawing_.scale; }
    void beginFrame() override;
    void endFrame() override;

    // Window (or surface) pixel → design point, through the letterbox.
    Vec2 pixelToDesign(const Vec2& pixel) const;
    // Size in pixels of what is shown (the window, or the surface), as of the last frame begun.
    int pixelWidth() const { return drawing_.width; }
    int pixelHeight() const { return drawing_.height; }
    // The pixels of the frame last ended (read before it was presented); nullopt on failure.
    // NOTE: a window frame is only kept when captureNextFrame() was asked before it ended.
    std::optional<Image> lastFrame() const;
    void captureNextFrame() { captureNext_ = true; }

private:
    // The design fitted into a width x height pixel target.
    struct Letterbox {
        int width = 0, height = 0;
        float scale = 1, offsetX = 0, offsetY = 0;
    };
    SdlRenderer(SDL_Renderer* renderer, SDL_Surface* offscreen);
    static std::unique_ptr<SdlRenderer> createSoftwareWindow(SDL_Window* window);
    void fit();
    Letterbox letterbox(int width, int height) const;
    // Design rectangle → pixel rectangle (x, y, w, h; y down).
    void toPixels(const Rect& r, float out[4]) const;
    void applyClip();
    // Blends a semi-transparent fill of the pixel rectangle p (x, y, w, h) straight into the
    // surface drawn in software, with SDL's arithmetic; false when SDL must draw it (the GPU
    // draws, the surface's pixels are not four 8-bit channels, or the rectangle does not fall
    // on whole pixels).
    bool blendIntoSurface(const float p[4], const Color4B& color);
    std::optional<Image> readPixels() const;

    SDL_Renderer* renderer_ = nullptr;
    // Owned: what SDL's software renderer draws into off-screen (the headless target).
    SDL_Surface* offscreen_ = nullptr;
    SDL_Window* softwareWindow_ = nullptr;  // the window SDL's software renderer draws into
    // What is drawn in software as of the last frame begun: offscreen_ or the window's surface;
    // null when the GPU draws.
    SDL_Surface* surface_ = nullptr;
    Size design_;
    Letterbox drawing_;  // into the pixels drawn
    std::vector<Rect> clips_;  // pixel-space rectangles (x, y, w, h; y down)
    bool clippedOut_ = false;
    bool captureNext_ = false;
    std::optional<Image> captured_;
};

}  // namespace engine
