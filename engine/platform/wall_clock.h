// wall_clock.h — the wall clock game code reads, injectable so tests control it.
// Depends on the standard library only; safe to call from any thread.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

// Microseconds since the Unix epoch (UTC): the system clock, or the override when set.
int64_t wallClockMicros();
// Replaces the clock (tests); an empty function restores the system clock.
void setWallClockOverride(std::function<int64_t()> clock);

}  // namespace engine
