// The window backend: an SDL2 window (resizable, HiDPI-aware), letterboxed, drawn by the GPU at
// its pixel size with vsync, or in software (see sdl_renderer.h). The mouse is touch 0; the
// wheel is a two-finger pinch about the pointer (touches 1 and 2); text input goes to the edit
// box being edited; Escape and the mouse's back button are a back press. Fingers on a touch
// screen are touches of their own. The window opens at the size it had when it last closed, kept
// in "window_size" in the writable directory.
// In the browser (Emscripten) the window is the page's canvas, which follows the tab's size, and
// the browser runs the frames at its animation frames.
#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/backend/application.h"
#include "engine/backend/boot.h"
#include "engine/backend/input_script.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/scheduler.h"
#include "engine/events/event_dispatcher.h"
#include "engine/platform/audio_engine.h"
#include "engine/platform/file_utils.h"
#include "engine/render/sdl_renderer.h"
#include "engine/widgets/edit_box.h"

namespace engine {

namespace {

// The window's last size, in screen points: "WIDTH HEIGHT".
const char* const kWindowSizeFile = "window_size";
constexpr int kMinWindowSide = 160;
constexpr int kMaxWindowSide = 16384;
// Less of a frame than this left is not slept out: a wake-up can come that much late.
constexpr double kShortestSleepSeconds = 0.002;

// Wheel events closer together than this form one pinch gesture.
constexpr Uint32 kWheelGestureIdleMs = 150;
// Half the distance between the two synthetic fingers when a wheel pinch begins. Kept small so
// that both fingers land on the view under the pointer, even near its edge.
constexpr float kWheelHalfSpread = 8;
// Spread factor per wheel notch.
constexpr float kWheelStep = 1.1f;

void queueTouch(TouchPhase phase, int id, const Vec2& p) {
    Director::getInstance().queueInput(
        [=] { deliverTouch(Director::getInstance().getEventDispatcher(), phase, id, p); });
}

void withEditBox(std::function<void(EditBox&)> fn) {
    Director::getInstance().queueInput([fn = std::move(fn)] {
        if (EditBox* box = EditBox::getEditing()) fn(*box);
    });
}

class WindowInput {
public:
    WindowInput(SDL_Window* window, SdlRenderer& renderer) : window_(window), renderer_(renderer) {}

    // Handles one SDL event.
    void handle(const SDL_Event& e);
    // Ends a wheel pinch that has been idle long enough.
    void tick(Uint32 now);

private:
    Vec2 toDesign(int x, int y) const;
    void wheel(float notches, Uint32 now);
    void key(const SDL_KeyboardEvent& k);
    void finger(const SDL_TouchFingerEvent& f);

    SDL_Window* window_;
    SdlRenderer& renderer_;
    bool mouseDown_ = false;
    Vec2 mouseAt_;
    bool pinching_ = false;
    Vec2 pinchCentre_;
    float pinchSpread_ = kWheelHalfSpread;
    Uint32 lastWheel_ = 0;
    bool composing_ = false;
    // The touch id each finger down has, lowest free first (so one finger is touch 0).
    std::map<SDL_FingerID, int> fingers_;
};

Vec2 WindowInput::toDesign(int x, int y) const {
    // Events come in window points; the renderer draws in pixels (more of them on HiDPI).
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    float kx = float(renderer_.pixelWidth()) / float(std::max(ww, 1));
    float ky = float(renderer_.pixelHeight()) / float(std::max(wh, 1));
    return renderer_.pixelToDesign(Vec2(float(x) * kx, float(y) * ky));
}

void WindowInput::handle(const SDL_Event& e) {
    Director& d = Director::getInstance();
    switch (e.type) {
        case SDL_QUIT:
            d.end();
            break;
        case SDL_WINDOWEVENT:
            // Resized, uncovered or shown again: what the window holds has to be drawn anew.
            d.setNeedsRedraw();
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) d.stopAnimation();
            if (e.window.event == SDL_WINDOWEVENT_RESTORED) d.startAnimation();
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mouseDown_) {
                mouseDown_ = false;
                queueTouch(TouchPhase::Cancelled, 0, mouseAt_);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            finger(e.tfinger);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // A finger's copy as a mouse press: the finger itself is the touch.
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            // The mouse's back button is the phone's back key.
            if (e.button.button == SDL_BUTTON_X1) d.runOnEngineThread(deliverBack);
            if (e.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = true;
            mouseAt_ = toDesign(e.button.x, e.button.y);
            queueTouch(TouchPhase::Began, 0, mouseAt_);
            break;
        case SDL_MOUSEMOTION:
            if (!mouseDown_ || e.motion.which == SDL_TOUCH_MOUSEID) break;
            mouseAt_ = toDesign(e.motion.x, e.motion.y);
            queueTouch(TouchPhase::Moved, 0, mouseAt_);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || !mouseDown_ || e.button.which == SDL_TOUCH_MOUSEID) break;
            mouseDown_ = false;
            mouseAt_ = toDesign(e.button.x, e.button.y);
            queueTouch(TouchPhase::Ended, 0, mouseAt_);
            break;
        case SDL_MOUSEWHEEL: {
            float notches = e.wheel.preciseY;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches != 0) wheel(notches, e.wheel.timestamp);
            break;
        }
        case SDL_TEXTINPUT:
            composing_ = false;
            withEditBox([text = std::string(e.text.text)](EditBox& box) { box.insertText(text); });
            break;
        case SDL_TEXTEDITING:
            composing_ = e.edit.text[0] != '\0';
            withEditBox([text = std::string(e.edit.text)](EditBox& box) { box.setComposition(text); });
            break;
        case SDL_KEYDOWN:
            key(e.key);
            break;
        default:
            break;
    }
}

void WindowInput::key(const SDL_KeyboardEvent& k) {
    // While the IME composes, its own keys edit the composition, not the text.
    if (composing_) return;
    SDL_Keycode code = k.keysym.sym;
    if ((code == SDLK_ESCAPE || code == SDLK_AC_BACK) && !k.repeat) {
        // Like a phone's back key: the screen or its top popup goes back one level.
        Director::getInstance().runOnEngineThread(deliverBack);
    } else if (code == SDLK_BACKSPACE) {
        withEditBox([](EditBox& box) { box.deleteBackward(); });
    } else if (code == SDLK_RETURN || code == SDLK_KP_ENTER) {
        withEditBox([](EditBox& box) { box.returnPressed(); });
    } else if (code == SDLK_v && (k.keysym.mod & (KMOD_CTRL | KMOD_GUI))) {
        char* clip = SDL_GetClipboardText();
        std::string text = clip ? clip : "";
        SDL_free(clip);
        if (!text.empty()) withEditBox([text](EditBox& box) { box.insertText(text); });
    }
    // Keys typed into an edit box are text, not commands.
    std::string name = SDL_GetKeyName(code);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (name.empty() || k.repeat) return;
    Director::getInstance().queueInput([name] {
        if (!EditBox::getEditing()) Director::getInstance().getEventDispatcher().keyPressed(name);
    });
}

void WindowInput::finger(const SDL_TouchFingerEvent& f) {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    // SDL gives a finger's place as a fraction of the window.
    const Vec2 at = toDesign(int(std::lround(f.x * float(ww))), int(std::lround(f.y * float(wh))));
    auto known = fingers_.find(f.fingerId);
    if (f.type == SDL_FINGERDOWN) {
        if (known != fingers_.end()) return;
        int id = 0;
        while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& entry) { return entry.second == id; })) {
            ++id;
        }
        fingers_.emplace(f.fingerId, id);
        queueTouch(TouchPhase::Began, id, at);
        return;
    }
    if (known == fingers_.end()) return;
    const int id = known->second;
    if (f.type == SDL_FINGERMOTION) {
        queueTouch(TouchPhase::Moved, id, at);
        return;
    }
    fingers_.erase(known);
    queueTouch(TouchPhase::Ended, id, at);
}

void WindowInput::wheel(float notches, Uint32 now) {
    if (!pinching_) {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        pinchCentre_ = toDesign(x, y);
        pinchSpread_ = kWheelHalfSpread;
        pinching_ = true;
        queueTouch(TouchPhase::Began, 1, pinchCentre_ - Vec2(pinchSpread_, 0));
        queueTouch(TouchPhase::Began, 2, pinchCentre_ + Vec2(pinchSpread_, 0));
    }
    pinchSpread_ = std::clamp(pinchSpread_ * std::pow(kWheelStep, notches), 1.0f, 4000.0f);
    queueTouch(TouchPhase::Moved, 1, pinchCentre_ - Vec2(pinchSpread_, 0));
    queueTouch(TouchPhase::Moved, 2, pinchCentre_ + Vec2(pinchSpread_, 0));
    lastWheel_ = now;
}

void WindowInput::tick(Uint32 now) {
    if (!pinching_ || now - lastWheel_ < kWheelGestureIdleMs) return;
    pinching_ = false;
    // NOTE: the gesture ends as cancelled, not ended: a notch moves each synthetic finger only
    // a few units, and a listener that judges taps by travel would take it for a tap.
    queueTouch(TouchPhase::Cancelled, 1, pinchCentre_ - Vec2(pinchSpread_, 0));
    queueTouch(TouchPhase::Cancelled, 2, pinchCentre_ + Vec2(pinchSpread_, 0));
}

// The window's size as kept in the writable directory; 0 x 0 when none was kept or the file
// holds anything else.
struct KeptSize {
    int width = 0;
    int height = 0;
};

// The size the window had when it last closed, fitted to the display; the configured size
// when none was kept or the file holds anything else. Returns what the file holds.
KeptSize restoreWindowSize(AppConfig& config) {
    const FileUtils& files = Director::getInstance().getFileUtils();
    const std::string text = files.getStringFromFile(files.getWritablePath() + kWindowSizeFile);
    int width = 0, height = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d %d %c", &width, &height, &rest) != 2 || width < kMinWindowSide ||
        height < kMinWindowSide || width > kMaxWindowSide || height > kMaxWindowSide) {
        return KeptSize();
    }
    const KeptSize kept{width, height};
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        width = std::min(width, std::max(usable.w, kMinWindowSide));
        height = std::min(height, std::max(usable.h, kMinWindowSide));
    }
    config.windowWidth = width;
    config.windowHeight = height;
    return kept;
}

// Keeps the window's size for the next launch (not a maximised, full-screen or minimised one).
// NOTE: a size already kept is not written again: the atomic replace syncs the disk, which can
// take longer than the whole start-up.
void keepWindowSize(SDL_Window* window, const KeptSize& kept) {
    if (SDL_GetWindowFlags(window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED)) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (width == kept.width && height == kept.height) return;
    const FileUtils& files = Director::getInstance().getFileUtils();
    if (!files.writeStringToFile(std::to_string(width) + " " + std::to_string(height) + "\n",
                                 files.getWritablePath() + kWindowSizeFile)) {
        log("the window size could not be kept in %s", (files.getWritablePath() + kWindowSizeFile).c_str());
    }
}

// The sound device of the last window, closing on its own thread (SDL lets the output drain for
// two buffers first): the next window waits for it before its own opens; a process that ends
// after its window need not (the desktop host's main does not).
AudioEngine::DeviceClosing& lastDeviceClosing() {
    static AudioEngine::DeviceClosing closing;
    return closing;
}

// The frames of one window: each step handles the window's events and the script's steps due,
// then advances the director by the time since the last frame.
class WindowFrames {
public:
    WindowFrames(const AppConfig& config, SDL_Window* window, SdlRenderer& renderer, ScriptPlayer& player,
                 bool hasScript)
        : config_(config), renderer_(renderer), player_(player), hasScript_(hasScript), input_(window, renderer) {}

    // Runs one frame. Returns false, running none, once the run is over: the window closed,
    // Director::end, the frame count or the end of the script was reached, or a screenshot failed.
    bool step() {
        Director& d = Director::getInstance();
        if (code_ != 0 || d.isEnding() || (config_.frames && frame_ >= config_.frames)) return false;
        ++frame_;
        for (SDL_Event e; SDL_PollEvent(&e);) input_.handle(e);
        input_.tick(SDL_GetTicks());
        auto touch = [](const InputStep& s) { queueTouch(s.phase, s.id, s.location); };
        auto shot = [this](const std::string& path) {
            if (!saveFrame(renderer_, path)) code_ = 1;
        };
        if (hasScript_ && !player_.beforeFrame(touch, shot) && !config_.frames) return false;
        const Uint64 now = SDL_GetPerformanceCounter();
        // A long stall (a dragged window, a debugger) is not replayed as one huge step.
        const double dt = std::min(double(now - last_) / double(frequency_), 0.25);
        last_ = now;
        if (d.isAnimating()) d.stepFrame(dt);
        started_ = now;
        return true;
    }

    // Vsync paces the loop when presenting waits for it; renderers that only claim to (SDL's
    // software one) or a stopped loop would spin, so this sleeps out what is left of the frame.
    // Work posted to the engine thread meanwhile (an HTTP answer, a host's callback) runs as it
    // arrives: left for the next frame, each hop of a chain like answer -> consent check ->
    // next screen would wait half a frame on average. What it changes is drawn next frame.
    void sleepOutFrame() const {
        Director& d = Director::getInstance();
        const double spent = double(SDL_GetPerformanceCounter() - started_) / double(frequency_);
        const double wait = d.getAnimationInterval() - spent;
        if (wait <= kShortestSleepSeconds) return;
        // Whole milliseconds, as SDL_Delay slept: waking a little early never makes a frame late.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(wait * 1000));
        EngineQueue& queue = d.getEngineQueue();
        // A stopped director runs nothing, posted work included, until it starts again.
        while (d.isAnimating()) {
            if (!queue.waitForWork(deadline)) return;
            queue.drain();
            if (d.isEnding()) return;
        }
        std::this_thread::sleep_until(deadline);
    }

    // 0, or 1 when a screenshot failed.
    int code() const { return code_; }

private:
    const AppConfig& config_;
    SdlRenderer& renderer_;
    ScriptPlayer& player_;
    const bool hasScript_;
    WindowInput input_;
    int code_ = 0;
    unsigned frame_ = 0;
    const Uint64 frequency_ = SDL_GetPerformanceFrequency();
    Uint64 last_ = SDL_GetPerformanceCounter();
    Uint64 started_ = last_;
};

#ifdef __EMSCRIPTEN__
// What the browser's frames run on. It is never freed: the run lasts as long as the page.
struct BrowserRun {
    AppConfig config;
    ScriptPlayer player;
    std::unique_ptr<SdlRenderer> renderer;
    std::unique_ptr<WindowFrames> frames;
};

void stepBrowserFrame(void* run) {
    if (!static_cast<BrowserRun*>(run)->frames->step()) emscripten_cancel_main_loop();
}
#endif

// Launches the program, makes the window's renderer (into `made`) and runs frames until the
// window closes, Director::end, the frame count or the end of the script. Returns the exit code.
// NOTE: in the browser it does not return: the browser runs each frame when it paints.
int runWindowLoop(const AppConfig& config, const std::function<bool()>& onLaunched, SDL_Window* window,
                  std::unique_ptr<SdlRenderer>& made, ScriptPlayer& player, bool hasScript) {
    Director& d = Director::getInstance();
    d.setSkipsUnchangedFrames(true);
    // The sound system starts beside the graphics driver instead of before it.
    d.getAudioEngine().openDeviceInBackground();
    // NOTE: the program launches before the renderer is made (nothing draws before the first
    // frame): the requests and picture decoding its first scene starts run on their threads
    // while the graphics driver loads and sets up, which takes longer than the rest of the start.
    if (onLaunched && !onLaunched()) {
        log("the program did not launch");
        return 1;
    }
    made = SdlRenderer::createForWindow(window, config.drawing);
    if (!made) return 1;
    d.setRenderer(made.get());
#ifdef __EMSCRIPTEN__
    auto* run = new BrowserRun{config, std::move(player), std::move(made), nullptr};
    run->frames = std::make_unique<WindowFrames>(run->config, window, *run->renderer, run->player, hasScript);
    emscripten_set_main_loop_arg(stepBrowserFrame, run, 0, 1);
#endif
    WindowFrames frames(config, window, *made, player, hasScript);
    while (frames.step()) frames.sleepOutFrame();
    int code = frames.code();
    if (code == 0 && !config.screenshotPath.empty() && !saveFrame(*made, config.screenshotPath)) code = 1;
    return code;
}

}  // namespace

int runWindow(const AppConfig& config, const std::function<bool()>& onLaunched) {
    ScriptPlayer player;
    const bool hasScript = !config.scriptPath.empty();
    if (!ScriptPlayer::load(config.scriptPath, player)) return 2;
    lastDeviceClosing().wait();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log("no display to open a window on (%s); run with --headless to draw off-screen", SDL_GetError());
        return 1;
    }
    // Booted before the window opens, so the kept size is read from the writable directory.
    if (!bootEngine(config.resourceRoot, config.writablePath)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 1;
    }
    AppConfig sized = config;
    const KeptSize kept = restoreWindowSize(sized);
    SDL_Window* window = SDL_CreateWindow(config.windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          sized.windowWidth, sized.windowHeight,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        log("no window (%s); run with --headless to draw off-screen", SDL_GetError());
        Director::getInstance().reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return 1;
    }
    // SDL starts with text input on; only an edit box being edited turns it on.
    SDL_StopTextInput();
    std::unique_ptr<SdlRenderer> renderer;
    const int code = runWindowLoop(config, onLaunched, window, renderer, player, hasScript);
    if (renderer) keepWindowSize(window, kept);
    // The player sees the window go and hears the sound stop at once; the device drains and
    // closes while the rest is taken down, and after.
    SDL_HideWindow(window);
    lastDeviceClosing() = Director::getInstance().getAudioEngine().closeDeviceAside();
    Director::getInstance().reset();
    renderer.reset();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return code;
}

}  // namespace engine
