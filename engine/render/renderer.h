// renderer.h — what nodes draw with. One renderer is active at a time: the window backend's
// (GPU where available) or the headless backend's (an off-screen surface). Both run the
// same draw code. Depends on geometry.h and texture.h.
//
// All rectangles are in design space (y up). The renderer maps design space to the target's
// pixels with the show-all letterbox fit, so nodes never think in pixels, except labels,
// which ask pixelsPerUnit() to render glyphs at the size they are shown.
#pragma once

#include <memory>

#include "engine/core/geometry.h"

namespace engine {

class Texture;

class Renderer {
public:
    virtual ~Renderer() = default;

    // Draws the part `src` of the texture (pixels, origin at the image's top-left corner)
    // into `dst` (design space), with an opacity and a tint.
    virtual void drawTexture(const Texture& texture, const Rect& src, const Rect& dst,
                             uint8_t opacity, const Color3B& tint) = 0;
    // Fills a rectangle (design space) with a colour; its alpha blends.
    virtual void fillRect(const Rect& dst, const Color4B& color) = 0;
    // Clips later drawing to a rectangle (design space), intersected with the current clip.
    virtual void pushClip(const Rect& rect) = 0;
    virtual void popClip() = 0;
    // True when nothing of a rectangle (design space) would show inside the current clip, so
    // a node can skip preparing what it would draw there.
    virtual bool isClippedOut(const Rect& dst) const = 0;
    // Makes the renderer's own copy of a texture now rather than at its first draw.
    virtual void prepareTexture(const Texture& texture) = 0;
    // Starts decoding a texture's picture that waits for it, straight into the renderer's own
    // copy where the renderer can take it so (by default into pixels of the texture's own).
    virtual void startDecoding(const Texture& texture);
    // Has the backend give back now the memory of the textures destroyed since its last draw,
    // so that the copies made next do not come on top of it.
    virtual void reclaimDestroyedTextures() {}
    // Target pixels per design unit (the letterbox scale times the HiDPI factor).
    virtual float pixelsPerUnit() const = 0;

    // Frame bracket, called by the director.
    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;
};

}  // namespace engine
