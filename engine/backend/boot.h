// boot.h — the start-up and frame loops behind Application::run, and the start-up the test
// harness shares with them (engine-internal). Depends on application.h, director.h and
// sdl_renderer.h.
#pragma once

#include <functional>
#include <string>

namespace engine {

struct AppConfig;
class SdlRenderer;

// Resets the director and prepares its services for a run: the design size (640 x 1136,
// show-all), 1/60 s frames, the resource root, the writable directory (created), the store
// opened there as "settings.sqlite", and the overlay drawer. Returns false (reason logged)
// when the writable directory cannot be made.
bool bootEngine(const std::string& resourceRoot, const std::string& writablePath);
// Draws the current frame with renderer (without advancing time) and writes it as a PNG.
// Returns false (reason logged) on failure.
bool saveFrame(SdlRenderer& renderer, const std::string& path);

// The two backends' runs; both return the process exit code.
int runHeadless(const AppConfig& config, const std::function<bool()>& onLaunched);
int runWindow(const AppConfig& config, const std::function<bool()>& onLaunched);

}  // namespace engine
