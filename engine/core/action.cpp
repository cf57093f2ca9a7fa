/*
 * Changes nodes over time through small action objects, built by the factory functions at the end.
 * An action is started on a target, then stepped with frame times until isDone. step() returns the
 * time it did not use, which lets a sequence run several steps in one frame without losing time.
 * Starting resets progress, so an action can run again, and clone() copies the settings but not
 * the progress. stop() drops the target, and the actions test for that before they touch the node.
 */
#include "engine/core/action.h"

#include <algorithm>
#include <cmath>

#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/render/texture.h"
#include "engine/widgets/sprite.h"

namespace engine {

namespace {

// Elapsed times within this of a duration count as reaching it (sums of 1/60 are inexact).
constexpr double kEpsilon = 1e-6;

// An action with a duration: tracks elapsed time and maps it to progress 0..1.
class IntervalAction : public Action {
public:
    // A negative duration becomes 0, and such an action completes on its first step.
    explicit IntervalAction(double duration) : duration_(std::max(0.0, duration)) {}

    void startWithTarget(Node* target) override {
        Action::startWithTarget(target);
        elapsed_ = 0;
        done_ = false;
        // Comes last: begin() reads target_, and Animate's begin() also relies on elapsed_ being 0
        // already.
        begin();
    }
    // With duration 0.5 and 0.45 elapsed, a step of 0.1 applies the end state and returns the
    // surplus 0.05.
    double step(double dt) override {
        if (done_) return dt;
        elapsed_ += dt;
        if (elapsed_ + kEpsilon >= duration_) {
            done_ = true;
            // Exactly 1, not elapsed_ / duration_, so a late frame cannot overshoot the end value.
            if (target_) update(1);
            return std::max(0.0, elapsed_ - duration_);
        }
        // Reached only while elapsed_ is below duration_, so the divisor is above zero.
        if (target_) update(float(elapsed_ / duration_));
        return 0;
    }
    bool isDone() const override { return done_; }
    void stop() override {
        done_ = true;
        Action::stop();
    }
    double getDuration() const override { return duration_; }

protected:
    // Called once the target is known, to record start values.
    virtual void begin() {}
    // Applies progress t (0..1) to the target.
    virtual void update(float t) = 0;

    double duration_;
    double elapsed_ = 0;
    bool done_ = false;
};

// Interpolates from the position held at the start, overwriting on each step whatever else moved
// the node meanwhile. From x 10 to 50, progress 0.25 gives 20.
class MoveTo : public IntervalAction {
public:
    MoveTo(double d, Vec2 to) : IntervalAction(d), to_(to) {}
    std::shared_ptr<Action> clone() const override { return std::make_shared<MoveTo>(duration_, to_); }

private:
    void begin() override { from_ = target_ ? target_->getPosition() : Vec2(); }
    void update(float t) override { target_->setPosition(from_ + (to_ - from_) * t); }
    Vec2 to_, from_;
};

// The end point is fixed at the start as position plus delta, so running it again moves the node
// further from wherever it then stands.
class MoveBy : public IntervalAction {
public:
    MoveBy(double d, Vec2 delta) : IntervalAction(d), delta_(delta) {}
    std::shared_ptr<Action> clone() const override { return std::make_shared<MoveBy>(duration_, delta_); }

private:
    void begin() override { from_ = target_ ? target_->getPosition() : Vec2(); }
    void update(float t) override { target_->setPosition(from_ + delta_ * t); }
    Vec2 delta_, from_;
};

// Each axis starts from its own scale and both end at to_: from (2, 1) to 3, halfway is (2.5, 2).
class ScaleTo : public IntervalAction {
public:
    ScaleTo(double d, float s) : IntervalAction(d), to_(s) {}
    std::shared_ptr<Action> clone() const override { return std::make_shared<ScaleTo>(duration_, to_); }

private:
    void begin() override {
        fromX_ = target_ ? target_->getScaleX() : 1;
        fromY_ = target_ ? target_->getScaleY() : 1;
    }
    void update(float t) override {
        target_->setScaleX(fromX_ + (to_ - fromX_) * t);
        target_->setScaleY(fromY_ + (to_ - fromY_) * t);
    }
    float to_, fromX_ = 1, fromY_ = 1;
};

class FadeTo : public IntervalAction {
public:
    FadeTo(double d, uint8_t o) : IntervalAction(d), to_(o) {}
    std::shared_ptr<Action> clone() const override { return std::make_shared<FadeTo>(duration_, to_); }

private:
    void begin() override { from_ = target_ ? target_->getOpacity() : 255; }
    void update(float t) override {
        // Rounds to nearest rather than truncating: fading 255 to 0, halfway is 127.5 and sets
        // 128. from_ is a float so that the difference can be negative.
        target_->setOpacity(uint8_t(std::lround(from_ + (float(to_) - from_) * t)));
    }
    uint8_t to_;
    float from_ = 255;
};

// Touches nothing on the node; it only uses up time, which spaces out the steps of a sequence.
class DelayTime : public IntervalAction {
public:
    explicit DelayTime(double d) : IntervalAction(d) {}
    std::shared_ptr<Action> clone() const override { return std::make_shared<DelayTime>(duration_); }

private:
    void update(float) override {}
};

// Runs the inner action on eased time: the inner action is stepped by the change in eased
// progress, so any action (a sequence included) can be eased.
class EaseOut : public Action {
public:
    // A rate of zero or less becomes 1, which leaves time uneased and keeps 1 / rate_ finite.
    EaseOut(std::shared_ptr<Action> inner, float rate) : inner_(std::move(inner)), rate_(rate > 0 ? rate : 1) {}

    void startWithTarget(Node* target) override {
        Action::startWithTarget(target);
        elapsed_ = innerElapsed_ = 0;
        done_ = false;
        inner_->startWithTarget(target);
    }
    // With duration 1 and rate 2, elapsed 0.25 maps to 0.5, so the inner action is stepped by 0.5;
    // at elapsed 0.5 it maps to about 0.707 and the inner step is about 0.207. Fast first, slow
    // later.
    double step(double dt) override {
        if (done_) return dt;
        double duration = inner_->getDuration();
        elapsed_ += dt;
        double surplus = 0;
        double innerTarget = duration;
        // A zero duration also lands here, which keeps the division below from meeting it.
        if (elapsed_ + kEpsilon >= duration) {
            // Surplus is measured in real time, not eased time, so a following step gets the right
            // remainder.
            surplus = std::max(0.0, elapsed_ - duration);
        } else {
            innerTarget = std::pow(elapsed_ / duration, 1.0 / rate_) * duration;
        }
        inner_->step(std::max(0.0, innerTarget - innerElapsed_));
        innerElapsed_ = innerTarget;
        if (inner_->isDone() || elapsed_ + kEpsilon >= duration) done_ = true;
        return done_ ? surplus : 0;
    }
    bool isDone() const override { return done_; }
    void stop() override {
        done_ = true;
        inner_->stop();
        Action::stop();
    }
    double getDuration() const override { return inner_->getDuration(); }
    std::shared_ptr<Action> clone() const override { return std::make_shared<EaseOut>(inner_->clone(), rate_); }

private:
    std::shared_ptr<Action> inner_;
    float rate_;
    double elapsed_ = 0, innerElapsed_ = 0;
    bool done_ = false;
};

// An action that happens at one instant and gives back all of its step.
class InstantAction : public Action {
public:
    void startWithTarget(Node* target) override {
        Action::startWithTarget(target);
        done_ = false;
    }
    double step(double dt) override {
        if (done_) return dt;
        // Set before fire(), so a callback that steps this action again cannot fire it twice.
        done_ = true;
        // Without a target nothing fires, not even a callback that ignores the node.
        if (target_) fire();
        return dt;
    }
    bool isDone() const override { return done_; }
    void stop() override {
        done_ = true;
        Action::stop();
    }

protected:
    virtual void fire() = 0;
    bool done_ = false;
};

class CallFunc : public InstantAction {
public:
    explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}
    std::shared_ptr<Action> clone() const override { return std::make_shared<CallFunc>(fn_); }

private:
    void fire() override {
        auto fn = fn_;  // the function may stop or drop this action
        if (fn) fn();
    }
    std::function<void()> fn_;
};

class RemoveSelf : public InstantAction {
public:
    std::shared_ptr<Action> clone() const override { return std::make_shared<RemoveSelf>(); }

private:
    void fire() override { target_->removeFromParent(); }
};

class Sequence : public Action {
public:
    explicit Sequence(std::vector<std::shared_ptr<Action>> steps) : steps_(std::move(steps)) {
        // Null entries are dropped once here, so no later loop has to test for them. An empty
        // sequence is done at once and returns its whole step.
        steps_.erase(std::remove(steps_.begin(), steps_.end(), nullptr), steps_.end());
    }

    void startWithTarget(Node* target) override {
        Action::startWithTarget(target);
        index_ = 0;
        stopped_ = false;
        node_ = target;
        // Only the first step starts now. Later ones start when reached, so each records its start
        // values from the state its predecessor left.
        if (!steps_.empty()) steps_[0]->startWithTarget(target);
    }
    double step(double dt) override {
        // NOTE: the steps of one frame all run even when one of them removes the target (which
        // stops this sequence): "remove self, then call" must still call.
        if (stopped_) return dt;
        double left = dt;
        while (index_ < steps_.size()) {
            // This copy keeps the step alive while its own code runs.
            auto current = steps_[index_];
            // A delay of 0.1 followed by a move, stepped by 0.15: the delay returns 0.05, and the
            // move starts and advances by 0.05 in the same frame.
            left = current->step(left);
            if (!current->isDone()) return 0;
            // node_, not target_: stop() may have cleared target_ during the step just run, and a
            // CallFunc started with null would not fire.
            if (++index_ < steps_.size()) steps_[index_]->startWithTarget(node_);
        }
        return left;
    }
    bool isDone() const override { return stopped_ || index_ >= steps_.size(); }
    void stop() override {
        // Passed on so that the running step drops its target too; later steps have not been
        // started.
        if (index_ < steps_.size()) steps_[index_]->stop();
        stopped_ = true;
        Action::stop();
    }
    double getDuration() const override {
        double total = 0;
        for (const auto& s : steps_) total += s->getDuration();
        return total;
    }
    std::shared_ptr<Action> clone() const override {
        std::vector<std::shared_ptr<Action>> copies;
        // Cloned one by one, as shared steps would mix the progress of two running sequences.
        for (const auto& s : steps_) copies.push_back(s->clone());
        return std::make_shared<Sequence>(std::move(copies));
    }

private:
    std::vector<std::shared_ptr<Action>> steps_;
    size_t index_ = 0;
    bool stopped_ = false;
    Node* node_ = nullptr;  // kept past stop() so the rest of a frame's steps still have it
};

class Animate : public IntervalAction {
public:
    explicit Animate(Animation animation)
        : IntervalAction(animation.getDuration()), animation_(std::move(animation)) {}
    std::shared_ptr<Action> clone() const override { return std::make_shared<Animate>(animation_); }

private:
    void begin() override {
        // On a node that is not a Sprite this gives null, and the action just lets its time pass.
        sprite_ = dynamic_cast<Sprite*>(target_);
        shown_ = SIZE_MAX;
        // Has to precede update(0), which replaces the texture with the first frame at once
        // instead of waiting for a step.
        if (sprite_) original_ = sprite_->getTexture();
        if (target_) update(0);
    }
    void update(float t) override {
        if (!sprite_ || animation_.frames.empty()) return;
        size_t count = animation_.frames.size();
        // A loop count of 0 plays once.
        size_t total = count * std::max(1u, animation_.loops);
        size_t unit;
        if (t >= 1) {
            // Only reaching the end restores the original; stop() partway leaves the current frame
            // showing.
            if (animation_.restoreOriginalFrame) {
                sprite_->setTexture(original_);
                return;
            }
            unit = total - 1;
        } else {
            // Counts from elapsed time: with 3 frames, 2 loops and a delay of 0.1, elapsed 0.45 is
            // unit 4 of 6, frame 1. kEpsilon matters at the boundaries: 0.3 / 0.1 comes out just
            // under 3 and would show the previous frame.
            unit = std::min(total - 1, size_t(std::floor(elapsed_ / animation_.delayPerUnit + kEpsilon)));
        }
        size_t frame = unit % count;
        // Sets the texture only when the frame changes, not on each step.
        if (frame == shown_) return;
        shown_ = frame;
        sprite_->setTexture(animation_.frames[frame]);
    }
    Animation animation_;
    // Stays set after stop(), but step() tests target_ before calling update(), so it is not used
    // then.
    Sprite* sprite_ = nullptr;
    std::shared_ptr<Texture> original_;
    size_t shown_ = SIZE_MAX;
};

}  // namespace

// A plain pointer that does not keep the node alive; stop() must come before the node goes away.
void Action::startWithTarget(Node* target) { target_ = target; }

void Action::stop() { target_ = nullptr; }

std::shared_ptr<Action> moveTo(double duration, const Vec2& position) {
    return std::make_shared<MoveTo>(duration, position);
}

std::shared_ptr<Action> moveBy(double duration, const Vec2& delta) { return std::make_shared<MoveBy>(duration, delta); }

std::shared_ptr<Action> scaleTo(double duration, float s) { return std::make_shared<ScaleTo>(duration, s); }

std::shared_ptr<Action> fadeTo(double duration, uint8_t opacity) { return std::make_shared<FadeTo>(duration, opacity); }

std::shared_ptr<Action> easeOut(const std::shared_ptr<Action>& inner, float rate) {
    // A null inner action becomes an empty delay, so callers get a valid action that finishes on
    // its first step and passes the whole step on.
    if (!inner) return delayTime(0);
    return std::make_shared<EaseOut>(inner, rate);
}

std::shared_ptr<Action> delayTime(double duration) { return std::make_shared<DelayTime>(duration); }

std::shared_ptr<Action> callFunc(std::function<void()> fn) { return std::make_shared<CallFunc>(std::move(fn)); }

std::shared_ptr<Action> removeSelf() { return std::make_shared<RemoveSelf>(); }

std::shared_ptr<Action> sequence(std::vector<std::shared_ptr<Action>> actions) {
    return std::make_shared<Sequence>(std::move(actions));
}

Animation Animation::fromFiles(const std::vector<std::string>& paths, double delayPerUnit, unsigned loops,
                               bool restoreOriginalFrame) {
    Animation a;
    auto& cache = Director::getInstance().getTextureCache();
    // Frames play in the order of paths, and a path listed twice is shown twice.
    for (const auto& p : paths) a.frames.push_back(cache.addImage(p));
    a.delayPerUnit = delayPerUnit;
    a.loops = loops;
    a.restoreOriginalFrame = restoreOriginalFrame;
    return a;
}

// The action keeps its own copy, so changing the caller's Animation afterwards has no effect on
// it.
std::shared_ptr<Action> animate(const Animation& animation) { return std::make_shared<Animate>(animation); }

}  // namespace engine
