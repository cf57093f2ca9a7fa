#include "engine/widgets/label.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/widgets/font_library.h"
#include "engine/widgets/text_layout.h"

namespace engine {

namespace {

// Larger renders are drawn scaled up instead (a label zoomed far beyond the screen).
constexpr float kMaxTexturePixels = 4096;

// Straight-alpha "over" of src onto dst at (x, y); parts outside dst are cut off.
void blendOver(Image& dst, const Image& src, int x, int y) {
    for (int sy = 0; sy < src.height; ++sy) {
        const int dy = y + sy;
        if (dy < 0 || dy >= dst.height) continue;
        for (int sx = 0; sx < src.width; ++sx) {
            const int dx = x + sx;
            if (dx < 0 || dx >= dst.width) continue;
            const uint8_t* s = &src.rgba[(size_t(sy) * src.width + sx) * 4];
            uint8_t* d = &dst.rgba[(size_t(dy) * dst.width + dx) * 4];
            const float sa = s[3] / 255.0f;
            if (sa <= 0) continue;
            const float da = d[3] / 255.0f;
            const float oa = sa + da * (1 - sa);
            for (int c = 0; c < 3; ++c) {
                d[c] = uint8_t(std::lround((s[c] * sa + d[c] * da * (1 - sa)) / oa));
            }
            d[3] = uint8_t(std::lround(oa * 255));
        }
    }
}

// A rendered line (or its outline) and where its top-left corner goes, in pixels from the
// top-left corner of the label's box.
struct Piece {
    Image image;
    int x, y;
};

// One canvas holding the box and every piece, in order (a line may overshoot the box by a
// pixel or two of hinting). With clipTop, rows outside [*clipTop, clipBottom) are cut off:
// a fixed box clips its overflow. left / top get the canvas's corner relative to the box.
Image compose(const std::vector<Piece>& pieces, int boxW, int boxH, const int* clipTop, int clipBottom,
              int& left, int& top) {
    int minX = 0, maxX = boxW, minY = 0, maxY = boxH;
    for (const Piece& p : pieces) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x + p.image.width);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y + p.image.height);
    }
    if (clipTop) {
        minY = std::max(minY, *clipTop);
        maxY = std::min(maxY, clipBottom);
    }
    Image canvas;
    canvas.width = maxX - minX;
    canvas.height = maxY - minY;
    left = minX;
    top = minY;
    if (canvas.empty()) return Image();
    canvas.rgba.assign(size_t(canvas.width) * canvas.height * 4, 0);
    for (const Piece& p : pieces) blendOver(canvas, p.image, p.x - minX, p.y - minY);
    return canvas;
}

}  // namespace

struct Label::Cache {
    std::string fontPath;            // resolved font file, "" when there is no font at all
    std::vector<std::string> lines;  // after wrapping
    float fontHeight = 0;            // design units, at the design size
    float lineSkip = 0;
    std::shared_ptr<Texture> texture;
    Rect textureRect;                // where the texture goes, node space
    float renderedScale = 0;
    bool dirty = true;
};

std::shared_ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile,
                                            float fontSize, const Size& dimensions, TextHAlignment h,
                                            TextVAlignment v) {
    auto label = std::make_shared<Label>();
    label->text_ = text;
    label->fontFile_ = fontFile;
    label->cache_->fontPath = FontLibrary::instance().resolve(fontFile);
    label->fontSize_ = fontSize;
    label->dimensions_ = Size(std::max(0.0f, dimensions.width), std::max(0.0f, dimensions.height));
    label->hAlign_ = h;
    label->vAlign_ = v;
    label->relayout();
    return label;
}

Label::Label() : cache_(std::make_shared<Cache>()) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    cache_->fontPath = FontLibrary::instance().defaultFontPath();
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setFontFile(const std::string& fontFile) {
    fontFile_ = fontFile;
    cache_->fontPath = FontLibrary::instance().resolve(fontFile);
    relayout();
}

std::string Label::getResolvedFontPath() const { return cache_->fontPath; }

void Label::setFontSize(float size) {
    fontSize_ = size;
    relayout();
}

void Label::setDimensions(float width, float height) {
    dimensions_ = Size(std::max(0.0f, width), std::max(0.0f, height));
    relayout();
}

void Label::setHorizontalAlignment(TextHAlignment h) {
    hAlign_ = h;
    cache_->dirty = true;
    drawChanged();
}

void Label::setVerticalAlignment(TextVAlignment v) {
    vAlign_ = v;
    cache_->dirty = true;
    drawChanged();
}

void Label::setTextColor(const Color4B& color) {
    textColor_ = color;
    cache_->dirty = true;
    drawChanged();
}

void Label::enableOutline(const Color4B& color, int width) {
    outlineColor_ = color;
    outlineWidth_ = std::max(0, width);
    cache_->dirty = true;
    drawChanged();
}

void Label::disableOutline() {
    outlineWidth_ = 0;
    cache_->dirty = true;
    drawChanged();
}

void Label::setLineHeight(float height) {
    lineHeight_ = std::max(0.0f, height);
    relayout();
}

size_t Label::getLineCount() const { return cache_->lines.size(); }

void Label::relayout() {
    Cache& c = *cache_;
    c.dirty = true;
    drawChanged();
    c.lines.clear();
    c.fontHeight = c.lineSkip = 0;
    float widest = 0;
    const int designPixels = int(std::lround(fontSize_));
    auto face = c.fontPath.empty() || designPixels < 1
                    ? nullptr
                    : FontLibrary::instance().face(c.fontPath, designPixels, 0);
    if (face) {
        // A fractional font size is drawn at the nearest whole size; measures are scaled to
        // the asked size so layout does not jump with the rounding.
        const float unit = fontSize_ / designPixels;
        auto measure = [&](const std::string& s) { return face->textWidth(s) * unit; };
        c.lines = wrapText(text_, dimensions_.width, measure);
        c.fontHeight = face->height() * unit;
        c.lineSkip = face->lineSkip() * unit;
        for (const std::string& line : c.lines) widest = std::max(widest, measure(line));
    }
    const float step = lineHeight_ > 0 ? lineHeight_ : c.lineSkip;
    const float blockHeight = c.lines.empty() ? 0 : (c.lines.size() - 1) * step + c.fontHeight;
    Node::setContentSize(Size(dimensions_.width > 0 ? dimensions_.width : widest,
                              dimensions_.height > 0 ? dimensions_.height : blockHeight));
}

void Label::renderTexture(float scale) {
    Cache& c = *cache_;
    c.dirty = false;
    c.renderedScale = scale;
    c.texture.reset();
    const Size box = getContentSize();
    const float largest = std::max(box.width, box.height) * scale;
    if (largest > kMaxTexturePixels) scale *= kMaxTexturePixels / largest;
    const int pixels = int(std::lround(fontSize_ * scale));
    if (pixels < 1 || c.lines.empty()) return;
    FontLibrary& library = FontLibrary::instance();
    auto face = library.face(c.fontPath, pixels, 0);
    if (!face) return;
    const int outline = outlineWidth_ > 0 ? std::max(1, int(std::lround(outlineWidth_ * scale))) : 0;
    auto outlineFace = outline > 0 ? library.face(c.fontPath, pixels, outline) : nullptr;

    std::vector<Piece> outlines, glyphs;
    const float lineStep = lineHeight_ > 0 ? lineHeight_ : c.lineSkip;
    const float boxW = box.width * scale, boxH = box.height * scale;
    const float blockH = ((c.lines.size() - 1) * lineStep + c.fontHeight) * scale;
    float top = 0;
    if (vAlign_ == TextVAlignment::Center) top = (boxH - blockH) / 2;
    if (vAlign_ == TextVAlignment::Bottom) top = boxH - blockH;
    for (size_t i = 0; i < c.lines.size(); ++i) {
        Image image = face->renderLine(c.lines[i], textColor_);
        if (image.empty()) continue;
        float x = 0;
        if (hAlign_ == TextHAlignment::Center) x = (boxW - image.width) / 2;
        if (hAlign_ == TextHAlignment::Right) x = boxW - image.width;
        const int px = int(std::lround(x)), py = int(std::lround(top + i * lineStep * scale));
        if (outlineFace) {
            Image ring = outlineFace->renderLine(c.lines[i], outlineColor_);
            if (!ring.empty()) outlines.push_back({std::move(ring), px - outline, py - outline});
        }
        glyphs.push_back({std::move(image), px, py});
    }
    if (glyphs.empty()) return;
    // Every outline goes under every glyph, so a line's outline never covers its neighbour.
    std::move(glyphs.begin(), glyphs.end(), std::back_inserter(outlines));
    const int clipTop = -outline, clipBottom = int(std::ceil(boxH)) + outline;
    int left = 0, topRow = 0;
    Image canvas = compose(outlines, int(std::ceil(boxW)), int(std::ceil(boxH)),
                           dimensions_.height > 0 ? &clipTop : nullptr, clipBottom, left, topRow);
    if (canvas.empty()) return;
    const float w = canvas.width / scale, h = canvas.height / scale;
    c.textureRect = Rect(left / scale, box.height - topRow / scale - h, w, h);
    c.texture = std::make_shared<Texture>(std::move(canvas));
}

void Label::draw(Renderer& renderer, const Transform& world, uint8_t opacity) {
    Cache& c = *cache_;
    if (c.lines.empty() || c.fontPath.empty()) return;
    const float scale = std::max(std::fabs(world.sx), std::fabs(world.sy)) * renderer.pixelsPerUnit();
    if (!(scale > 0) || opacity == 0) return;
    // Glyphs are rendered only for a label that can show: a long list holds many scrolled
    // out of its view. The box is widened by a line's worth on each side, as far as an
    // outline or a word too long for the box can reach.
    const Size box = getContentSize();
    const float reach = fontSize_ + float(outlineWidth_);
    if (renderer.isClippedOut(world.apply(Rect(-box.width - reach, -reach, box.width * 3 + reach * 2,
                                               box.height + reach * 2)))) {
        return;
    }
    if (c.dirty || std::fabs(scale - c.renderedScale) > 1e-4f * scale) renderTexture(scale);
    if (!c.texture) return;
    const Texture& t = *c.texture;
    renderer.drawTexture(t, Rect(0, 0, float(t.getPixelsWide()), float(t.getPixelsHigh())),
                         world.apply(c.textureRect), opacity, color_);
}

}  // namespace engine
