// engine-gallery — shows every engine widget on one screen, in a window or headless.
// Usage: engine-gallery [--headless] [--frames N] [--screenshot FILE] [--script FILE]
#include <cstdio>
#include <filesystem>

#include "engine/backend/application.h"
#include "engine/backend/command_line.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/gallery/gallery_scene.h"

int main(int argc, char** argv) {
    engine::AppConfig config;
    config.windowTitle = "Enazo engine gallery";
    // The gallery keeps nothing: its store lives in a scratch directory, not the game's.
    config.writablePath = (std::filesystem::temp_directory_path() / "enazo-gallery").string();
    const engine::CommandLine flags = engine::parseCommonFlags(argc, argv, config);
    if (!flags.ok || !flags.rest.empty()) {
        std::fprintf(stderr, "%s\nusage: engine-gallery [flags]\n%s",
                     flags.ok ? ("unknown argument: " + flags.rest.front()).c_str() : flags.error.c_str(),
                     engine::commonFlagsUsage().c_str());
        return 2;
    }
    return engine::Application::run(config, [] {
        engine::Director::getInstance().runWithScene(gallery::createGalleryScene());
        return true;
    });
}
