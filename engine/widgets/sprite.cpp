/*
 * Draws a texture as a node whose content size follows the texture. Both setTexture overloads end
 * in the one that takes a texture, which updates the size and forgets the path; the one that takes
 * a path stores it again afterwards.
 */
#include "engine/widgets/sprite.h"

#include "engine/core/director.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::create(const std::string& path) {
    auto sprite = std::make_shared<Sprite>();
    // The texture cache logs the one line about a missing or broken file.
    sprite->setTexture(path);
    // A sprite is returned even when loading failed; it then has no texture and draws nothing.
    return sprite;
}

std::shared_ptr<Sprite> Sprite::createWithTexture(const std::shared_ptr<Texture>& texture) {
    auto sprite = std::make_shared<Sprite>();
    sprite->setTexture(texture);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::create() { return std::make_shared<Sprite>(); }

Sprite::Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

void Sprite::setTexture(const std::shared_ptr<Texture>& texture) {
    if (texture_ != texture) drawChanged();
    texture_ = texture;
    path_.clear();
    setContentSize(texture_ ? texture_->getContentSize() : Size());
}

bool Sprite::setTexture(const std::string& path) {
    std::shared_ptr<Texture> texture = Director::getInstance().getTextureCache().addImage(path);
    // A failed load leaves the previous texture, path and size in place.
    if (!texture) return false;
    setTexture(texture);
    // Must follow the call above, which clears path_.
    path_ = path;
    return true;
}

void Sprite::draw(Renderer& renderer, const Transform& world, uint8_t opacity) {
    if (!texture_ || opacity == 0) return;
    const Size size = texture_->getContentSize();
    // The source rectangle is in texture pixels and the target in content units, so the two may
    // differ in size.
    renderer.drawTexture(*texture_, Rect(0, 0, float(texture_->getPixelsWide()), float(texture_->getPixelsHigh())),
                         world.apply(Rect(0, 0, size.width, size.height)), opacity, color_);
}

}  // namespace engine
