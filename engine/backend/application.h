// application.h — boots the engine on a backend and runs the frame loop.
// Depends on director.h and sdl_renderer.h. Backends: the SDL2 window (60 fps, resizable,
// letterboxed, HiDPI-aware, drawn by the GPU or in software as sdl_renderer.h says; the mouse
// is touch 0, the wheel a pinch about the pointer) and headless (the same draw code into an
// off-screen 640 x 1136 surface, a manual clock, no display or audio).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/render/sdl_renderer.h"

namespace engine {

class Renderer;

struct AppConfig {
    bool headless = false;
    std::string windowTitle = "Enazo";
    int windowWidth = 450;   // initial window size in screen points (portrait)
    int windowHeight = 800;
    std::string resourceRoot;   // directory holding the app's resources (empty: the source tree's resources/)
    std::string writablePath;   // where the store and downloaded files live (created; empty: the default)
    // Frames to run before stopping (0: until Director::end, or the end of the script when
    // there is one) and the file a screenshot of the last frame goes to (empty: none).
    unsigned frames = 0;
    std::string screenshotPath;
    // An input script run against the frames (see input_script.h).
    std::string scriptPath;
    // How the window is drawn (see sdl_renderer.h).
    WindowDrawing drawing = WindowDrawing::automatic;
};

// Frames of the headless backend and of the harness advance by exactly this much.
constexpr double kManualFrameSeconds = 1.0 / 60.0;

// What Application::run returns besides 0 (the game ran and ended): boot or launch failed, or
// the program's arguments were refused (the programs' own code), or another game runs.
constexpr int kBootFailed = 1;
constexpr int kBadArguments = 2;
constexpr int kGameAlreadyRunning = 3;

class Application {
public:
    // Boots the engine (director reset, paths, store opened in the writable directory,
    // audio device when there is one, renderer), calls onLaunched once, then runs frames until
    // the window closes, Director::end(), or the headless frame count is reached.
    // Returns the process exit code: 0, or kBootFailed (the reason is logged). One game runs
    // per process at a time: a call while another runs (on any thread) returns
    // kGameAlreadyRunning at once, logged, having touched nothing.
    static int run(const AppConfig& config, const std::function<bool()>& onLaunched);

    // Hooks the desktop host uses to draw on top of the game (ad placeholders) every frame,
    // in design space, after the scene.
    using OverlayDrawer = std::function<void(Renderer&)>;
    static void setOverlayDrawer(OverlayDrawer drawer);
};

// Starts / stops the platform's text input (on-screen keyboard, IME) for the edit box.
void setTextInputActive(bool active);

// The default writable directory of the desktop build: $XDG_DATA_HOME/enazo, else
// ~/.local/share/enazo.
std::string defaultWritablePath();

}  // namespace engine
