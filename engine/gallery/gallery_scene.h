// gallery_scene.h — one 640 x 1136 screen showing every engine widget: sprites, a colour
// layer, a wrapped Japanese label, an outlined label, buttons, a column menu, a vertical list,
// a zoomable picture and an edit box. Used by the engine-gallery program and its benchmark.
// Depends on the engine's widgets; its pictures are drawn in code (gallery_images.h).
#pragma once

#include <memory>

namespace engine {
class Scene;
}

namespace gallery {

// Builds the gallery scene (the director must be booted: design size and texture cache).
std::shared_ptr<engine::Scene> createGalleryScene();

}  // namespace gallery
