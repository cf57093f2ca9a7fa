// action.h — timed actions run on nodes: move, scale, delay, call, sequence, frame
// animation and remove-self. Depends on node.h and render/texture.h.
//
// Time: actions advance by the director's frame delta. Durations are exact on a manual
// clock: elapsed time is kept in double precision and an action whose elapsed time is
// within 1e-6 s of its duration has finished, so a 1.4 s sequence ends on the frame at which
// 1.4 s of stepped time is reached. A sequence carries the time left over by one step into
// the next, so steps never lose time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"

namespace engine {

class Node;
class Texture;

class Action : public std::enable_shared_from_this<Action> {
public:
    virtual ~Action() = default;
    // Binds the action to its target and resets its clock.
    virtual void startWithTarget(Node* target);
    // Advances the action by dt seconds; returns the part of dt it did not use (a finished
    // action gives back its surplus so a sequence can pass it on).
    virtual double step(double dt) = 0;
    virtual bool isDone() const = 0;
    // Stops the action early; it does nothing more.
    virtual void stop();
    // Total duration in seconds (0 for instant actions).
    virtual double getDuration() const { return 0; }
    // A fresh copy that can run on another node.
    virtual std::shared_ptr<Action> clone() const = 0;

    Node* getTarget() const { return target_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

protected:
    Node* target_ = nullptr;
    int tag_ = -1;
};

// Moves the target's position to a point over a duration, linearly.
std::shared_ptr<Action> moveTo(double duration, const Vec2& position);
// Moves the target's position by an offset over a duration, linearly.
std::shared_ptr<Action> moveBy(double duration, const Vec2& delta);
// Scales the target uniformly to s over a duration, linearly.
std::shared_ptr<Action> scaleTo(double duration, float s);
// Changes the target's opacity to o over a duration.
std::shared_ptr<Action> fadeTo(double duration, uint8_t opacity);
// Eases an action out (fast start, slow end); the inner action's duration is kept.
std::shared_ptr<Action> easeOut(const std::shared_ptr<Action>& inner, float rate = 2.0f);
// Waits.
std::shared_ptr<Action> delayTime(double duration);
// Calls fn once, on the step at which the action is reached.
std::shared_ptr<Action> callFunc(std::function<void()> fn);
// Removes the target from its parent.
std::shared_ptr<Action> removeSelf();
// Runs the actions one after another.
std::shared_ptr<Action> sequence(std::vector<std::shared_ptr<Action>> actions);

// Frames of a sprite animation.
struct Animation {
    std::vector<std::shared_ptr<Texture>> frames;  // nullptr frames show nothing, never crash
    double delayPerUnit = 0.1;                     // seconds per frame
    unsigned loops = 1;
    bool restoreOriginalFrame = false;             // put back the sprite's own image at the end

    // Frames loaded through the texture cache from file paths (missing files give null frames).
    static Animation fromFiles(const std::vector<std::string>& paths, double delayPerUnit,
                               unsigned loops, bool restoreOriginalFrame);
    double getDuration() const { return frames.size() * delayPerUnit * loops; }
};

// Plays an animation on a Sprite target (on other nodes it only takes time).
std::shared_ptr<Action> animate(const Animation& animation);

}  // namespace engine
