#include "util/utility.h"

#include <algorithm>

#include "engine/widgets/label.h"
#include "util/localize.h"

std::shared_ptr<engine::Label> Utility::createCustomLabel(const std::string& text, float fontSize, float width,
                                                          const engine::Color4B& color) {
    auto label = engine::Label::createWithTTF(text, Localize::getString("font"), fontSize, engine::Size(0, 0),
                                              engine::TextHAlignment::Left, engine::TextVAlignment::Top);
    // Width 0 is the engine's "no wrapping"; a negative width means the same here. The height
    // stays as created (0), so the label grows with its text.
    label->setDimensions(std::max(width, 0.0f), label->getDimensions().height);
    label->setTextColor(color);
    return label;
}
