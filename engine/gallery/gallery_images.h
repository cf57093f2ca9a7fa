// gallery_images.h — the pictures the engine gallery shows, drawn in code at start-up so the
// gallery needs no art files. Depends on image.h.
#pragma once

#include "engine/core/geometry.h"
#include "engine/platform/image.h"

namespace gallery {

// A shaded disc of diameter d with a soft highlight.
engine::Image discImage(int d, const engine::Color4B& color);
// A five-pointed star filling a size x size square.
engine::Image starImage(int size, const engine::Color4B& color);
// A rounded rectangle with a vertical gradient from top to bottom and a darker rim.
engine::Image panelImage(int w, int h, int radius, const engine::Color4B& top, const engine::Color4B& bottom);
// A landscape (sky, sun, hills, a house, trees) of w x h, detailed enough to be worth zooming.
engine::Image landscapeImage(int w, int h);

}  // namespace gallery
