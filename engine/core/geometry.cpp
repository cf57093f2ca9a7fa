/*
 * Works out rectangle overlaps and unions, and maps points and rectangles through
 * scale-then-translate transforms and back.
 */
#include "engine/core/geometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

const Color3B Color3B::WHITE(255, 255, 255);
const Color3B Color3B::BLACK(0, 0, 0);
const Color4B Color4B::WHITE(255, 255, 255, 255);
const Color4B Color4B::BLACK(0, 0, 0, 255);

float Vec2::length() const { return std::sqrt(x * x + y * y); }

Rect Rect::intersection(const Rect& r) const {
    float minX = std::max(getMinX(), r.getMinX());
    float minY = std::max(getMinY(), r.getMinY());
    float maxX = std::min(getMaxX(), r.getMaxX());
    float maxY = std::min(getMaxY(), r.getMaxY());
    // Rectangles that only share an edge end here too, so a pair that intersectsRect accepts can
    // still give a zero-size overlap.
    if (maxX <= minX || maxY <= minY) return Rect(minX, minY, 0, 0);
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Rect Rect::unionWith(const Rect& r) const {
    float minX = std::min(getMinX(), r.getMinX());
    float minY = std::min(getMinY(), r.getMinY());
    float maxX = std::max(getMaxX(), r.getMaxX());
    float maxY = std::max(getMaxY(), r.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Rect Transform::apply(const Rect& r) const {
    // A negative scale flips the corners; the result is kept with a positive size.
    Vec2 a = apply(r.origin);
    Vec2 b = apply(Vec2(r.getMaxX(), r.getMaxY()));
    float minX = std::min(a.x, b.x), minY = std::min(a.y, b.y);
    return Rect(minX, minY, std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

Transform Transform::inverse() const {
    Transform t;
    t.sx = sx != 0 ? 1 / sx : 0;
    t.sy = sy != 0 ? 1 / sy : 0;
    // Solving q = p * s + t for p gives q / s - t / s. With sx 2 and tx 10 the inverse holds 0.5
    // and -5, so 10 maps to 30 and 30 maps back to 10.
    t.tx = sx != 0 ? -tx / sx : tx;
    t.ty = sy != 0 ? -ty / sy : ty;
    return t;
}

}  // namespace engine
