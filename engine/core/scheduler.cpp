/*
 * Keeps a list of timed functions that update advances by the frame's dt, and a mutex-guarded
 * queue through which other threads hand over work. Entries are found by owner address plus key,
 * and removal sets a flag as well as erasing from the list, because update walks a copy whose
 * shared pointers keep erased entries alive. The scheduler's list has no lock, so its calls belong
 * on one thread; the queue's methods take the mutex themselves.
 */
#include "engine/core/scheduler.h"

#include <algorithm>

namespace engine {

namespace {

// Absorbs rounding in summed steps: ten steps of 0.1 add up to 0.9999999999999999, which must
// still trigger a call due at 1.
constexpr double kEpsilon = 1e-6;

// Tells an owner that was never given from one that has died; expired() is true for both.
// Ownership order compares control blocks, which a dead owner's weak_ptr still has.
bool isEmptyOwner(const std::weak_ptr<void>& owner) {
    std::weak_ptr<void> empty;
    return !owner.owner_before(empty) && !empty.owner_before(owner);
}

}  // namespace

struct Scheduler::Entry {
    Fn fn;
    std::weak_ptr<void> owner;
    bool hasOwner = false;
    const void* ownerKey = nullptr;
    std::string key;
    double interval = 0;
    uint32_t repeat = 0;
    uint32_t calls = 0;
    double elapsed = 0;     // since scheduled
    double nextCall = 0;    // value of elapsed at which the next call is due
    double lastCall = 0;
    bool paused = false;
    bool removed = false;
};

void Scheduler::schedule(Fn fn, std::weak_ptr<void> owner, float interval, uint32_t repeat, float delay,
                         const std::string& key) {
    if (!fn) return;
    auto entry = std::make_shared<Entry>();
    entry->hasOwner = !isEmptyOwner(owner);
    if (entry->hasOwner) {
        auto alive = owner.lock();
        if (!alive) return;
        entry->ownerKey = alive.get();
    }
    unschedule(entry->ownerKey, key);
    entry->fn = std::move(fn);
    entry->owner = std::move(owner);
    entry->key = key;
    entry->interval = std::max(0.0f, interval);
    entry->repeat = repeat;
    // With delay 2 and interval 0.5 the calls fall due at 2, 2.5 and 3.
    entry->nextCall = delay > 0 ? double(delay) : entry->interval;
    entries_.push_back(std::move(entry));
}

void Scheduler::scheduleOnce(std::function<void()> fn, std::weak_ptr<void> owner, float delay,
                             const std::string& key) {
    if (!fn) return;
    // A zero delay still waits for the next step, like every other entry.
    schedule([fn = std::move(fn)](float) { fn(); }, std::move(owner), 0, 0, std::max(0.0f, delay), key);
}

void Scheduler::unschedule(const void* owner, const std::string& key) {
    for (auto& e : entries_)
        if (e->ownerKey == owner && e->key == key) e->removed = true;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->removed; }),
                   entries_.end());
}

void Scheduler::unscheduleAllForOwner(const void* owner) {
    for (auto& e : entries_)
        if (e->ownerKey == owner) e->removed = true;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->removed; }),
                   entries_.end());
}

void Scheduler::setPaused(const void* owner, bool paused) {
    for (auto& e : entries_)
        if (e->ownerKey == owner) e->paused = paused;
}

bool Scheduler::isScheduled(const void* owner, const std::string& key) const {
    for (const auto& e : entries_)
        if (!e->removed && e->ownerKey == owner && e->key == key) return true;
    return false;
}

void Scheduler::update(double dt) {
    // Entries added during this step wait for the next one; removed ones are skipped.
    auto snapshot = entries_;
    for (auto& e : snapshot) {
        if (e->removed) continue;
        // Held through the calls below, so the owner cannot be destroyed while its own function
        // runs.
        std::shared_ptr<void> owner;
        if (e->hasOwner) {
            owner = e->owner.lock();
            if (!owner) {
                e->removed = true;
                continue;
            }
        }
        if (e->paused) continue;
        e->elapsed += dt;
        // Catches up after a long step: with interval 0.5 and dt 1.2, a new entry runs twice,
        // receiving 1.2 and then 0, and is next due at 1.5.
        while (!e->removed && !e->paused && e->elapsed + kEpsilon >= e->nextCall) {
            double sinceLast = e->elapsed - e->lastCall;
            e->lastCall = e->elapsed;
            ++e->calls;
            // Marked before the call, so isScheduled is already false inside the last one. With
            // repeat 0, the first call makes calls 1 and ends the entry.
            if (e->repeat != UINT32_MAX && e->calls > e->repeat) e->removed = true;
            // The entry may be replaced or unscheduled from inside its own function.
            auto fn = e->fn;
            fn(float(sinceLast));
            // Without the break, an every-frame entry would stay due and loop forever.
            if (e->interval <= 0) {
                e->nextCall = e->elapsed;
                break;
            }
            e->nextCall += e->interval;
        }
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->removed; }),
                   entries_.end());
}

void EngineQueue::post(std::function<void()> fn) {
    if (!fn) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    posted_.notify_one();
}

void EngineQueue::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        batch.swap(queue_);
    }
    // Runs unlocked, so a function may post again without deadlocking on the mutex.
    for (auto& fn : batch) fn();
}

size_t EngineQueue::pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

bool EngineQueue::waitForWork(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers work queued before the wait began and ignores spurious wakeups.
    return posted_.wait_until(lock, deadline, [this] { return !queue_.empty(); });
}

}  // namespace engine
