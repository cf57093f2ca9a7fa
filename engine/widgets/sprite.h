// sprite.h — a node that draws one texture (or nothing). Depends on node.h and texture.h.
// Anchor (0.5, 0.5); the content size is the texture's size.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"

namespace engine {

class Texture;

class Sprite : public Node {
public:
    // From an image file found through the search paths and the texture cache. A missing or
    // broken file gives an empty sprite (no image, size zero) and one log line.
    static std::shared_ptr<Sprite> create(const std::string& path);
    static std::shared_ptr<Sprite> createWithTexture(const std::shared_ptr<Texture>& texture);
    // No image, size zero.
    static std::shared_ptr<Sprite> create();
    Sprite();

    // Replaces the image and takes its size (nullptr: no image, size zero).
    void setTexture(const std::shared_ptr<Texture>& texture);
    // Same from a file; false (and the image kept) when the file cannot be loaded.
    bool setTexture(const std::string& path);
    const std::shared_ptr<Texture>& getTexture() const { return texture_; }
    // The path the current image came from ("" for textures given directly).
    const std::string& getTexturePath() const { return path_; }

    void draw(Renderer& renderer, const Transform& world, uint8_t opacity) override;

private:
    std::shared_ptr<Texture> texture_;
    std::string path_;
};

}  // namespace engine
