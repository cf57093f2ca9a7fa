// texture.h — a decoded picture that the renderer can draw, and the cache that shares them.
// Depends on platform/image.h. Game code never sees backend handles.
//
// The cache decodes the PNG files shipped with the game on a few threads of its own: a texture
// knows its size from the file's header at once, and its pixels are waited for when it is first
// drawn (files of the writable directory decode at once). A screen that
// creates all its sprites in one frame so no longer decodes them one after the other in that
// frame, and behind a fade they are ready before the screen shows.
//
// Where the renderer keeps its copies as plain pixels (SDL's software renderer), a picture is
// decoded straight into the renderer's copy, so that it is never held twice. Pictures asked for
// while decoding is held (TextureCache::setDecodingHeld) wait, undecoded, for the director to
// start them: at once in its next frame, or, while a screen fades in over one it replaces,
// once the outgoing screen is gone.
#pragma once

#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/platform/image.h"

namespace engine {

class Renderer;

// A texture of a picture file lets its pixels go once a renderer holds its own copy of them,
// and reads the file again if another renderer asks.
class Texture {
public:
    // A texture of the image's pixels, kept for as long as the texture lives.
    explicit Texture(Image image);
    // A texture of a picture file's pixels (a full path), decoded already.
    Texture(Image image, std::string source);
    // A texture of a PNG file's bytes, not decoded yet: width x height is what its header says.
    // The bytes decode on the cache's threads from startDecoding on, or at the texture's first
    // use, and the pixels are waited for at their first use. When they do not come (the picture
    // is broken past its header) it draws nothing and logs one line naming `source`.
    Texture(int width, int height, std::string png, std::string source);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // Size in design units (one pixel is one unit).
    Size getContentSize() const { return Size(float(width_), float(height_)); }
    // True while the pixels wait to be decoded or are being decoded elsewhere; false once they
    // can be taken without waiting (or were there from the start).
    bool isDecoding() const;
    // True while the bytes wait for startDecoding.
    bool isWaitingToDecode() const { return !png_.empty(); }
    // True when every pixel is known to be opaque (a PNG file without alpha or transparency):
    // drawn at full opacity, it needs no blending.
    bool isOpaque() const { return opaque_; }
    // The pixels (waiting for them if they are still being decoded); empty when they never came,
    // and without rgba once a file's texture has let them go.
    const Image& getImage() const;

    // Backend object for this texture (an SDL_Texture of the SDL_Renderer `renderer`), created
    // on first use and made again when another renderer asks; nullptr when it cannot be made.
    // NOTE: for the renderer only.
    void* backendHandle(void* renderer) const;
    void releaseBackendHandle() const;
    // Drops every texture's handle made by `renderer`. A renderer calls it before it is
    // destroyed, since destroying it frees those handles behind the textures' backs.
    static void releaseHandlesOf(void* renderer);
    // Starts decoding the bytes waiting (nothing otherwise), straight into a backend object
    // made now when `renderer` (an SDL_Renderer, or nullptr) keeps its textures as plain pixels.
    // NOTE: for the renderer and the cache only.
    void startDecoding(void* renderer) const;

private:
    // Takes the decoded pixels once they are there.
    void settle() const;

    mutable Image image_;
    int width_ = 0, height_ = 0;
    bool opaque_ = false;
    mutable std::string png_;  // the bytes waiting for startDecoding
    mutable std::future<std::optional<Image>> pixels_;
    std::string source_;  // the file, for a texture of a file
    mutable bool pixelsLetGo_ = false;
    // The pixels are being decoded into handle_, which is locked for it until they are settled.
    mutable bool decodingIntoHandle_ = false;
    mutable void* handle_ = nullptr;
    mutable void* handleOwner_ = nullptr;
};

class TextureCache {
public:
    // The texture of an image file (resolved through the file utilities' search paths), loaded
    // once; a PNG decodes on the cache's threads (see the top of this file). Returns nullptr
    // (and logs one line) when the file is missing or not an image.
    std::shared_ptr<Texture> addImage(const std::string& path);
    // Registers an already decoded image under any key (replacing an earlier one).
    std::shared_ptr<Texture> addImage(const Image& image, const std::string& key);
    // The texture under key, or nullptr.
    std::shared_ptr<Texture> getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    void removeAll();
    size_t size() const { return textures_.size(); }
    // Lets go of the textures nothing but the cache holds any more and nobody asked for since
    // `frame` (the director's frame count), keeping the most recently asked for of them while
    // they fit in keepBytes (width x height x 4 each): the director calls it once a scene is
    // left, so the pictures of screens left behind are not kept for the whole run, while the
    // small ones (buttons, icons) of the last screens stay ready for the way back. Big ones
    // are decoded again, on the cache's threads, behind the fade that brings their screen back.
    // Returns how many it let go of.
    size_t releaseUnused(unsigned frame, size_t keepBytes);
    // While held, pictures asked for wait, undecoded, until startDecoding is called (or they
    // are first used). The director holds it from its first frame on and starts them once a
    // frame, but not through the first half of a fade that replaces a screen, so that the
    // incoming screen's pictures are not decoded while the outgoing screen's are still held.
    void setDecodingHeld(bool held) { decodingHeld_ = held; }
    // Starts decoding every picture waiting, through `renderer` (which may take them straight
    // into its copies; nullptr: into pixels of their own).
    void startDecoding(Renderer* renderer);
    // Has the renderer make its copy of textures whose pixels came from the decode threads,
    // those asked for before this frame, until about budgetSeconds have gone; the rest wait for
    // the next call. The director calls it every frame, so a screen built behind a fade has its
    // pictures ready for the renderer before it shows instead of copying them all in its first
    // frame, and the frame that built the screen is not made longer.
    void prepareDecoded(Renderer& renderer, double budgetSeconds);

private:
    struct Decoding {
        std::weak_ptr<Texture> texture;
        unsigned frame;  // the director's frame count when it was asked for
    };
    struct Entry {
        std::shared_ptr<Texture> texture;
        mutable unsigned asked;  // the director's frame count when it was last asked for
    };
    // The texture under exactly that key (marked as asked for now), or nullptr.
    std::shared_ptr<Texture> lookUp(const std::string& key) const;
    std::shared_ptr<Texture> remember(const std::string& key, std::shared_ptr<Texture> texture);

    std::map<std::string, Entry> textures_;
    // Textures handed out before their pixels were decoded, not yet given to a renderer.
    std::vector<Decoding> decoding_;
    bool decodingHeld_ = false;
};

}  // namespace engine
