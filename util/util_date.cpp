/*
 * Splits the engine's microsecond clock into a pair of seconds and milliseconds, and turns two
 * such pairs into a fractional difference.
 */
#include "util/util_date.h"

#include "engine/platform/wall_clock.h"

UtilDate::TimeWithMilliseconds UtilDate::getCurrentTime() {
    const int64_t micros = engine::wallClockMicros();
    // Floor division keeps the milliseconds in 0 .. 999 even for a clock before the epoch.
    int64_t seconds = micros / 1000000;
    int64_t micropart = micros % 1000000;
    // Division truncates toward zero: -1 micros gives 0 and -1 here, corrected to second -1 and
    // 999 ms.
    if (micropart < 0) {
        micropart += 1000000;
        seconds -= 1;
    }
    TimeWithMilliseconds now;
    now.seconds = seconds;
    now.milliseconds = static_cast<int32_t>(static_cast<float>(micropart) / 1000.0f);
    return now;
}

double UtilDate::secondsBetween(const TimeWithMilliseconds& later, const TimeWithMilliseconds& earlier) {
    const double wholeSeconds = static_cast<double>(later.seconds - earlier.seconds);
    // This part can be negative: 2 s 100 ms minus 1 s 900 ms is 1 - 0.8.
    const float millis = static_cast<float>(later.milliseconds - earlier.milliseconds) / 1000.0f;
    return wholeSeconds + static_cast<double>(millis);
}
