/*
 * Checks that the wall clock, in microseconds, follows an installed override and otherwise the
 * system.
 */
#include "engine/platform/wall_clock.h"

#include <gtest/gtest.h>
#include <sys/time.h>

namespace {

TEST(WallClockTest, FollowsTheOverrideAndFallsBackToTheSystemClock) {
    int64_t now = 1700000000123456;
    engine::setWallClockOverride([&] { return now; });
    EXPECT_EQ(engine::wallClockMicros(), 1700000000123456);
    now += 1500;
    EXPECT_EQ(engine::wallClockMicros(), 1700000000124956);

    // An empty function removes the override, which holds a reference to the local now.
    engine::setWallClockOverride({});
    timeval tv;
    gettimeofday(&tv, nullptr);
    const int64_t system = int64_t{tv.tv_sec} * 1000000 + tv.tv_usec;
    EXPECT_NEAR(static_cast<double>(engine::wallClockMicros()), static_cast<double>(system), 2e6);
}

}  // namespace
