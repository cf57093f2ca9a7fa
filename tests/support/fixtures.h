// fixtures.h — the bytes of a file under tests/fixtures/, for tests that serve or write them.
#pragma once

#include <string>

#include "engine/platform/file_utils.h"

namespace test_support {

// The whole file tests/fixtures/<relativePath>; empty when it cannot be read.
inline std::string fixtureBytes(const std::string& relativePath) {
    std::string bytes;
    engine::readFileBytes(std::string(ENAZO_SOURCE_DIR) + "/tests/fixtures/" + relativePath, bytes);
    return bytes;
}

// The pictures whose chunks run past their end, which once froze the decoder.
inline const char* const kFreezingPngs[] = {"images/png-chunk-past-end.png",
                                            "images/png-chunk-past-end-2x2.png"};

}  // namespace test_support
