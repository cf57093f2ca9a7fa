// How sharp the text of a screenshot is: the variance of the Laplacian of its luminance over
// named regions (a soft, stretched glyph edge spreads its change over several pixels and gives
// a much smaller variance than a crisp one). Regions are given in design units (640 wide,
// y down) and scaled to the screenshot's width, so screenshots of any window size compare.
// Usage: bench_text_sharpness SHOT.png NAME:X0,Y0,X1,Y1 [...]
// Prints one line per region: its name and the variance.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/image.h"

namespace {

constexpr double kDesignWidth = 640;

double laplacianVariance(const engine::Image& image, int x0, int y0, int x1, int y1) {
    const auto luminance = [&image](int x, int y) {
        const uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    double sum = 0, squares = 0;
    size_t count = 0;
    for (int y = std::max(1, y0); y < std::min(image.height - 1, y1); ++y) {
        for (int x = std::max(1, x0); x < std::min(image.width - 1, x1); ++x) {
            const double l = luminance(x - 1, y) + luminance(x + 1, y) + luminance(x, y - 1) + luminance(x, y + 1) -
                             4 * luminance(x, y);
            sum += l;
            squares += l * l;
            ++count;
        }
    }
    if (count == 0) return 0;
    const double mean = sum / double(count);
    return squares / double(count) - mean * mean;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SHOT.png NAME:X0,Y0,X1,Y1 [...]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const auto image = engine::decodeImage(bytes.str());
    if (!image || image->empty()) {
        std::fprintf(stderr, "%s: not a picture\n", argv[1]);
        return 1;
    }
    const double scale = double(image->width) / kDesignWidth;
    for (int i = 2; i < argc; ++i) {
        char name[64] = {0};
        double x0, y0, x1, y1;
        if (std::sscanf(argv[i], "%63[^:]:%lf,%lf,%lf,%lf", name, &x0, &y0, &x1, &y1) != 5) {
            std::fprintf(stderr, "not a region: %s\n", argv[i]);
            return 2;
        }
        std::printf("%s %.1f\n", name,
                    laplacianVariance(*image, int(x0 * scale), int(y0 * scale), int(x1 * scale), int(y1 * scale)));
    }
    return 0;
}
