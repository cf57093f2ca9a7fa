// label.h — text drawn with a TTF font (SDL2_ttf). Depends on node.h. Anchor (0.5, 0.5).
//
// Dimensions: (0, 0) is one unwrapped line per '\n'; (w, 0) wraps at w and the height grows
// with the text; (w, h) is a fixed box in which the text is aligned (overflow is clipped).
// Wrapping breaks at spaces and, for Japanese and other text without spaces, between any two
// characters (never before closing punctuation such as 。、」).
// Fonts: a file name is found through the search paths, then the system font folders; a
// family name without a file ("Arial") maps to an installed metric-compatible font; anything
// missing falls back to the default font (one log line, never a crash).
// Glyphs are rendered at the size they are shown (font size × world scale × pixels per unit),
// so text stays crisp at any window scale.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"

namespace engine {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

class Label : public Node {
public:
    static std::shared_ptr<Label> createWithTTF(const std::string& text, const std::string& fontFile,
                                                float fontSize, const Size& dimensions = Size(0, 0),
                                                TextHAlignment h = TextHAlignment::Left,
                                                TextVAlignment v = TextVAlignment::Top);
    Label();

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontFile(const std::string& fontFile);
    const std::string& getFontFile() const { return fontFile_; }
    // The font file actually used after fallback (full path).
    std::string getResolvedFontPath() const;
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }

    void setDimensions(float width, float height);
    Size getDimensions() const { return dimensions_; }
    void setHorizontalAlignment(TextHAlignment h);
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    void setVerticalAlignment(TextVAlignment v);
    TextVAlignment getVerticalAlignment() const { return vAlign_; }

    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return textColor_; }
    // Outline around the glyphs; width 0 turns it off.
    void enableOutline(const Color4B& color, int width);
    void disableOutline();
    // Distance between baselines in design units; 0 uses the font's own.
    void setLineHeight(float height);
    float getLineHeight() const { return lineHeight_; }

    // Lines after wrapping (for tests and layout). The content size is kept up to date by
    // every setter: the dimensions when fixed, else the measured text.
    size_t getLineCount() const;

    void draw(Renderer& renderer, const Transform& world, uint8_t opacity) override;

private:
    // Wraps and measures at the design size and updates the content size.
    void relayout();
    // Renders the lines into one texture at `scale` target pixels per node unit.
    void renderTexture(float scale);
    std::string text_;
    std::string fontFile_;
    float fontSize_ = 12;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    Color4B textColor_ = Color4B::WHITE;
    Color4B outlineColor_ = Color4B::BLACK;
    int outlineWidth_ = 0;
    float lineHeight_ = 0;
    struct Cache;
    std::shared_ptr<Cache> cache_;
};

}  // namespace engine
