/*
 * Fills a node's content rectangle with one colour, keeping the rgb in the node's colour and the
 * alpha in fillAlpha_, which are combined only when drawing.
 */
#include "engine/widgets/color_layer.h"

#include "engine/core/director.h"
#include "engine/render/renderer.h"

namespace engine {

std::shared_ptr<LayerColor> LayerColor::create(const Color4B& color) {
    const Size design = Director::getInstance().getDesignResolutionSize();
    return create(color, design.width, design.height);
}

std::shared_ptr<LayerColor> LayerColor::create(const Color4B& color, float width, float height) {
    auto layer = std::make_shared<LayerColor>();
    layer->setFillColor(color);
    layer->setContentSize(Size(width, height));
    return layer;
}

LayerColor::LayerColor() = default;

void LayerColor::setFillColor(const Color4B& color) {
    setColor(Color3B(color.r, color.g, color.b));
    // setColor is given no alpha, so a change of alpha alone must ask for a redraw here.
    if (fillAlpha_ != color.a) drawChanged();
    fillAlpha_ = color.a;
}

Color4B LayerColor::getFillColor() const { return Color4B(color_.r, color_.g, color_.b, fillAlpha_); }

void LayerColor::draw(Renderer& renderer, const Transform& world, uint8_t opacity) {
    // Scales the fill's alpha by the opacity handed down: 128 at opacity 128 gives 64. A result of
    // zero draws nothing.
    const auto alpha = uint8_t(unsigned(fillAlpha_) * opacity / 255);
    if (alpha == 0) return;
    const Size& size = getContentSize();
    renderer.fillRect(world.apply(Rect(0, 0, size.width, size.height)),
                      Color4B(color_.r, color_.g, color_.b, alpha));
}

}  // namespace engine
