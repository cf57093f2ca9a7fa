// screenshot.h — a frame of the harness written under the build's screenshots/ folder, where
// people look at what the tests saw.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/testing/harness.h"

namespace test_support {

// Writes the harness's frame to screenshots/NAME; returns its full path.
inline std::string saveScreenshot(engine::Harness& harness, const std::string& name) {
    std::filesystem::create_directories("screenshots");
    const std::string path = std::filesystem::absolute("screenshots/" + name).string();
    EXPECT_TRUE(harness.screenshot(path)) << path;
    return path;
}

}  // namespace test_support
