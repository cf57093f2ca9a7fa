#include "util/util_color.h"

engine::Color4B UtilColor::getColorForHex(int32_t rgb, uint8_t alpha) {
    // Shift the unsigned pattern: a negative rgb must not drag its sign bit into red.
    const uint32_t bits = static_cast<uint32_t>(rgb);
    return engine::Color4B(static_cast<uint8_t>((bits >> 16) & 0xff), static_cast<uint8_t>((bits >> 8) & 0xff),
                           static_cast<uint8_t>(bits & 0xff), alpha);
}
