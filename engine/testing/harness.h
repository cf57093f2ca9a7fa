// harness.h — the headless engine for tests and tools: a temporary writable directory, a
// manual clock, input injection at design coordinates, node lookup and screenshots.
// Depends on application.h (headless backend) and director.h.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/geometry.h"

namespace engine {

class Node;
class Scene;

class Harness {
public:
    struct Options {
        // Resources root; the repository's resources/ by default.
        std::string resourceRoot = std::string(ENAZO_SOURCE_DIR) + "/resources";
        // Writable directory; a fresh temporary one (removed afterwards) when empty.
        std::string writablePath;
        bool keepWritablePath = false;
    };

    // Resets the director and boots headless: design size 640 x 1136 (show-all), 1/60 s
    // frames, store opened in the writable directory, an off-screen renderer.
    Harness();
    explicit Harness(const Options& options);
    ~Harness();  // resets the director and removes a temporary writable directory
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    const std::string& writablePath() const;

    // Steps frames of 1/60 s until `seconds` of stepped time have passed (at least one frame).
    void step(double seconds);
    void stepFrames(unsigned frames);
    // Steps frames (sleeping a little of real time between them) until pred is true or
    // realSeconds of wall time have passed; returns pred's last answer. For network tests.
    bool stepUntil(const std::function<bool()>& pred, double realSeconds = 10.0);

    // Input at design coordinates; each injects events and steps one frame after each event.
    void tap(const Vec2& p);
    // One back press (Escape, a phone's back key), then one frame.
    void back();
    void drag(const Vec2& from, const Vec2& to, double seconds = 0.2);
    // Two-finger pinch about centre: fingers start 100 units apart and end 100 * scale apart.
    void pinch(const Vec2& centre, float scale, double seconds = 0.3);
    // A key press ("r", "escape", ...), then one frame stepped.
    void pressKey(const std::string& key);
    // Raw touch events (no frame stepped).
    void touchDown(int id, const Vec2& p);
    void touchMove(int id, const Vec2& p);
    void touchUp(int id, const Vec2& p);

    // Node of the running scene with that name (depth-first), or nullptr.
    std::shared_ptr<Node> find(const std::string& name) const;
    // The running scene, or nullptr when there is none.
    std::shared_ptr<Scene> runningScene() const;
    // Draws the current frame and writes it as a 640 x 1136 PNG. Returns false on failure.
    bool screenshot(const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
