// The pictures the game ships and the content server hands out, as the asset generator wrote
// them: no pixel, however faint, of the colour-key family (strong red and blue, little green).
// Such pixels are what a colour key or a filter's ringing leaves behind, and the renderer's
// linear filter blends even an all but transparent one into the visible edge next to it. And
// no full-screen background draws a footer banner strip of its own.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/image.h"

namespace {

namespace fs = std::filesystem;

bool colourKeyLike(const uint8_t* p) {
    return p[3] > 0 && p[0] >= 180 && p[2] >= 180 && p[1] <= 90;
}

// "x,y" of the first few such pixels of a picture.
std::vector<std::string> colourKeyPixels(const engine::Image& image) {
    std::vector<std::string> found;
    for (int y = 0; y < image.height && found.size() < 3; ++y) {
        for (int x = 0; x < image.width && found.size() < 3; ++x) {
            if (colourKeyLike(&image.rgba[size_t(y * image.width + x) * 4])) {
                found.push_back(std::to_string(x) + "," + std::to_string(y));
            }
        }
    }
    return found;
}

TEST(ShippedPictures, HoldNoColourKeyPixels) {
    int checked = 0;
    for (const char* folder : {"resources", "content"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(ENAZO_SOURCE_DIR) / folder)) {
            if (entry.path().extension() != ".png") continue;
            const auto image = engine::loadImageFile(entry.path().string());
            ASSERT_TRUE(image.has_value()) << entry.path();
            const std::vector<std::string> pixels = colourKeyPixels(*image);
            EXPECT_TRUE(pixels.empty()) << entry.path() << " at " << pixels.front();
            ++checked;
        }
    }
    EXPECT_GT(checked, 0) << "no pictures found";
}

// The footer banner (the phone's, or the desktop host's stand-in) is drawn over the bottom
// 100 units of every screen; a background that paints a strip of its own there shows a
// second, different stand-in on that screen alone. The strip must look like the background
// just above it: their average colours stay close.
TEST(ShippedPictures, NoScreenBackgroundPaintsAFooterStripOfItsOwn) {
    const auto average = [](const engine::Image& image, int fromRow, int toRow) {
        double sum[3] = {0, 0, 0};
        for (int y = fromRow; y < toRow; ++y) {
            for (int x = 0; x < image.width; ++x) {
                for (int c = 0; c < 3; ++c) sum[c] += image.rgba[size_t(y * image.width + x) * 4 + size_t(c)];
            }
        }
        const double count = double(toRow - fromRow) * image.width;
        return std::vector<double>{sum[0] / count, sum[1] / count, sum[2] / count};
    };
    for (const char* folder : {"image", "image_en"}) {
        for (const char* name : {"top/bg.png", "play/bg.png", "stage/bg.png"}) {
            SCOPED_TRACE(std::string(folder) + "/" + name);
            const auto image = engine::loadImageFile(std::string(ENAZO_SOURCE_DIR) + "/resources/" + folder + "/" + name);
            ASSERT_TRUE(image.has_value());
            const int h = image->height;
            const std::vector<double> strip = average(*image, h - 100, h);
            const std::vector<double> above = average(*image, h - 130, h - 100);
            double difference = 0;
            for (int c = 0; c < 3; ++c) difference += std::fabs(strip[size_t(c)] - above[size_t(c)]);
            EXPECT_LT(difference, 12);
        }
    }
}

}  // namespace
