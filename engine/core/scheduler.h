// scheduler.h — per-frame and delayed functions, and the queue that hands work to the
// engine thread. Depends on nothing but the standard library.
//
// Only the engine thread steps the scheduler. EngineQueue::post is the one thread-safe entry:
// worker threads (the HTTP client) and native callbacks post there, and the director drains
// the queue at the start of every frame, before touches, the scheduler and actions. A window's
// frame loop also waits on the queue while it sleeps out a frame (waitForWork), so work posted
// then runs when it arrives instead of at the next frame.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class Scheduler {
public:
    using Fn = std::function<void(float dt)>;

    // Runs fn every `interval` seconds (0: every frame) while `owner` is alive, `repeat` more
    // times after the first (UINT32_MAX: forever). The first call comes after `delay` when it is
    // positive, else after one interval. fn gets the time since its previous call (or since it
    // was scheduled). An entry with the same owner and key is replaced. An empty owner (a
    // default weak_ptr) means the entry belongs to nobody and lives until unscheduled.
    void schedule(Fn fn, std::weak_ptr<void> owner, float interval, uint32_t repeat, float delay,
                  const std::string& key);
    // Runs fn once after delay seconds while owner is alive.
    void scheduleOnce(std::function<void()> fn, std::weak_ptr<void> owner, float delay,
                      const std::string& key);
    void unschedule(const void* owner, const std::string& key);
    void unscheduleAllForOwner(const void* owner);
    // Pauses / resumes an owner's entries (used for nodes that leave and re-enter the scene).
    void setPaused(const void* owner, bool paused);
    // Advances every entry by dt; entries added or removed during the step are safe.
    void update(double dt);
    bool isScheduled(const void* owner, const std::string& key) const;

private:
    struct Entry;
    std::vector<std::shared_ptr<Entry>> entries_;
};

class EngineQueue {
public:
    // Thread-safe: queues fn to run on the engine thread at the start of the next frame.
    void post(std::function<void()> fn);
    // Runs everything queued so far (functions posted while draining wait for the next drain).
    void drain();
    size_t pending() const;
    // Blocks until something is queued or `deadline` passes; true when work waits.
    bool waitForWork(std::chrono::steady_clock::time_point deadline);

private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace engine
