// director.h — runs scenes frame by frame and owns the engine's services.
// Depends on node.h, scheduler.h, event_dispatcher.h and the platform services.
//
// A frame (stepFrame): drain the engine queue; deliver queued input; step the scheduler and
// the actions by dt; advance a running transition; draw the running scene. The window backend
// calls stepFrame with real elapsed time at 60 fps; headless runs and tests call it with the
// manual clock's fixed steps.
//
// Transitions: replaceScene / pushScene with a fade duration fade the old scene out to black
// and the new one in (half the duration each); touches are off until it ends. The new scene's
// onBecameVisible runs when its transition ends; a scene uncovered by popScene gets it again.
// replaceAllScenes drops the whole stack at the switch, so scenes kept under pushed ones do
// not pile up when the way back builds a fresh scene instead of popping. Once a scene is let
// go, the texture cache drops the pictures nothing uses any more but a few small ones
// (TextureCache::releaseUnused); a scene replacing another has its pictures decoded and handed
// to the renderer only from the switch on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

class Scene;
class Node;
class Action;
class Renderer;
class Scheduler;
class EngineQueue;
class EventDispatcher;
class TextureCache;
class FileUtils;
class KeyValueStore;
class HttpClient;
class ImageDecoder;
class AudioEngine;
class HostChannel;

// How the design area is fitted into the window.
enum class ResolutionPolicy { ShowAll };

class Director {
public:
    // The process-wide director, created on first use.
    static Director& getInstance();

    // --- services (live as long as the director; reset() makes them anew) ----------------
    Scheduler& getScheduler();
    EngineQueue& getEngineQueue();
    EventDispatcher& getEventDispatcher();
    TextureCache& getTextureCache();
    FileUtils& getFileUtils();
    KeyValueStore& getKeyValueStore();
    HttpClient& getHttpClient();
    ImageDecoder& getImageDecoder();
    AudioEngine& getAudioEngine();
    HostChannel& getHostChannel();
    // Shorthand for getEngineQueue().post(fn): thread-safe while the services live (the HTTP
    // client's workers). A platform host's threads go through HostHandover instead, which
    // knows whether a game runs at all.
    void runOnEngineThread(std::function<void()> fn);

    // Throws away every scene, listener, action, schedule, texture, queued function and host
    // handler, closes the store and makes fresh services. Used between tests and at boot.
    // It closes the host hand-over first (host_handover.h); boot opens it again.
    void reset();

    // --- view ----------------------------------------------------------------------------
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const;
    // The visible part of the design area (all of it under show-all).
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    void setAnimationInterval(double seconds);
    double getAnimationInterval() const;
    // Installs the renderer that frames draw with (owned by the backend); nullptr draws nothing.
    void setRenderer(Renderer* renderer);
    Renderer* getRenderer() const;
    bool hasView() const;

    // --- scenes ----------------------------------------------------------------------------
    // How an incoming scene takes its place on the stack (replaceScene, pushScene,
    // replaceAllScenes).
    enum class StackChange { Replace, Push, ReplaceAll };
    void runWithScene(const std::shared_ptr<Scene>& scene);
    // Replaces the running scene; fadeSeconds > 0 fades through black.
    void replaceScene(const std::shared_ptr<Scene>& scene, float fadeSeconds = 0);
    // Shows scene over the running one, which is kept (and gets onExit).
    void pushScene(const std::shared_ptr<Scene>& scene, float fadeSeconds = 0);
    // Replaces every scene of the stack with this one; fadeSeconds > 0 fades through black.
    // At the switch the running scene gets onExit and every scene is cleaned up and released.
    void replaceAllScenes(const std::shared_ptr<Scene>& scene, float fadeSeconds = 0);
    // Drops the running scene and shows the one below it (which gets onEnter and
    // onBecameVisible). Does nothing when only one scene is left.
    void popScene();
    std::shared_ptr<Scene> getRunningScene() const;
    size_t getSceneStackSize() const;
    bool isTransitionRunning() const;

    // --- frame loop ----------------------------------------------------------------------
    // Runs one frame of dt seconds (nothing while the animation is stopped).
    void stepFrame(double dt);
    // Queues input delivery (engine thread) for the next frame, after the engine queue drains.
    void queueInput(std::function<void()> deliver);
    // Draws the running scene, a running transition and the overlay, without advancing time.
    void drawScene();
    // Asks for the next stepped frame to be drawn. Whatever changes what a frame shows calls
    // it (the node and widget setters, scene changes, the backends on a resized or uncovered
    // window). With skipping on (the window backend turns it on), a frame with nothing new is
    // not drawn and the window keeps showing the last one, so a screen left alone costs next
    // to nothing. Headless runs draw every frame: their frames then take the time that
    // scripts, which count frames, have always given the network to answer.
    // NOTE: a node that draws state of its own must call it when that state changes.
    void setNeedsRedraw();
    bool needsRedraw() const;
    void setSkipsUnchangedFrames(bool skip);
    // Draws on top of every frame, in design space, after the scene (empty: nothing).
    void setOverlayDrawer(std::function<void(Renderer&)> drawer);
    // Told the wall time each stepped frame took, in seconds, as it ends (empty: nothing).
    // The frame benchmark listens here.
    void setFrameTimeObserver(std::function<void(double)> observer);
    // Background: frames stop being stepped until startAnimation.
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const;
    // Total stepped time since the last reset.
    double getTotalTime() const;
    unsigned getFrameCount() const;

    // --- actions (node.h is the usual way in) -------------------------------------------
    void addAction(const std::shared_ptr<Action>& action, Node* target);
    void removeAction(const std::shared_ptr<Action>& action);
    void removeAllActionsFromTarget(const Node* target);
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);

    // Asks the backend's loop to end (the window closes).
    void end();
    bool isEnding() const;

private:
    Director();
    ~Director();
    void startScene(const std::shared_ptr<Scene>& scene, StackChange change, float fadeSeconds);
    void switchScene(const std::shared_ptr<Scene>& scene, StackChange change);
    void finishTransition();
    void updateTransition(double dt);
    void updateActions(double dt);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
