/*
 * Runs the Five set-up against a temporary resource folder and checks what reached the kit: the
 * app id from the localized strings, the one rectangle format, and loading switched on after
 * initialisation.
 */
#include "host/five_rectangle_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "engine/testing/harness.h"
#include "host/five_ad.h"
#include "tests/support/scripted_host.h"
#include "util/localize.h"

namespace {

namespace fs = std::filesystem;

TEST(FiveRectangleManagerTest, TheKitGetsTheLocalizedAppIdAndTheRectangleFormatThenLoads) {
    const fs::path root = fs::temp_directory_path() / ("enazo-five-" + std::to_string(::getpid()));
    fs::create_directories(root);
    std::ofstream(root / "Localizable.strings") << "\"five_app_id_android\" = \"31415926\";";
    engine::Harness::Options options;
    options.resourceRoot = root.string();
    {
        // The harness lives in its own block so that it is gone before the folder it reads from is
        // deleted.
        engine::Harness harness(options);
        ScriptedHost host;
        // Strings cached by an earlier test would hide the file written above.
        Localize::clearCache();
        FiveAd::reset();
        // The kit takes no loading switch before it is initialised, so a set-up in the wrong
        // order would leave loading off below.
        FiveAd::enableLoading(true);
        EXPECT_FALSE(FiveAd::isLoadingEnabled());

        FiveRectangleManager::setupFiveAd();
        EXPECT_EQ(FiveAd::initializeCount(), 1);
        EXPECT_EQ(FiveAd::lastConfig().appId, "31415926");
        EXPECT_EQ(FiveAd::lastConfig().formats, std::set<int>{7});
        EXPECT_TRUE(FiveAd::isLoadingEnabled());
        Localize::clearCache();
        FiveAd::reset();
    }
    fs::remove_all(root);
}

}  // namespace
