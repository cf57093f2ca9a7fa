/*
 * Gives the time from the system clock or from a replacement function, which a mutex guards so
 * that it can be swapped while other threads read the time.
 */
#include "engine/platform/wall_clock.h"

#include <chrono>
#include <mutex>

namespace engine {

namespace {

std::mutex& clockMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers must hold clockMutex() while they use the returned reference.
std::function<int64_t()>& clockOverride() {
    static std::function<int64_t()> clock;
    return clock;
}

}  // namespace

int64_t wallClockMicros() {
    std::function<int64_t()> clock;
    {
        std::lock_guard<std::mutex> lock(clockMutex());
        // Copied under the lock but called outside it, so the override may itself call
        // setWallClockOverride() without deadlock.
        clock = clockOverride();
    }
    if (clock) return clock();
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void setWallClockOverride(std::function<int64_t()> clock) {
    std::lock_guard<std::mutex> lock(clockMutex());
    clockOverride() = std::move(clock);
}

}  // namespace engine
