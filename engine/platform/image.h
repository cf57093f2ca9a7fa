// image.h — decoded RGBA pictures: decode PNG / JPEG bytes, write PNG keeping alpha.
// Depends on libpng and libjpeg in the .cpp only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom, straight alpha

    bool empty() const { return width <= 0 || height <= 0; }
};

// Decodes PNG or JPEG bytes. Returns nullopt for anything else (other picture formats too) and
// for a picture whose header claims more than 16384 pixels a side or 4096 x 4096 in all, or a
// PNG whose chunks run past the end of the bytes or stop before IEND.
std::optional<Image> decodeImage(const std::string& bytes);
// Decodes PNG bytes of a width x height picture straight into `pixels`, rows `pitch` bytes apart,
// as decodeImage would, or with each pixel's bytes in the order blue, green, red, alpha when
// blueFirst (as a window's 32-bit surface holds them). Returns false (the pixels then partly
// written) for anything else, a JPEG or a PNG of another size among them.
bool decodePngInto(const std::string& bytes, int width, int height, uint8_t* pixels, size_t pitch, bool blueFirst);
// Decodes an image file (a full path). Returns nullopt when missing or not a picture.
std::optional<Image> loadImageFile(const std::string& fullPath);
// Encodes as PNG bytes, alpha kept. Returns the empty string on failure.
std::string encodePng(const Image& image);
// Writes a PNG by atomic replace. Returns false on failure (the old file, if any, is kept).
bool writePng(const Image& image, const std::string& fullPath);

}  // namespace engine
