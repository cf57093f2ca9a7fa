#include "engine/core/director.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <set>

#include "engine/core/action.h"
#include "engine/core/host_handover.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scheduler.h"
#include "engine/events/event_dispatcher.h"
#include "engine/platform/audio_engine.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/host_channel.h"
#include "engine/platform/http_client.h"
#include "engine/platform/image_decoder.h"
#include "engine/platform/key_value_store.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

constexpr double kEpsilon = 1e-6;
const Size kDefaultDesignSize(640, 1136);
constexpr double kDefaultInterval = 1.0 / 60.0;
// What a frame may spend giving the renderer its copies of freshly decoded pictures.
constexpr double kPrepareBudgetSeconds = 0.003;
// The pictures of scenes left behind that the texture cache keeps for the way back: room for
// the buttons and icons of a few screens, never a full-screen background (640 x 1136 is
// 2.8 MiB), which decodes again behind the fade that brings its screen back.
constexpr size_t kKeptUnusedPictureBytes = 2u << 20;

}  // namespace

// The services in the order they are built; they are torn down in reverse.
struct Services {
    std::unique_ptr<FileUtils> files = std::make_unique<FileUtils>();
    std::unique_ptr<EngineQueue> queue = std::make_unique<EngineQueue>();
    std::unique_ptr<Scheduler> scheduler = std::make_unique<Scheduler>();
    std::unique_ptr<EventDispatcher> dispatcher = std::make_unique<EventDispatcher>();
    std::unique_ptr<TextureCache> textures = std::make_unique<TextureCache>();
    std::unique_ptr<HostChannel> host = std::make_unique<HostChannel>();
    std::unique_ptr<KeyValueStore> store = std::make_unique<KeyValueStore>();
    std::unique_ptr<AudioEngine> audio = std::make_unique<AudioEngine>(*files);
    std::unique_ptr<HttpClient> http = std::make_unique<HttpClient>(*queue);
    std::unique_ptr<ImageDecoder> decoder = std::make_unique<ImageDecoder>(*queue);

    ~Services() {
        // NOTE: the HTTP client and the decoder join their workers, which post to the queue;
        // they go first.
        decoder.reset();
        http.reset();
        audio.reset();
        store.reset();
        host.reset();
        textures.reset();
        dispatcher.reset();
        scheduler.reset();
        queue.reset();
        files.reset();
    }
};

struct ActionEntry {
    std::shared_ptr<Action> action;
    const Node* target = nullptr;
    std::weak_ptr<Node> targetWeak;
    bool removed = false;
};

struct Transition {
    std::shared_ptr<Scene> incoming;
    Director::StackChange change = Director::StackChange::Replace;
    double duration = 0;
    double elapsed = 0;
    bool switched = false;
    unsigned startFrame = 0;
};

struct Director::Impl {
    std::unique_ptr<Services> services = std::make_unique<Services>();
    Renderer* renderer = nullptr;
    Size designSize = kDefaultDesignSize;
    double interval = kDefaultInterval;
    std::vector<std::shared_ptr<Scene>> stack;
    std::unique_ptr<Transition> transition;
    std::vector<std::shared_ptr<ActionEntry>> actions;
    std::set<const Node*> pausedTargets;
    std::vector<std::function<void()>> input;
    std::function<void(Renderer&)> overlay;
    std::function<void(double)> frameTimeObserver;
    bool redraw = true;
    bool skipUnchanged = false;
    bool animating = true;
    bool ending = false;
    bool presented = false;  // since the last reset (said once in the detail log)
    double totalTime = 0;
    unsigned frameCount = 0;
    // A scene was let go: the cache drops the pictures nothing uses any more that were not
    // asked for since the frame the scene shown now was asked for.
    bool sceneLeft = false;
    unsigned sceneAskedFrame = 0;

    ~Impl() {
        // Process exit: drop everything quietly (no exit notifications into a dying engine).
        HostHandover::close();
        transition.reset();
        stack.clear();
        actions.clear();
        input.clear();
        services.reset();
    }
};

Director& Director::getInstance() {
    static Director director;
    return director;
}

Director::Director() : impl_(std::make_unique<Impl>()) {}

Director::~Director() = default;

Scheduler& Director::getScheduler() { return *impl_->services->scheduler; }
EngineQueue& Director::getEngineQueue() { return *impl_->services->queue; }
EventDispatcher& Director::getEventDispatcher() { return *impl_->services->dispatcher; }
TextureCache& Director::getTextureCache() { return *impl_->services->textures; }
FileUtils& Director::getFileUtils() { return *impl_->services->files; }
KeyValueStore& Director::getKeyValueStore() { return *impl_->services->store; }
HttpClient& Director::getHttpClient() { return *impl_->services->http; }
ImageDecoder& Director::getImageDecoder() { return *impl_->services->decoder; }
AudioEngine& Director::getAudioEngine() { return *impl_->services->audio; }
HostChannel& Director::getHostChannel() { return *impl_->services->host; }

void Director::runOnEngineThread(std::function<void()> fn) { getEngineQueue().post(std::move(fn)); }

void Director::reset() {
    auto& d = *impl_;
    // First: the host's threads must stop handing calls to the queue that is about to go.
    HostHandover::close();
    d.transition.reset();
    // Top first, so each scene exits the way it would when popped.
    while (!d.stack.empty()) {
        auto scene = d.stack.back();
        d.stack.pop_back();
        if (scene->isRunning()) scene->onExit();
        scene->cleanup();
    }
    for (auto& e : d.actions) {
        e->removed = true;
        e->action->stop();
    }
    d.actions.clear();
    d.pausedTargets.clear();
    d.input.clear();
    d.services->dispatcher->clear();
    d.services.reset();
    d.services = std::make_unique<Services>();
    d.renderer = nullptr;
    d.designSize = kDefaultDesignSize;
    d.interval = kDefaultInterval;
    d.overlay = nullptr;
    d.frameTimeObserver = nullptr;
    d.redraw = true;
    d.skipUnchanged = false;
    d.animating = true;
    d.ending = false;
    d.totalTime = 0;
    d.frameCount = 0;
    d.presented = false;
    d.sceneLeft = false;
    d.sceneAskedFrame = 0;
}

// --- view -------------------------------------------------------------------------------------

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy) {
    if (!(width > 0) || !(height > 0)) {
        log("setDesignResolutionSize: %g x %g is not a size; kept %g x %g", double(width), double(height),
            double(impl_->designSize.width), double(impl_->designSize.height));
        return;
    }
    impl_->designSize = Size(width, height);
}

Size Director::getDesignResolutionSize() const { return impl_->designSize; }
Size Director::getVisibleSize() const { return impl_->designSize; }
Vec2 Director::getVisibleOrigin() const { return Vec2(0, 0); }

void Director::setAnimationInterval(double seconds) {
    if (seconds > 0) impl_->interval = seconds;
}

double Director::getAnimationInterval() const { return impl_->interval; }
void Director::setRenderer(Renderer* renderer) {
    impl_->renderer = renderer;
    impl_->redraw = true;
}
Renderer* Director::getRenderer() const { return impl_->renderer; }
bool Director::hasView() const { return impl_->renderer != nullptr; }

// --- scenes -------------------------------------------------------------------------------------

namespace {

bool inStack(const std::vector<std::shared_ptr<Scene>>& stack, const std::shared_ptr<Scene>& scene) {
    return std::find(stack.begin(), stack.end(), scene) != stack.end();
}

}  // namespace

void Director::runWithScene(const std::shared_ptr<Scene>& scene) {
    if (!impl_->stack.empty() || impl_->transition) {
        replaceScene(scene);
        return;
    }
    if (!scene) {
        log("runWithScene: no scene");
        return;
    }
    impl_->stack.push_back(scene);
    getEventDispatcher().setRunningScene(scene);
    setNeedsRedraw();
    scene->onEnter();
    scene->onBecameVisible();
}

void Director::replaceScene(const std::shared_ptr<Scene>& scene, float fadeSeconds) {
    startScene(scene, StackChange::Replace, fadeSeconds);
}

void Director::pushScene(const std::shared_ptr<Scene>& scene, float fadeSeconds) {
    startScene(scene, StackChange::Push, fadeSeconds);
}

void Director::replaceAllScenes(const std::shared_ptr<Scene>& scene, float fadeSeconds) {
    startScene(scene, StackChange::ReplaceAll, fadeSeconds);
}

namespace {

const char* changeName(Director::StackChange change) {
    switch (change) {
        case Director::StackChange::Push:
            return "pushScene";
        case Director::StackChange::ReplaceAll:
            return "replaceAllScenes";
        case Director::StackChange::Replace:
            break;
    }
    return "replaceScene";
}

}  // namespace

void Director::startScene(const std::shared_ptr<Scene>& scene, StackChange change, float fadeSeconds) {
    if (!scene) {
        log("%s: no scene", changeName(change));
        return;
    }
    // A scene change asked for while a fade runs: the fade ends at once, then this one starts.
    finishTransition();
    impl_->sceneAskedFrame = impl_->frameCount;
    if (impl_->stack.empty()) {
        runWithScene(scene);
        return;
    }
    if (inStack(impl_->stack, scene)) {
        log("%s: the scene is already shown or kept below; ignored", changeName(change));
        return;
    }
    if (!(fadeSeconds > 0)) {
        switchScene(scene, change);
        scene->onBecameVisible();
        return;
    }
    auto t = std::make_unique<Transition>();
    t->incoming = scene;
    t->change = change;
    t->duration = fadeSeconds;
    t->startFrame = impl_->frameCount;
    impl_->transition = std::move(t);
    getEventDispatcher().setTouchEnabled(false);
}

void Director::switchScene(const std::shared_ptr<Scene>& scene, StackChange change) {
    auto& stack = impl_->stack;
    if (!stack.empty()) {
        auto old = stack.back();
        if (old->isRunning()) old->onExit();
        if (change != StackChange::Push) {
            stack.pop_back();
            old->cleanup();
            impl_->sceneLeft = true;
        }
    }
    // The scenes kept below already had their onExit when they were covered.
    while (change == StackChange::ReplaceAll && !stack.empty()) {
        auto below = stack.back();
        stack.pop_back();
        if (below->isRunning()) below->onExit();
        below->cleanup();
        impl_->sceneLeft = true;
    }
    stack.push_back(scene);
    getEventDispatcher().setRunningScene(scene);
    setNeedsRedraw();
    if (!scene->isRunning()) scene->onEnter();
}

void Director::finishTransition() {
    if (!impl_->transition) return;
    auto t = std::move(impl_->transition);
    setNeedsRedraw();
    if (!t->switched) switchScene(t->incoming, t->change);
    getEventDispatcher().setTouchEnabled(true);
    if (getRunningScene() == t->incoming) t->incoming->onBecameVisible();
}

void Director::updateTransition(double dt) {
    auto* t = impl_->transition.get();
    // A fade asked for during this frame starts counting with the next one.
    if (!t || t->startFrame == impl_->frameCount) return;
    t->elapsed += dt;
    if (!t->switched && t->elapsed + kEpsilon >= t->duration / 2) {
        t->switched = true;
        switchScene(t->incoming, t->change);
    }
    if (impl_->transition.get() == t && t->elapsed + kEpsilon >= t->duration) finishTransition();
}

void Director::popScene() {
    finishTransition();
    auto& stack = impl_->stack;
    if (stack.size() <= 1) return;
    auto top = stack.back();
    stack.pop_back();
    if (top->isRunning()) top->onExit();
    top->cleanup();
    impl_->sceneLeft = true;
    impl_->sceneAskedFrame = impl_->frameCount;
    auto below = stack.back();
    getEventDispatcher().setRunningScene(below);
    setNeedsRedraw();
    if (!below->isRunning()) below->onEnter();
    below->onBecameVisible();
}

std::shared_ptr<Scene> Director::getRunningScene() const {
    return impl_->stack.empty() ? nullptr : impl_->stack.back();
}

size_t Director::getSceneStackSize() const { return impl_->stack.size(); }
bool Director::isTransitionRunning() const { return impl_->transition != nullptr; }

// --- frame loop -----------------------------------------------------------------------------------

void Director::stepFrame(double dt) {
    auto& d = *impl_;
    if (!d.animating) return;
    const auto started = std::chrono::steady_clock::now();
    if (!(dt >= 0)) dt = 0;
    d.totalTime += dt;
    ++d.frameCount;
    getEngineQueue().drain();
    auto input = std::move(d.input);
    d.input.clear();
    for (auto& deliver : input) deliver();
    getScheduler().update(dt);
    updateActions(dt);
    updateTransition(dt);
    const bool sceneLeft = d.sceneLeft;
    if (sceneLeft) {
        d.sceneLeft = false;
        if (getTextureCache().releaseUnused(d.sceneAskedFrame, kKeptUnusedPictureBytes) > 0 && d.renderer) {
            d.renderer->reclaimDestroyedTextures();
        }
#ifdef __GLIBC__
        // NOTE: glibc gives back only the free end of its heap; the room a scene left between
        // allocations that live on stays resident, and each scene built after touches more of
        // it. Given back here, a long session's memory stays flat.
        malloc_trim(0);
#endif
    }
    // The pictures of a scene fading in over one it replaces wait, undecoded, until that scene
    // and its pictures are let go at the middle of the fade (behind black): the process never
    // holds both screens' pictures at once. The frame that lets a scene go copies only what it
    // draws; the others follow over the next frames.
    // From the first frame on, a picture asked for (by a frame's work, or by work the window
    // runs between frames) starts decoding here, once it is known whether a fade holds it.
    const bool replacing = d.transition && !d.transition->switched && d.transition->change != StackChange::Push;
    getTextureCache().setDecodingHeld(true);
    if (!replacing) getTextureCache().startDecoding(d.renderer);
    if (d.renderer && !replacing && !sceneLeft) getTextureCache().prepareDecoded(*d.renderer, kPrepareBudgetSeconds);
    // A fade changes every frame it runs.
    if (!d.skipUnchanged || d.redraw || d.transition) drawScene();
    if (d.frameTimeObserver) {
        d.frameTimeObserver(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
}

void Director::queueInput(std::function<void()> deliver) {
    if (deliver) impl_->input.push_back(std::move(deliver));
}

void Director::drawScene() {
    auto& d = *impl_;
    if (!d.renderer) return;
    d.redraw = false;
    Renderer& r = *d.renderer;
    r.beginFrame();
    if (auto scene = getRunningScene()) scene->visit(r, Transform(), 255);
    if (auto* t = d.transition.get()) {
        // Out to black over the first half, back in over the second.
        double half = t->duration / 2;
        double k = t->switched ? 1 - (t->elapsed - half) / half : t->elapsed / half;
        k = std::clamp(k, 0.0, 1.0);
        auto alpha = uint8_t(k * 255 + 0.5);
        if (alpha) r.fillRect(Rect(Vec2(0, 0), d.designSize), Color4B(0, 0, 0, alpha));
    }
    if (d.overlay) {
        auto overlay = d.overlay;
        overlay(r);
    }
    r.endFrame();
    if (!d.presented) {
        d.presented = true;
        logDetail("first frame presented");
    }
}

void Director::setOverlayDrawer(std::function<void(Renderer&)> drawer) {
    impl_->overlay = std::move(drawer);
    impl_->redraw = true;
}

void Director::setNeedsRedraw() { impl_->redraw = true; }
bool Director::needsRedraw() const { return impl_->redraw; }
void Director::setSkipsUnchangedFrames(bool skip) { impl_->skipUnchanged = skip; }

void Director::setFrameTimeObserver(std::function<void(double)> observer) {
    impl_->frameTimeObserver = std::move(observer);
}

void Director::stopAnimation() {
    impl_->animating = false;
    // In the background the process may be killed without notice: the settings go to the disk now.
    getKeyValueStore().flush();
}
void Director::startAnimation() {
    impl_->animating = true;
    impl_->redraw = true;
}
bool Director::isAnimating() const { return impl_->animating; }
double Director::getTotalTime() const { return impl_->totalTime; }
unsigned Director::getFrameCount() const { return impl_->frameCount; }

void Director::end() { impl_->ending = true; }
bool Director::isEnding() const { return impl_->ending; }

// --- actions ------------------------------------------------------------------------------------------

void Director::addAction(const std::shared_ptr<Action>& action, Node* target) {
    if (!action || !target) return;
    auto weak = target->weak();
    if (weak.expired()) {
        log("runAction: the node is not held by a shared_ptr; the action never runs");
        return;
    }
    // The same action object started again starts over on its (new) target.
    removeAction(action);
    action->startWithTarget(target);
    auto entry = std::make_shared<ActionEntry>();
    entry->action = action;
    entry->target = target;
    entry->targetWeak = weak;
    impl_->actions.push_back(std::move(entry));
}

void Director::removeAction(const std::shared_ptr<Action>& action) {
    auto& list = impl_->actions;
    for (auto& e : list) {
        if (e->action == action && !e->removed) {
            e->removed = true;
            e->action->stop();
        }
    }
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return e->removed; }), list.end());
}

void Director::removeAllActionsFromTarget(const Node* target) {
    auto& list = impl_->actions;
    std::vector<std::shared_ptr<Action>> stopped;
    for (auto& e : list) {
        if (e->target == target && !e->removed) {
            e->removed = true;
            stopped.push_back(e->action);
        }
    }
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return e->removed; }), list.end());
    impl_->pausedTargets.erase(target);
    for (auto& a : stopped) a->stop();
}

size_t Director::getNumberOfRunningActionsInTarget(const Node* target) const {
    return size_t(std::count_if(impl_->actions.begin(), impl_->actions.end(), [&](const auto& e) {
        return e->target == target && !e->removed && !e->action->isDone();
    }));
}

void Director::pauseTarget(const Node* target) { impl_->pausedTargets.insert(target); }
void Director::resumeTarget(const Node* target) { impl_->pausedTargets.erase(target); }

void Director::updateActions(double dt) {
    // Actions started during this step wait for the next one; stopped ones are skipped.
    auto snapshot = impl_->actions;
    for (auto& e : snapshot) {
        if (e->removed) continue;
        auto target = e->targetWeak.lock();  // keeps a node that removes itself alive
        if (!target) {
            e->removed = true;
            continue;
        }
        if (!target->isRunning() || impl_->pausedTargets.count(e->target)) continue;
        auto action = e->action;
        action->step(dt);
        if (action->isDone()) e->removed = true;
    }
    auto& list = impl_->actions;
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return e->removed; }), list.end());
}

}  // namespace engine
