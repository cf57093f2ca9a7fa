// color_layer.h — a layer filled with one colour. Depends on node.h.
#pragma once

#include <memory>

#include "engine/core/node.h"

namespace engine {

class LayerColor : public Layer {
public:
    // A layer of the given colour (its alpha is the layer's opacity) and size; the design
    // size when size is omitted.
    static std::shared_ptr<LayerColor> create(const Color4B& color);
    static std::shared_ptr<LayerColor> create(const Color4B& color, float width, float height);
    LayerColor();

    void setFillColor(const Color4B& color);
    Color4B getFillColor() const;

    void draw(Renderer& renderer, const Transform& world, uint8_t opacity) override;

private:
    // The fill's own alpha. NOTE: kept apart from the node's opacity, which cascades: a popup's
    // translucent backdrop must not make the panel and buttons on it see-through.
    uint8_t fillAlpha_ = 255;
};

}  // namespace engine
