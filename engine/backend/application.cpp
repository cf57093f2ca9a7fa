#include "engine/backend/application.h"

#include <SDL.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "engine/backend/boot.h"
#include "engine/core/director.h"
#include "engine/core/host_handover.h"
#include "engine/core/log.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/image.h"
#include "engine/platform/key_value_store.h"
#include "engine/render/sdl_renderer.h"
#include "engine/widgets/font_library.h"

namespace engine {

namespace {

Application::OverlayDrawer& overlayDrawer() {
    static Application::OverlayDrawer drawer;
    return drawer;
}

}  // namespace

int Application::run(const AppConfig& config, const std::function<bool()>& onLaunched) {
    // The director and every service are the process's own: a second game at once would tear
    // down the first one's scenes under it.
    static std::atomic<bool> running{false};
    if (running.exchange(true)) {
        log("a game is already running in this process; this one is refused (exit code %d)", kGameAlreadyRunning);
        return kGameAlreadyRunning;
    }
    struct Release {
        ~Release() { running = false; }
    } release;
    return config.headless ? runHeadless(config, onLaunched) : runWindow(config, onLaunched);
}

void Application::setOverlayDrawer(OverlayDrawer drawer) {
    overlayDrawer() = drawer;
    Director::getInstance().setOverlayDrawer(std::move(drawer));
}

bool bootEngine(const std::string& resourceRoot, const std::string& writablePath) {
#ifdef __GLIBC__
    // NOTE: glibc raises the size from which it maps an allocation of its own each time such a
    // mapping is freed; the pictures of later screens (megabytes each) then come from the heap,
    // whose freed room between longer-lived allocations stays resident, so a long session grew
    // with the screens it built. Fixed at glibc's first threshold, pictures stay mapped and go
    // back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    Director& d = Director::getInstance();
    d.reset();
    d.setDesignResolutionSize(640, 1136, ResolutionPolicy::ShowAll);
    d.setAnimationInterval(1.0 / 60.0);
    d.setOverlayDrawer(overlayDrawer());
    FileUtils& files = d.getFileUtils();
    const std::string resources = resourceRoot.empty() ? std::string(ENAZO_SOURCE_DIR) + "/resources" : resourceRoot;
    files.setResourceRoot(resources);
    std::error_code ec;
    if (!std::filesystem::is_directory(resources, ec)) {
        // The game still runs (the host may only want its calls), but shows no text or picture.
        log("the resources folder %s is not there: no text, picture or sound will be found", resources.c_str());
    }
    std::string writable = writablePath.empty() ? defaultWritablePath() : writablePath;
    files.setWritablePath(writable);
    if (files.getWritablePath().empty() || !std::filesystem::is_directory(files.getWritablePath(), ec)) {
        log("the writable directory %s cannot be made", writable.c_str());
        return false;
    }
    // A crash in the middle of an atomic replace leaves its temporary file; the old file is whole.
    removeLeftoverTemporaries(files.getWritablePath());
    // A store that cannot be opened keeps values in memory (it logs why); the run goes on.
    d.getKeyValueStore().open(files.getWritablePath() + "settings.sqlite");
    // The system's font folders are listed while the window and its renderer are made.
    FontLibrary::instance().indexSystemFontsInBackground();
    // From here on the host's threads may hand calls to this run; they run from its first frame.
    HostHandover::open(d.getEngineQueue());
    return true;
}

bool saveFrame(SdlRenderer& renderer, const std::string& path) {
    renderer.captureNextFrame();
    Director::getInstance().drawScene();
    auto image = renderer.lastFrame();
    if (!image) return false;
    // A path from the command line or a script may be relative to where the program started.
    std::error_code ec;
    const std::string fullPath = std::filesystem::absolute(path, ec).string();
    if (ec || !writePng(*image, fullPath)) {
        log("screenshot not written to %s", path.c_str());
        return false;
    }
    return true;
}

void setTextInputActive(bool active) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (active) SDL_StartTextInput();
    else SDL_StopTextInput();
}

std::string defaultWritablePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/enazo";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.local/share/enazo";
    return "enazo-data";
}

}  // namespace engine
