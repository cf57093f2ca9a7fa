/*
 * Checks the labels made by Utility::createCustomLabel: the font named in the string table, and
 * the way the width argument decides about wrapping. The fixture gives each test a harness over a
 * temporary resource root and no loaded string table, so a test that writes no table sees the
 * fallback.
 */
#include "util/utility.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/testing/harness.h"
#include "engine/widgets/label.h"
#include "tests/support/scripted_host.h"
#include "util/localize.h"

namespace {

namespace fs = std::filesystem;

class UtilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name holds only the process id, so tests run in one process share this path. The
        // next test finds no table of the previous one because TearDown deletes the folder.
        root = fs::temp_directory_path() / ("enazo-utility-" + std::to_string(::getpid()));
        fs::create_directories(root);
        engine::Harness::Options options;
        options.resourceRoot = root.string();
        harness = std::make_unique<engine::Harness>(options);
        host = std::make_unique<ScriptedHost>();
        Localize::clearCache();
    }
    void TearDown() override {
        Localize::clearCache();
        host.reset();
        harness.reset();
        fs::remove_all(root);
    }

    fs::path root;
    std::unique_ptr<engine::Harness> harness;
    std::unique_ptr<ScriptedHost> host;
};

TEST_F(UtilityTest, CustomLabelUsesTheLocalizedFontAndWrapsAtTheWidth) {
    // This fixture adds no search path, so the table lies in the root itself. It must be there
    // before the label is made, as the label's font file is looked up under the key "font".
    std::ofstream(root / "Localizable.strings") << "\"font\" = \"game_font.ttf\";";
    const engine::Color4B red(255, 0, 0, 255);
    const auto label = Utility::createCustomLabel("some words to wrap", 30, 200, red);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getString(), "some words to wrap");
    EXPECT_EQ(label->getFontFile(), "game_font.ttf");
    EXPECT_EQ(label->getFontSize(), 30);
    EXPECT_EQ(label->getDimensions(), engine::Size(200, 0));  // height grows with the text
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::Left);
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::Top);
    EXPECT_EQ(label->getTextColor(), red);
}

TEST_F(UtilityTest, ZeroOrNegativeWidthMeansNoWrappingAndAMissingFontKeyStillMakesALabel) {
    // No string table at all: the font name is empty and the engine falls back to its own.
    for (float width : {0.0f, -50.0f}) {
        const auto label = Utility::createCustomLabel("one line", 20, width, engine::Color4B::WHITE);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->getFontFile(), "");
        // A width of -50 is not handed on to the label: it arrives as 0, the same as no width.
        EXPECT_EQ(label->getDimensions(), engine::Size(0, 0)) << width;
        EXPECT_EQ(label->getLineCount(), 1u) << width;
    }
}

}  // namespace
