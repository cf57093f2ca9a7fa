/*
 * Draws pictures in code into RGBA pixel buffers. Each public function starts from a transparent
 * image and lays shapes over it from back to front, so the order of the calls decides what covers
 * what. Shapes are given either as a signed distance or as a polygon; both are turned into a
 * coverage per pixel, which paint() blends in. Sizes are mostly fractions of the image, so a
 * picture scales with the dimensions asked for.
 */
#include "engine/gallery/gallery_images.h"

#include <algorithm>
#include <cmath>

namespace gallery {

using engine::Color4B;
using engine::Image;

namespace {

Image blank(int w, int h) {
    Image image;
    image.width = w;
    image.height = h;
    // Zero alpha makes each pixel transparent. Widening w first keeps the product from overflowing
    // an int.
    image.rgba.assign(size_t(w) * h * 4, 0);
    return image;
}

// Straight-alpha "over" of a colour covering a fraction of pixel (x, y).
void paint(Image& image, int x, int y, const Color4B& c, float coverage) {
    // The pixel must lie inside the image, as there is no bounds check here. An opaque 200 at
    // coverage 0.5 over an opaque 100 gives 150; over a transparent pixel the colour stays 200 and
    // the alpha becomes 128.
    const float sa = c.a / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
    // Also protects the division below: past this point oa is at least sa, so it is above zero.
    if (sa <= 0) return;
    uint8_t* d = &image.rgba[(size_t(y) * image.width + x) * 4];
    const float da = d[3] / 255.0f;
    const float oa = sa + da * (1 - sa);
    const uint8_t src[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k) d[k] = uint8_t((src[k] * sa + d[k] * da * (1 - sa)) / oa + 0.5f);
    d[3] = uint8_t(oa * 255 + 0.5f);
}

struct Box {
    float x0, y0, x1, y1;
};

// The two extra pixels leave room for the soft edge, which reaches half a pixel beyond the shape.
Box around(float cx, float cy, float rx, float ry) { return {cx - rx - 2, cy - ry - 2, cx + rx + 2, cy + ry + 2}; }

// Paints a shape given by its signed distance (negative inside) within a box, one pixel of
// soft edge.
template <class Distance>
void paintShape(Image& image, const Color4B& c, const Box& box, const Distance& distance) {
    // Clamping to the image is what keeps paint() within the buffer. The distance is taken at the
    // pixel centre: -0.5 or less gives full coverage, 0 gives half, and 0.5 or more gives none.
    const int x0 = std::max(0, int(box.x0)), x1 = std::min(image.width, int(std::ceil(box.x1)));
    const int y0 = std::max(0, int(box.y0)), y1 = std::min(image.height, int(std::ceil(box.y1)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) paint(image, x, y, c, 0.5f - distance(x + 0.5f, y + 0.5f));
}

float circle(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// hw and hh are half the width and height. The first term measures outside the corner and straight
// edges, the second inside. With hw 10, hh 5 and r 2 the centre gives -3 - 2 = -5, the distance to
// the nearest edge.
float roundRect(float x, float y, float cx, float cy, float hw, float hh, float r) {
    const float qx = std::fabs(x - cx) - hw + r, qy = std::fabs(y - cy) - hh + r;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// t is clamped, so callers may run past the end of a gradient and stay on the second colour.
Color4B mix(const Color4B& a, const Color4B& b, float t) {
    auto m = [t](uint8_t p, uint8_t q) { return uint8_t(p + (q - p) * std::clamp(t, 0.0f, 1.0f) + 0.5f); };
    return Color4B(m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a));
}

Color4B shade(const Color4B& c, float f) {
    auto s = [f](uint8_t v) { return uint8_t(std::clamp(std::lround(v * f), 0L, 255L)); };
    return Color4B(s(c.r), s(c.g), s(c.b), c.a);
}

bool insidePolygon(float x, float y, const float (*pts)[2], int n) {
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        // Counts the edges crossed on the way to larger x; an odd count means inside. An edge is
        // used just when its ends lie on different sides of y, which rules out a division by zero
        // for level edges and counts a shared corner once.
        if ((pts[i][1] > y) != (pts[j][1] > y) &&
            x < (pts[j][0] - pts[i][0]) * (y - pts[i][1]) / (pts[j][1] - pts[i][1]) + pts[i][0]) {
            in = !in;
        }
    }
    return in;
}

// Paints a polygon with 4 x 4 samples per pixel for smooth edges.
void paintPolygon(Image& image, const Color4B& c, const float (*pts)[2], int n) {
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int i = 0; i < n; ++i) {
        minX = std::min(minX, pts[i][0]);
        maxX = std::max(maxX, pts[i][0]);
        minY = std::min(minY, pts[i][1]);
        maxY = std::max(maxY, pts[i][1]);
    }
    for (int y = std::max(0, int(minY)); y < std::min(image.height, int(maxY) + 1); ++y)
        for (int x = std::max(0, int(minX)); x < std::min(image.width, int(maxX) + 1); ++x) {
            // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel in each direction, so
            // 8 hits of 16 give half coverage.
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += insidePolygon(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4, pts, n);
            paint(image, x, y, c, hits / 16.0f);
        }
}

}  // namespace

Image discImage(int d, const Color4B& color) {
    Image image = blank(d, d);
    // The radius stops one pixel short so that the soft edge fits in the image. For d = 64 the
    // dark disc has radius 31 and the coloured one 28, which leaves a rim of three pixels.
    const float c = d / 2.0f, r = c - 1;
    const Box all{0, 0, float(d), float(d)};
    paintShape(image, shade(color, 0.7f), all, [&](float x, float y) { return circle(x, y, c, c, r); });
    paintShape(image, color, all, [&](float x, float y) { return circle(x, y, c, c, r - 3); });
    paintShape(image, Color4B(255, 255, 255, 110), all,
               [&](float x, float y) { return circle(x, y, d * 0.38f, d * 0.36f, r * 0.35f); });
    return image;
}

Image starImage(int size, const Color4B& color) {
    Image image = blank(size, size);
    float pts[10][2];
    const float c = size / 2.0f, outer = size / 2.0f - 1, inner = outer * 0.45f;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, alternating between outer and inner radius and starting at
        // the top. A star reaches less far down than up, hence the small shift: at size 100 the
        // tip lies at y = 5 and the lowest points near 93.6.
        const float a = float(M_PI) * (i / 5.0f) - float(M_PI) / 2;
        const float r = i % 2 ? inner : outer;
        pts[i][0] = c + r * std::cos(a);
        pts[i][1] = c + r * std::sin(a) + size * 0.04f;
    }
    paintPolygon(image, shade(color, 0.75f), pts, 10);
    for (auto& p : pts) {
        // Shrinks the same points about the star's centre for the face, leaving the darker star
        // visible as a rim. The face sits one percent of the size higher, so the rim is thicker
        // below.
        p[0] = c + (p[0] - c) * 0.82f;
        p[1] = c + size * 0.03f + (p[1] - c - size * 0.04f) * 0.82f;
    }
    paintPolygon(image, color, pts, 10);
    return image;
}

Image panelImage(int w, int h, int radius, const Color4B& top, const Color4B& bottom) {
    Image image = blank(w, h);
    const float cx = w / 2.0f, cy = h / 2.0f;
    paintShape(image, shade(bottom, 0.7f), Box{0, 0, float(w), float(h)},
               [&](float x, float y) { return roundRect(x, y, cx, cy, cx - 1, cy - 1, float(radius)); });
    // Painted by hand because the colour changes with each row. The inner shape is two pixels
    // smaller on each side and so is its radius, which keeps both corner arcs around the same
    // centre.
    for (int y = 0; y < h; ++y) {
        const Color4B c = mix(top, bottom, float(y) / h);
        for (int x = 0; x < w; ++x) {
            paint(image, x, y, c, 0.5f - roundRect(x + 0.5f, y + 0.5f, cx, cy, cx - 3, cy - 3, radius - 2.0f));
        }
    }
    return image;
}

Image landscapeImage(int w, int h) {
    Image image = blank(w, h);
    const float W = float(w), H = float(h);
    const Color4B skyTop(90, 150, 225, 255), skyLow(205, 230, 250, 255);
    for (int y = 0; y < h; ++y) {
        // The gradient ends at 60 percent of the height; for h = 100, rows from 60 on are plain
        // skyLow.
        const Color4B c = mix(skyTop, skyLow, y / (H * 0.6f));
        // Overwrites without blending, and relies on r, g, b and a being four bytes in a row.
        for (int x = 0; x < w; ++x) std::copy(&c.r, &c.r + 4, &image.rgba[(size_t(y) * w + x) * 4]);
    }
    const float sunX = W * 0.78f, sunY = H * 0.17f;
    // Both radii come from the width, so the sun stays round whatever the proportions of the
    // image.
    paintShape(image, Color4B(255, 240, 170, 90), around(sunX, sunY, W * 0.12f, W * 0.12f),
               [&](float x, float y) { return circle(x, y, sunX, sunY, W * 0.12f); });
    paintShape(image, Color4B(255, 214, 90, 255), around(sunX, sunY, W * 0.075f, W * 0.075f),
               [&](float x, float y) { return circle(x, y, sunX, sunY, W * 0.075f); });
    // Clouds: clusters of discs.
    const float clouds[][3] = {{0.2f, 0.14f, 1.0f}, {0.5f, 0.26f, 0.8f}};
    for (const auto& cl : clouds) {
        const float cx = W * cl[0], cy = H * cl[1], s = W * 0.05f * cl[2];
        // The smallest of the distances describes the union of the parts. Painting them as one
        // shape keeps the slightly transparent white from building up where the discs overlap.
        paintShape(image, Color4B(255, 255, 255, 235), around(cx, cy + s * 0.3f, s * 2.2f, s * 1.2f), [&](float x, float y) {
            return std::min({circle(x, y, cx, cy, s), circle(x, y, cx + s, cy + s * 0.3f, s * 0.8f),
                             circle(x, y, cx - s, cy + s * 0.35f, s * 0.75f),
                             roundRect(x, y, cx, cy + s * 0.55f, s * 1.7f, s * 0.4f, s * 0.4f)});
        });
    }
    // Hills: everything below a wave.
    auto hill = [&](const Color4B& c, float base, float amp, float freq, float phase) {
        // Works column by column. With top = 10.3, row 9 gets nothing, row 10 gets 0.7 and row 11
        // is full, which gives the crest a soft edge.
        for (int x = 0; x < w; ++x) {
            const float top = base + amp * std::sin((x + 0.5f) / W * freq + phase);
            for (int y = std::max(0, int(top) - 1); y < h; ++y) paint(image, x, y, c, y + 0.5f - top + 0.5f);
        }
    };
    // The far hill goes first so that the nearer, lower one covers its foot.
    hill(Color4B(120, 175, 120, 255), H * 0.55f, H * 0.05f, 5.0f, 0.6f);
    hill(Color4B(80, 150, 75, 255), H * 0.7f, H * 0.04f, 3.5f, 2.0f);
    // A house on the near hill.
    const float hx = W * 0.3f, hy = H * 0.7f;
    paintShape(image, Color4B(235, 220, 190, 255), around(hx, hy, W * 0.08f, H * 0.05f),
               [&](float x, float y) { return roundRect(x, y, hx, hy, W * 0.08f, H * 0.05f, 2); });
    // The roof's base lies slightly below the top of the wall, so no sky shows between them.
    const float roof[3][2] = {{hx - W * 0.1f, hy - H * 0.045f}, {hx + W * 0.1f, hy - H * 0.045f}, {hx, hy - H * 0.12f}};
    paintPolygon(image, Color4B(190, 70, 60, 255), roof, 3);
    // The door's lower edge, 0.02 + 0.03 of the height below hy, meets the bottom of the wall at
    // 0.05.
    paintShape(image, Color4B(120, 80, 50, 255), around(hx, hy + H * 0.02f, W * 0.02f, H * 0.03f),
               [&](float x, float y) { return roundRect(x, y, hx, hy + H * 0.02f, W * 0.02f, H * 0.03f, 1); });
    const float wx = hx + W * 0.05f, wy = hy - H * 0.005f;
    paintShape(image, Color4B(140, 200, 240, 255), around(wx, wy, W * 0.018f, H * 0.016f),
               [&](float x, float y) { return roundRect(x, y, wx, wy, W * 0.018f, H * 0.016f, 1); });
    // Trees.
    const float trees[][2] = {{0.62f, 0.66f}, {0.72f, 0.69f}, {0.86f, 0.64f}, {0.1f, 0.72f}};
    for (const auto& t : trees) {
        const float tx = W * t[0], ty = H * t[1];
        paintShape(image, Color4B(110, 75, 45, 255), around(tx, ty + H * 0.04f, W * 0.01f, H * 0.04f),
                   [&](float x, float y) { return roundRect(x, y, tx, ty + H * 0.04f, W * 0.01f, H * 0.04f, 1); });
        // Drawn after the trunk so that the crown hides its upper end.
        paintShape(image, Color4B(45, 115, 55, 255), around(tx, ty - H * 0.01f, W * 0.045f, W * 0.045f),
                   [&](float x, float y) { return circle(x, y, tx, ty - H * 0.01f, W * 0.045f); });
        paintShape(image, Color4B(70, 145, 70, 255), around(tx - W * 0.012f, ty - H * 0.02f, W * 0.025f, W * 0.025f),
                   [&](float x, float y) { return circle(x, y, tx - W * 0.012f, ty - H * 0.02f, W * 0.025f); });
    }
    // Meadow flowers: details that only show when zoomed in.
    for (int i = 0; i < 40; ++i) {
        // The fractional parts scatter the flowers without a random generator, so each call gives
        // the same picture. For i = 10, 1.655 becomes 0.655 of the width. The vertical range of
        // 0.8 to 0.97 keeps them on the near hill, whose crest stays above 0.74 of the height.
        const float fx = W * std::fmod(0.037f + i * 0.1618f, 1.0f);
        const float fy = H * (0.8f + 0.17f * std::fmod(i * 0.381966f, 1.0f));
        const Color4B petal = i % 3 == 0   ? Color4B(250, 90, 110, 255)
                              : i % 3 == 1 ? Color4B(255, 235, 90, 255)
                                           : Color4B(250, 250, 250, 255);
        paintShape(image, petal, around(fx, fy, W * 0.008f, W * 0.008f),
                   [&](float x, float y) { return circle(x, y, fx, fy, W * 0.008f); });
    }
    return image;
}

}  // namespace gallery
