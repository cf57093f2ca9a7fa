#include "engine/widgets/font_library.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/platform/file_utils.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

TTF_Font* ttf(void* font) { return static_cast<TTF_Font*>(font); }

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool isFontFile(const fs::path& p) {
    const std::string ext = lower(p.extension().string());
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// Families that screens name without a file, and the metric-compatible files that stand in.
const std::map<std::string, std::string>& familyFiles() {
    static const std::map<std::string, std::string> table = {
        {"arial", "LiberationSans-Regular.ttf"},
        {"helvetica", "LiberationSans-Regular.ttf"},
        {"times new roman", "LiberationSerif-Regular.ttf"},
        {"courier new", "LiberationMono-Regular.ttf"},
    };
    return table;
}

const char* const kDefaultFonts[] = {"ipagp.ttf", "ipag.ttf", "LiberationSans-Regular.ttf"};
const char* const kSystemFontDirs[] = {"/usr/share/fonts", "/usr/local/share/fonts"};
constexpr size_t kMaxOpenFaces = 48;

// The blocks of a font file read last, shared by the streams of every size of that font.
// FreeType reads a glyph as a handful of small reads at scattered offsets (its outline, its
// metrics, the tables that locate them), which would each cost a seek and a read of the file;
// the same tables serve every glyph and every size, so a few blocks catch most of them.
class FontFileBlocks {
public:
    static constexpr size_t kBlockSize = 4096;
    static constexpr size_t kBlocks = 16;

    // The blocks of the file at path (shared while any stream of it is open); null when it
    // cannot be opened.
    static std::shared_ptr<FontFileBlocks> of(const std::string& path) {
        static std::map<std::string, std::weak_ptr<FontFileBlocks>> open;
        if (auto shared = open[path].lock()) return shared;
        SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
        if (!file) return nullptr;
        const Sint64 size = SDL_RWsize(file);
        if (size < 0) {
            SDL_RWclose(file);
            return nullptr;
        }
        auto made = std::make_shared<FontFileBlocks>(file, size);
        open[path] = made;
        return made;
    }

    FontFileBlocks(SDL_RWops* file, Sint64 size) : file_(file), size_(size) {}
    ~FontFileBlocks() { SDL_RWclose(file_); }
    FontFileBlocks(const FontFileBlocks&) = delete;
    FontFileBlocks& operator=(const FontFileBlocks&) = delete;

    Sint64 size() const { return size_; }

    // Copies up to count bytes from offset into out; returns how many there were.
    size_t read(Sint64 offset, uint8_t* out, size_t count) {
        size_t done = 0;
        while (done < count && offset < size_) {
            const Block* b = block(offset / Sint64(kBlockSize));
            if (!b) break;
            const size_t at = size_t(offset % Sint64(kBlockSize));
            if (at >= b->length) break;
            const size_t n = std::min(count - done, b->length - at);
            std::copy_n(b->bytes.data() + at, n, out + done);
            done += n;
            offset += Sint64(n);
        }
        return done;
    }

private:
    struct Block {
        Sint64 index = -1;
        size_t length = 0;
        unsigned lastUse = 0;
        std::vector<uint8_t> bytes;
    };

    // The block of that index, read from the file into the least recently used slot on a miss.
    const Block* block(Sint64 index) {
        ++clock_;
        Block* slot = &blocks_[0];
        for (Block& b : blocks_) {
            if (b.index == index) {
                b.lastUse = clock_;
                return &b;
            }
            if (b.lastUse < slot->lastUse) slot = &b;
        }
        slot->bytes.resize(kBlockSize);
        slot->index = -1;
        if (SDL_RWseek(file_, index * Sint64(kBlockSize), RW_SEEK_SET) < 0) return nullptr;
        slot->length = SDL_RWread(file_, slot->bytes.data(), 1, kBlockSize);
        if (slot->length == 0) return nullptr;
        slot->index = index;
        slot->lastUse = clock_;
        return slot;
    }

    SDL_RWops* file_;
    Sint64 size_;
    unsigned clock_ = 0;
    std::array<Block, kBlocks> blocks_;
};

// A read-only stream of a font file through its shared blocks.
struct FontStream {
    std::shared_ptr<FontFileBlocks> blocks;
    Sint64 position = 0;
};

FontStream& streamOf(SDL_RWops* rw) { return *static_cast<FontStream*>(rw->hidden.unknown.data1); }

// A stream for TTF_OpenFontRW (which closes it with the font); null when the file cannot be read.
SDL_RWops* openFontStream(const std::string& path) {
    auto blocks = FontFileBlocks::of(path);
    if (!blocks) return nullptr;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = new FontStream{std::move(blocks), 0};
    rw->size = [](SDL_RWops* ctx) -> Sint64 { return streamOf(ctx).blocks->size(); };
    rw->seek = [](SDL_RWops* ctx, Sint64 offset, int whence) -> Sint64 {
        FontStream& s = streamOf(ctx);
        const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? s.position : s.blocks->size();
        if (offset < -base) return SDL_SetError("seek before the start of a font file");
        s.position = base + offset;
        return s.position;
    };
    rw->read = [](SDL_RWops* ctx, void* ptr, size_t size, size_t count) -> size_t {
        FontStream& s = streamOf(ctx);
        if (size == 0 || count == 0) return 0;
        const size_t wanted = size * count;
        const size_t got = s.blocks->read(s.position, static_cast<uint8_t*>(ptr), wanted);
        s.position += Sint64(got);
        return got / size;
    };
    rw->write = [](SDL_RWops*, const void*, size_t, size_t) -> size_t {
        SDL_SetError("a font file is read only");
        return 0;
    };
    rw->close = [](SDL_RWops* ctx) -> int {
        delete &streamOf(ctx);
        SDL_FreeRW(ctx);
        return 0;
    };
    return rw;
}

}  // namespace

FontFace::~FontFace() { TTF_CloseFont(ttf(font_)); }

int FontFace::textWidth(const std::string& utf8) const {
    if (utf8.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(ttf(font_), utf8.c_str(), &w, &h) != 0) return 0;
    return w;
}

int FontFace::height() const { return TTF_FontHeight(ttf(font_)); }

int FontFace::lineSkip() const { return TTF_FontLineSkip(ttf(font_)); }

Image FontFace::renderLine(const std::string& utf8, const Color4B& color) const {
    Image image;
    if (utf8.empty()) return image;
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(ttf(font_), utf8.c_str(), SDL_Color{color.r, color.g, color.b, 255});
    if (!rendered) return image;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.rgba.resize(size_t(image.width) * image.height * 4);
    const auto* src = static_cast<const uint8_t*>(rgba->pixels);
    for (int y = 0; y < image.height; ++y) {
        uint8_t* dst = &image.rgba[size_t(y) * image.width * 4];
        std::copy(src + size_t(y) * rgba->pitch, src + size_t(y) * rgba->pitch + size_t(image.width) * 4, dst);
        if (color.a != 255) {
            for (int x = 0; x < image.width; ++x) dst[x * 4 + 3] = uint8_t(dst[x * 4 + 3] * color.a / 255);
        }
    }
    SDL_FreeSurface(rgba);
    return image;
}

struct FontLibrary::Impl {
    bool ready = false;
    bool indexed = false;
    std::map<std::string, std::string> systemFonts;  // lower-case file name -> full path
    std::string anySystemFont;
    std::map<std::string, bool> usable;
    std::set<std::string> warned;
    std::string defaultPath;
    bool defaultSearched = false;

    using Key = std::tuple<std::string, int, int>;
    std::list<Key> recent;  // most recently used first
    std::map<Key, std::pair<std::shared_ptr<const FontFace>, std::list<Key>::iterator>> faces;

    std::future<std::vector<fs::path>> listing;  // the folders being listed on a thread

    // The font files of the system font folders, sorted. Touches nothing of the library's.
    static std::vector<fs::path> listSystemFonts() {
        std::vector<fs::path> found;
        for (const char* dir : kSystemFontDirs) {
            std::error_code ec;
            for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
                 !ec && it != end; it.increment(ec)) {
                if (it->is_regular_file(ec) && isFontFile(it->path())) found.push_back(it->path());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    void indexSystemFonts() {
        if (indexed) return;
        indexed = true;
        const std::vector<fs::path> found = listing.valid() ? listing.get() : listSystemFonts();
        for (const fs::path& p : found) {
            systemFonts.emplace(lower(p.filename().string()), p.string());
            if (anySystemFont.empty() && lower(p.extension().string()) == ".ttf") anySystemFont = p.string();
        }
    }

    std::string systemFont(const std::string& fileName) {
        indexSystemFonts();
        auto it = systemFonts.find(lower(fileName));
        return it == systemFonts.end() ? std::string() : it->second;
    }

    // NOTE: the font reads its file as it needs it, through a stream of its own over the
    // file's shared blocks: a Japanese font is several megabytes, of which a screen's labels
    // use a few glyphs.
    TTF_Font* openFont(const std::string& path, int pixelSize) {
        if (!ready || pixelSize < 1) return nullptr;
        SDL_RWops* rw = openFontStream(path);
        if (!rw) return nullptr;
        TTF_Font* font = TTF_OpenFontRW(rw, 1, pixelSize);
        if (font) TTF_SetFontHinting(font, TTF_HINTING_LIGHT_SUBPIXEL);
        return font;
    }

    bool isUsable(const std::string& path) {
        if (!isRegularFile(path)) return false;
        auto it = usable.find(path);
        if (it != usable.end()) return it->second;
        TTF_Font* font = openFont(path, 12);
        if (font) TTF_CloseFont(font);
        usable[path] = font != nullptr;
        return font != nullptr;
    }
};

FontLibrary& FontLibrary::instance() {
    static FontLibrary library;
    return library;
}

void FontLibrary::indexSystemFontsInBackground() {
    Impl& d = *impl_;
    if (d.indexed || d.listing.valid()) return;
    d.listing = std::async(std::launch::async, &Impl::listSystemFonts);
}

FontLibrary::FontLibrary() : impl_(std::make_unique<Impl>()) {
    impl_->ready = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (!impl_->ready) log("fonts unavailable: %s", TTF_GetError());
}

FontLibrary::~FontLibrary() {
    // Fonts close before the font backend goes away.
    impl_->faces.clear();
}

std::string FontLibrary::defaultFontPath() {
    Impl& d = *impl_;
    if (d.defaultSearched) return d.defaultPath;
    d.defaultSearched = true;
    for (const char* name : kDefaultFonts) {
        std::string path = d.systemFont(name);
        if (d.isUsable(path)) return d.defaultPath = path;
    }
    d.indexSystemFonts();
    for (const auto& entry : d.systemFonts) {
        if (lower(fs::path(entry.second).extension().string()) == ".ttf" && d.isUsable(entry.second)) {
            return d.defaultPath = entry.second;
        }
    }
    return d.defaultPath;
}

std::string FontLibrary::resolve(const std::string& name) {
    Impl& d = *impl_;
    if (!name.empty()) {
        std::vector<std::string> candidates;
        if (fs::path(name).is_absolute()) {
            candidates.push_back(name);
        } else {
            const FileUtils& files = Director::getInstance().getFileUtils();
            candidates.push_back(files.fullPathForFilename(name));
            candidates.push_back(files.fullPathForFilename("fonts/" + name));
        }
        for (const std::string& path : candidates) {
            if (d.isUsable(path)) return path;
        }
        // Only then the system's folders: the game's own fonts need no walk through them.
        if (std::string path = d.systemFont(fs::path(name).filename().string()); d.isUsable(path)) return path;
        if (fs::path(name).extension().empty()) {
            auto family = familyFiles().find(lower(name));
            if (family != familyFiles().end()) {
                if (std::string path = d.systemFont(family->second); d.isUsable(path)) return path;
            }
        }
    }
    std::string fallback = defaultFontPath();
    if (d.warned.insert(name).second) {
        log("font \"%s\" not found; using %s", name.c_str(), fallback.empty() ? "no font (text is not drawn)" : fallback.c_str());
    }
    return fallback;
}

std::shared_ptr<const FontFace> FontLibrary::face(const std::string& path, int pixelSize, int outline) {
    Impl& d = *impl_;
    const Impl::Key key{path, pixelSize, outline};
    auto it = d.faces.find(key);
    if (it != d.faces.end()) {
        d.recent.splice(d.recent.begin(), d.recent, it->second.second);
        return it->second.first;
    }
    TTF_Font* font = d.openFont(path, pixelSize);
    if (!font) return nullptr;
    if (outline > 0) TTF_SetFontOutline(font, outline);
    std::shared_ptr<const FontFace> made(new FontFace(font));
    d.recent.push_front(key);
    d.faces[key] = {made, d.recent.begin()};
    if (d.faces.size() > kMaxOpenFaces) {
        d.faces.erase(d.recent.back());
        d.recent.pop_back();
    }
    return made;
}

}  // namespace engine
