// texture.h — a decoded picture that the renderer can draw, and the cache that shares them.
// Depends on platform/image.h. Game code never sees backend handles.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/geometry.h"
#include "engine/platform/image.h"

namespace engine {

class Texture {
public:
    // A texture holding a copy of the image's pixels.
    explicit Texture(Image image);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int getPixelsWide() const { return image_.width; }
    int getPixelsHigh() const { return image_.height; }
    // Size in design units (one pixel is one unit).
    Size getContentSize() const { return Size(float(image_.width), float(image_.height)); }
    const Image& getImage() const { return image_; }

    // Backend object for this texture (an SDL_Texture of the SDL_Renderer `renderer`), created
    // on first use and made again when another renderer asks; nullptr when it cannot be made.
    // NOTE: for the renderer only.
    void* backendHandle(void* renderer) const;
    void releaseBackendHandle() const;
    // Drops every texture's handle made by `renderer`. A renderer calls it before it is
    // destroyed, since destroying it frees those handles behind the textures' backs.
    static void releaseHandlesOf(void* renderer);

private:
    Image image_;
    mutable void* handle_ = nullptr;
    mutable void* handleOwner_ = nullptr;
};

class TextureCache {
public:
    // The texture of an image file (resolved through the file utilities' search paths), loaded
    // once. Returns nullptr (and logs one line) when the file is missing or not an image.
    std::shared_ptr<Texture> addImage(const std::string& path);
    // Registers an already decoded image under any key (replacing an earlier one).
    std::shared_ptr<Texture> addImage(const Image& image, const std::string& key);
    // The texture under key, or nullptr.
    std::shared_ptr<Texture> getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeAll();
    size_t size() const { return textures_.size(); }

private:
    std::map<std::string, std::shared_ptr<Texture>> textures_;
};

}  // namespace engine
