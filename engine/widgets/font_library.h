// font_library.h — finds font files and keeps opened fonts for the labels (engine-internal).
// Depends on file_utils.h through the director; SDL2_ttf in the .cpp only.
//
// A font name is looked up as a file through the search paths (also under "fonts/"), then in
// the system font folders (/usr/share/fonts and /usr/local/share/fonts, recursively). A
// family name without a file extension ("Arial") maps to an installed metric-compatible font
// (Liberation). Anything else falls back to the default font: IPA Gothic (Japanese and
// Latin), else Liberation Sans, else any TrueType file found; one log line per missing name.
#pragma once

#include <memory>
#include <string>

#include "engine/core/geometry.h"
#include "engine/platform/image.h"

namespace engine {

// One opened font at one pixel size and outline width. Measures in pixels.
class FontFace {
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // Advance width of one line of UTF-8 text.
    int textWidth(const std::string& utf8) const;
    // Height of a rendered line, and the font's own distance between baselines.
    int height() const;
    int lineSkip() const;
    // One line rendered in a colour (straight alpha); an empty image for empty text or on
    // failure. With an outline the image is larger by twice the outline on each axis.
    Image renderLine(const std::string& utf8, const Color4B& color) const;

private:
    friend class FontLibrary;
    explicit FontFace(void* font) : font_(font) {}
    void* font_;
};

class FontLibrary {
public:
    // The process-wide library (initialises the font backend on first use).
    static FontLibrary& instance();

    // Starts listing the system font folders on a thread of its own (a desktop may hold
    // thousands of files), so that the first label needing a system font does not wait for the
    // walk; a lookup before it ends waits for it. Does nothing once listed or listing.
    void indexSystemFontsInBackground();

    // Full path of the font a label asks for (see the header comment); the empty string
    // when no font exists on the machine at all.
    std::string resolve(const std::string& name);
    // The default font's full path, or the empty string.
    std::string defaultFontPath();
    // The font at a pixel size (>= 1) with an outline (0: none), opened once and kept (the
    // least recently used are dropped beyond a limit). nullptr when the file cannot be opened.
    std::shared_ptr<const FontFace> face(const std::string& path, int pixelSize, int outline);

private:
    FontLibrary();
    ~FontLibrary();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
