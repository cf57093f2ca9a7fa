#include "engine/platform/image.h"

#include <climits>
#include <csetjmp>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstring>
#include <utility>

#include <jpeglib.h>
#include <png.h>

#include "engine/core/log.h"
#include "engine/platform/file_utils.h"

namespace engine {

namespace {

// NOTE: the decoder allocates the whole picture before it can fail, so a tiny file claiming a
// huge size would exhaust memory. Sizes are read from the header and checked first. A long strip
// may be up to 16384 pixels, but no picture more than 4096 x 4096 in all (64 MiB decoded).
constexpr uint32_t kMaxSide = 16384;
constexpr uint64_t kMaxPixels = uint64_t{4096} * 4096;

enum class Format { Png, Jpeg };

uint32_t bigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// The picture's format and size from its header; false when it is not a PNG or a JPEG.
bool sniff(const std::string& bytes, Format& format, uint32_t& width, uint32_t& height) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 24 && std::memcmp(p, kPng, 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0) {
        format = Format::Png;
        width = bigEndian(p + 16, 4);
        height = bigEndian(p + 20, 4);
        return true;
    }
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
    // Walk the JPEG segments up to the frame header, which holds the size.
    size_t pos = 2;
    while (pos + 4 <= n) {
        if (p[pos] != 0xFF) return false;
        const unsigned char marker = p[pos + 1];
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;  // end or scan before any frame
        const size_t length = bigEndian(p + pos + 2, 2);
        if (length < 2) return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                           marker != 0xCC;
        if (frame) {
            if (pos + 9 > n || length < 7) return false;
            format = Format::Jpeg;
            height = bigEndian(p + pos + 5, 2);
            width = bigEndian(p + pos + 7, 2);
            return true;
        }
        pos += 2 + length;
    }
    return false;
}

// NOTE: every chunk must lie inside the bytes, up to and including IEND, before the decoder
// sees them, so that a picture cut short is refused before anything is allocated for it.
bool pngChunksComplete(const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
    size_t pos = 8;  // past the signature
    while (pos + 12 <= n) {
        const uint32_t length = bigEndian(p + pos, 4);
        if (length > kMaxChunkLength || length > n - pos - 12) return false;
        if (std::memcmp(p + pos + 4, "IEND", 4) == 0) return true;
        pos += 12 + size_t{length};
    }
    return false;
}

// libpng and libjpeg report a fatal error by jumping back to the decoding function: between
// its setjmp and its end only C calls are made and no C++ object is made or destroyed.
void pngError(png_structp png, png_const_charp message) {
    log("PNG: %s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

struct PngSource {
    const unsigned char* bytes;
    size_t size;
    size_t pos;
};

void readPngBytes(png_structp png, png_bytep out, size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->pos) png_error(png, "read past the end of the picture");
    std::memcpy(out, source->bytes + source->pos, count);
    source->pos += count;
}

// A palette picture's colours: transparency entries give the alpha of the first ones, the rest
// are opaque, and an index past the palette is transparent black.
void paletteColours(png_structp png, png_infop info, unsigned char colours[256][4]) {
    std::memset(colours, 0, 256 * 4);
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &palette, &count);
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_get_tRNS(png, info, &alpha, &alphaCount, nullptr);
    for (int i = 0; i < count && i < 256; ++i) {
        colours[i][0] = palette[i].red;
        colours[i][1] = palette[i].green;
        colours[i][2] = palette[i].blue;
        colours[i][3] = i < alphaCount ? alpha[i] : 255;
    }
}

// Every kind of PNG comes out as 8-bit RGBA with straight alpha: palettes and grey expanded,
// transparency entries made alpha, 16-bit samples cut to their high byte. Into image.rgba, or,
// with `into`, into those rows (`pitch` bytes apart) of a picture that must be image.width x
// image.height, its bytes in the order blue, green, red, alpha when blueFirst.
bool decodePng(const std::string& bytes, Image& image, unsigned char* into = nullptr, size_t pitch = 0,
               bool blueFirst = false) {
    PngSource source{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    std::vector<png_bytep> rows;
    unsigned char colours[256][4];
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, readPngBytes);
    png_read_info(png, info);
    const png_byte colorType = png_get_color_type(png, info);
    const bool indexed = colorType == PNG_COLOR_TYPE_PALETTE;
    png_set_strip_16(png);
    png_set_packing(png);
    if (indexed) {
        paletteColours(png, info, colours);
        if (blueFirst) {
            for (auto& colour : colours) std::swap(colour[0], colour[2]);
        }
    } else {
        if (blueFirst) png_set_bgr(png);
        if (colorType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
        const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
        if (transparency) png_set_tRNS_to_alpha(png);
        if (!(colorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
        if (!transparency && !(colorType & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const size_t rowBytes = size_t{width} * 4;
    // A palette picture's indices, one byte each, are read into the last quarter of each row
    // and expanded forwards in place: pixel x is written over bytes the indices after x do not use.
    const size_t indexOffset = indexed ? size_t{width} * 3 : 0;
    if (png_get_rowbytes(png, info) != rowBytes - indexOffset) png_error(png, "not decoded to RGBA");
    if (into && (png_uint_32(image.width) != width || png_uint_32(image.height) != height || pitch < rowBytes)) {
        png_error(png, "not the size of the pixels it was to be decoded into");
    }
    if (!into) {
        image.width = static_cast<int>(width);
        image.height = static_cast<int>(height);
        image.rgba.resize(rowBytes * height);
    }
    unsigned char* const first = into ? into : image.rgba.data();
    const size_t stride = into ? pitch : rowBytes;
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = first + stride * y + indexOffset;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    if (indexed) {
        for (png_uint_32 y = 0; y < height; ++y) {
            unsigned char* row = first + stride * y;
            for (size_t x = 0; x < width; ++x) std::memcpy(row + x * 4, colours[row[indexOffset + x]], 4);
        }
    }
    return true;
}

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegError(j_common_ptr jpeg) {
    char message[JMSG_LENGTH_MAX];
    jpeg->err->format_message(jpeg, message);
    log("JPEG: %s", message);
    std::longjmp(reinterpret_cast<JpegErrors*>(jpeg->err)->jump, 1);
}

void jpegQuiet(j_common_ptr) {}

// A JPEG comes out as 8-bit RGBA, opaque. Four-channel (CMYK) JPEGs are refused.
bool decodeJpeg(const std::string& bytes, Image& image) {
    jpeg_decompress_struct jpeg{};
    JpegErrors errors;
    jpeg.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegError;
    errors.manager.output_message = jpegQuiet;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&jpeg);
        return false;
    }
    jpeg_create_decompress(&jpeg);
    jpeg_mem_src(&jpeg, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&jpeg, TRUE);
    if (jpeg.num_components == 4) {
        log("refusing a four-channel JPEG");
        jpeg_destroy_decompress(&jpeg);
        return false;
    }
    jpeg.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&jpeg);
    const size_t rowBytes = size_t{jpeg.output_width} * 4;
    image.width = static_cast<int>(jpeg.output_width);
    image.height = static_cast<int>(jpeg.output_height);
    image.rgba.resize(rowBytes * jpeg.output_height);
    while (jpeg.output_scanline < jpeg.output_height) {
        JSAMPROW row = image.rgba.data() + rowBytes * jpeg.output_scanline;
        jpeg_read_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_decompress(&jpeg);
    jpeg_destroy_decompress(&jpeg);
    return true;
}

void appendPngBytes(png_structp png, png_bytep data, size_t count) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), count);
}

void flushPngBytes(png_structp) {}

bool encodePngInto(const Image& image, std::string& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<png_bytep>(image.rgba.data() + rowBytes * y);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendPngBytes, flushPngBytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The checks every picture passes before anything is allocated for it.
bool acceptable(const std::string& bytes, Format& format) {
    uint32_t width = 0, height = 0;
    if (bytes.size() > INT_MAX || !sniff(bytes, format, width, height)) return false;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
        uint64_t{width} * height > kMaxPixels) {
        log("refusing a %ux%u picture", width, height);
        return false;
    }
    if (format == Format::Png && !pngChunksComplete(bytes)) {
        log("refusing a PNG whose chunks run past its end or that has no IEND");
        return false;
    }
    return true;
}

}  // namespace

std::optional<Image> decodeImage(const std::string& bytes) {
    Format format;
    if (!acceptable(bytes, format)) return std::nullopt;
    Image image;
    const bool decoded = format == Format::Png ? decodePng(bytes, image) : decodeJpeg(bytes, image);
    if (!decoded || image.empty()) return std::nullopt;
    return image;
}

bool decodePngInto(const std::string& bytes, int width, int height, uint8_t* pixels, size_t pitch, bool blueFirst) {
    Format format;
    if (!pixels || !acceptable(bytes, format) || format != Format::Png) return false;
    Image image;
    image.width = width;
    image.height = height;
    return decodePng(bytes, image, pixels, pitch, blueFirst);
}

std::optional<Image> loadImageFile(const std::string& fullPath) {
    std::string bytes;
    if (!readFileBytes(fullPath, bytes)) return std::nullopt;
    return decodeImage(bytes);
}

std::string encodePng(const Image& image) {
    if (image.empty() || image.width > static_cast<int>(kMaxSide) ||
        image.height > static_cast<int>(kMaxSide) ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
        return "";
    }
    std::string out;
    if (!encodePngInto(image, out)) return "";
    return out;
}
bool writePng(const Image& image, const std::string& fullPath) {
    const std::string png = encodePng(image);
    return !png.empty() && replaceFileAtomically(fullPath, png);
}

}  // namespace engine
