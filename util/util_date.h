// util_date.h — wall-clock time with milliseconds, and the seconds between two such times
// (the answer pacing measures how long result popups stay open). Depends on the engine's wall
// clock (engine/platform/wall_clock.h), which tests replace.
#pragma once

#include <cstdint>

class UtilDate {
public:
    struct TimeWithMilliseconds {
        int64_t seconds = 0;       // whole seconds since the Unix epoch (UTC)
        int32_t milliseconds = 0;  // 0 .. 999
    };

    // Now, from the engine's wall clock.
    static TimeWithMilliseconds getCurrentTime();
    // later − earlier in seconds; negative when `later` is the earlier time.
    // NOTE: the millisecond part is computed in single precision, so it is exact to about 1e-7 s.
    static double secondsBetween(const TimeWithMilliseconds& later, const TimeWithMilliseconds& earlier);
};
