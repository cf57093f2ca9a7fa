// util_color.h — a colour from a hexadecimal RGB number such as 0x111111. Depends on the
// engine's colour type (engine/core/geometry.h).
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"

class UtilColor {
public:
    // Red from bits 16–23 of rgb, green from 8–15, blue from 0–7; alpha as given. Higher bits
    // are ignored.
    static engine::Color4B getColorForHex(int32_t rgb, uint8_t alpha);
};
