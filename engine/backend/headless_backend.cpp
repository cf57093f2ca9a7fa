// The headless backend: the same draw code into an off-screen 640 x 1136 surface, a manual
// clock of kManualFrameSeconds per frame, input from a script, screenshots to PNG. It needs
// no display and no audio device: SDL's video subsystem is never started.
#include <chrono>
#include <memory>
#include <thread>

#include "engine/backend/application.h"
#include "engine/backend/boot.h"
#include "engine/backend/input_script.h"
#include "engine/core/director.h"
#include "engine/core/scheduler.h"
#include "engine/core/log.h"
#include "engine/events/event_dispatcher.h"
#include "engine/platform/http_client.h"
#include "engine/render/sdl_renderer.h"

namespace engine {

namespace {

// NOTE: from the second frame on, the manual clock stands still while a request is on the wire
// and nothing else waits for the engine thread: its answer is handled on the next frame however
// loaded the machine is, so a script's waits mean the same everywhere. Every request has its
// own wall-clock time-outs, so a stalled host still ends the wait. The first frame waits for
// nothing: the answers to requests made at launch are held back over it, so they always come
// with the second frame, never with the first.
void awaitTransfers(Director& d) {
    while (d.getHttpClient().inFlight() > 0 && d.getEngineQueue().pending() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

int runHeadless(const AppConfig& config, const std::function<bool()>& onLaunched) {
    ScriptPlayer player;
    const bool hasScript = !config.scriptPath.empty();
    if (!ScriptPlayer::load(config.scriptPath, player)) return 2;
    if (!bootEngine(config.resourceRoot, config.writablePath)) return 1;
    Director& d = Director::getInstance();
    auto renderer = SdlRenderer::createOffscreen(640, 1136);
    if (!renderer) {
        d.reset();
        return 1;
    }
    d.setRenderer(renderer.get());
    d.getHttpClient().holdResponses(true);

    int code = 0;
    if (onLaunched && !onLaunched()) {
        log("the program did not launch");
        code = 1;
    }
    auto touch = [&](const InputStep& s) {
        d.queueInput([phase = s.phase, id = s.id, p = s.location] {
            deliverTouch(Director::getInstance().getEventDispatcher(), phase, id, p);
        });
    };
    auto shot = [&](const std::string& path) {
        if (!saveFrame(*renderer, path)) code = 1;
    };
    for (unsigned frame = 0; code == 0 && !d.isEnding(); ++frame) {
        if (config.frames && frame >= config.frames) break;
        bool scripted = player.beforeFrame(touch, shot);
        if (!scripted && hasScript && !config.frames) break;
        if (frame == 1) d.getHttpClient().holdResponses(false);
        if (frame > 0) awaitTransfers(d);
        d.stepFrame(kManualFrameSeconds);
    }
    if (code == 0 && !config.screenshotPath.empty() && !saveFrame(*renderer, config.screenshotPath)) code = 1;

    d.reset();
    renderer.reset();
    return code;
}

}  // namespace engine
