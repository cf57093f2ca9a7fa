#include "engine/render/texture.h"

#include <SDL.h>

#include <set>

#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/platform/file_utils.h"

namespace engine {

namespace {

// Textures that hold a backend handle (engine thread only).
// NOTE: never destroyed, so textures that die during static destruction can still use it.
std::set<const Texture*>& texturesWithHandles() {
    static auto* live = new std::set<const Texture*>;
    return *live;
}

}  // namespace

Texture::Texture(Image image) : image_(std::move(image)) {}

Texture::~Texture() { releaseBackendHandle(); }

void* Texture::backendHandle(void* renderer) const {
    if (!renderer) return nullptr;
    // Made for this renderer already (or found impossible: it is not tried on every frame).
    if (handleOwner_ == renderer) return handle_;
    releaseBackendHandle();
    handleOwner_ = renderer;
    texturesWithHandles().insert(this);
    if (image_.empty() || image_.rgba.size() < size_t(image_.width) * size_t(image_.height) * 4) return nullptr;
    auto* sdl = static_cast<SDL_Renderer*>(renderer);
    SDL_Texture* tex = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image_.width,
                                         image_.height);
    if (!tex) {
        log("texture of %d x %d not made: %s", image_.width, image_.height, SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(tex, nullptr, image_.rgba.data(), image_.width * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    handle_ = tex;
    return handle_;
}

void Texture::releaseBackendHandle() const {
    if (!handleOwner_) return;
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

std::shared_ptr<Texture> TextureCache::addImage(const std::string& path) {
    if (path.empty()) {
        log("image not found: (empty path)");
        return nullptr;
    }
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;
    std::string full = Director::getInstance().getFileUtils().fullPathForFilename(path);
    if (full.empty()) {
        log("image not found: %s", path.c_str());
        return nullptr;
    }
    if (auto it = textures_.find(full); it != textures_.end()) return it->second;
    auto image = loadImageFile(full);
    if (!image || image->empty()) {
        log("not an image: %s", full.c_str());
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(std::move(*image));
    textures_[full] = texture;
    return texture;
}

std::shared_ptr<Texture> TextureCache::addImage(const Image& image, const std::string& key) {
    if (image.empty()) {
        log("texture '%s': empty image not registered", key.c_str());
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(image);
    textures_[key] = texture;
    return texture;
}

std::shared_ptr<Texture> TextureCache::getTextureForKey(const std::string& key) const {
    if (auto it = textures_.find(key); it != textures_.end()) return it->second;
    std::string full = Director::getInstance().getFileUtils().fullPathForFilename(key);
    if (!full.empty())
        if (auto it = textures_.find(full); it != textures_.end()) return it->second;
    return nullptr;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (textures_.erase(key)) return;
    std::string full = Director::getInstance().getFileUtils().fullPathForFilename(key);
    if (!full.empty()) textures_.erase(full);
}

void TextureCache::removeAll() { textures_.clear(); }

}  // namespace engine
