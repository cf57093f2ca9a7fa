/*
 * Boots the engine around the shared Director and drives it from code, one fixed-length frame at a
 * time. Gestures and back presses become a ScriptCommand, which play expands into input steps and
 * frames; keys and raw touches go straight to the event dispatcher. The running scene, the
 * dispatcher and the file utilities belong to the Director, so two live harnesses would share
 * them, and destroying either resets both.
 */
#include "engine/testing/harness.h"

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "engine/backend/application.h"
#include "engine/backend/boot.h"
#include "engine/backend/input_script.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/events/event_dispatcher.h"
#include "engine/platform/file_utils.h"
#include "engine/render/sdl_renderer.h"

namespace engine {

namespace {

std::string makeTemporaryDirectory() {
    // mkdtemp overwrites the six X characters in this buffer, so the string must be writable and
    // holds the real directory name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "enazo-harness-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    return pattern;
}

}  // namespace

struct Harness::Impl {
    Options options;
    std::string writable;
    bool temporary = false;
    // Owned here, while the Director receives only a raw pointer, so it must outlive the
    // Director's use of it.
    std::unique_ptr<SdlRenderer> renderer;

    // Runs the steps of one scripted gesture: touches at once, frames stepped.
    void play(const ScriptCommand& command) {
        Director& d = Director::getInstance();
        // The order of the expanded steps is the gesture's timing: a touch or back step advances
        // no time itself, and a Frames step lets the scene react before the next input.
        for (const auto& s : expandCommand(command)) {
            if (s.kind == InputStep::Kind::Touch) deliverTouch(d.getEventDispatcher(), s.phase, s.id, s.location);
            else if (s.kind == InputStep::Kind::Back) deliverBack();
            else if (s.kind == InputStep::Kind::Frames)
                for (unsigned i = 0; i < s.frames; ++i) d.stepFrame(kManualFrameSeconds);
        }
    }
};

Harness::Harness() : Harness(Options()) {}

Harness::Harness(const Options& options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    impl_->temporary = options.writablePath.empty();
    impl_->writable = impl_->temporary ? makeTemporaryDirectory() : options.writablePath;
    if (!bootEngine(options.resourceRoot, impl_->writable))
        throw std::runtime_error("the harness could not boot the engine in " + impl_->writable);
    impl_->renderer = SdlRenderer::createOffscreen(640, 1136);
    if (!impl_->renderer) throw std::runtime_error("the harness has no off-screen renderer");
    Director::getInstance().setRenderer(impl_->renderer.get());
}

Harness::~Harness() {
    // The reset comes first, while the renderer that the Director was given still exists; the
    // directory goes last, after the engine has been reset.
    Director::getInstance().reset();
    impl_->renderer.reset();
    if (impl_->temporary && !impl_->options.keepWritablePath) {
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(impl_->writable, ec);
    }
}

const std::string& Harness::writablePath() const { return Director::getInstance().getFileUtils().getWritablePath(); }

void Harness::step(double seconds) {
    // Rounds up to whole frames. The small subtraction absorbs floating-point error: at 1/60 s a
    // frame, 0.05 s gives 3 even if the division lands just above it, while 0.02 s gives 1.2 and
    // so 2. Zero or negative time becomes one frame on the next line.
    double n = std::ceil(seconds / kManualFrameSeconds - 1e-6);
    stepFrames(n < 1 ? 1 : unsigned(n));
}

void Harness::stepFrames(unsigned frames) {
    for (unsigned i = 0; i < frames; ++i) Director::getInstance().stepFrame(kManualFrameSeconds);
}

bool Harness::stepUntil(const std::function<bool()>& pred, double realSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
    // The predicate is tested before any frame, so a condition that already holds steps nothing.
    while (!pred()) {
        // A last test at the deadline catches a condition met during the final sleep.
        if (std::chrono::steady_clock::now() >= deadline) return pred();
        Director::getInstance().stepFrame(kManualFrameSeconds);
        // Real time must pass for work outside the manual clock, such as network replies, to
        // arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void Harness::tap(const Vec2& p) {
    ScriptCommand c;
    c.kind = ScriptCommand::Kind::Tap;
    c.from = p;
    impl_->play(c);
}

void Harness::back() {
    ScriptCommand c;
    c.kind = ScriptCommand::Kind::Back;
    impl_->play(c);
}

void Harness::drag(const Vec2& from, const Vec2& to, double seconds) {
    ScriptCommand c;
    c.kind = ScriptCommand::Kind::Drag;
    c.from = from;
    c.to = to;
    c.seconds = seconds;
    impl_->play(c);
}

void Harness::pinch(const Vec2& centre, float scale, double seconds) {
    ScriptCommand c;
    c.kind = ScriptCommand::Kind::Pinch;
    // A pinch carries its centre in the field that holds the start point for a drag.
    c.from = centre;
    c.scale = scale;
    c.seconds = seconds;
    impl_->play(c);
}

void Harness::pressKey(const std::string& key) {
    Director::getInstance().getEventDispatcher().keyPressed(key);
    stepFrames(1);
}

// The caller steps the frames, so several fingers can go down or move within one frame; one finger
// keeps the same id from down to up.
void Harness::touchDown(int id, const Vec2& p) { Director::getInstance().getEventDispatcher().touchBegan(id, p); }
void Harness::touchMove(int id, const Vec2& p) { Director::getInstance().getEventDispatcher().touchMoved(id, p); }
void Harness::touchUp(int id, const Vec2& p) { Director::getInstance().getEventDispatcher().touchEnded(id, p); }

std::shared_ptr<Node> Harness::find(const std::string& name) const {
    auto scene = Director::getInstance().getRunningScene();
    if (!scene) return nullptr;
    // The scene itself is compared first, so its own name wins over a descendant with the same
    // name.
    if (scene->getName() == name) return scene;
    return scene->findDescendantByName(name);
}

std::shared_ptr<Scene> Harness::runningScene() const { return Director::getInstance().getRunningScene(); }

bool Harness::screenshot(const std::string& path) { return saveFrame(*impl_->renderer, path); }

}  // namespace engine
