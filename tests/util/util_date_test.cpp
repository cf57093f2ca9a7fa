/*
 * Checks how the wall clock is split into seconds and milliseconds and how two such readings are
 * subtracted. The tests replace the clock with a lambda that returns chosen microseconds, so the
 * results do not depend on the machine's time.
 */
#include "util/util_date.h"

#include <gtest/gtest.h>

#include "engine/platform/wall_clock.h"

namespace {

class UtilDateTest : public ::testing::Test {
protected:
    // The override is global and the lambdas capture locals of the test by reference, so it must
    // not outlive the test.
    void TearDown() override { engine::setWallClockOverride(nullptr); }
};

TEST_F(UtilDateTest, CurrentTimeSplitsTheWallClockIntoSecondsAndMilliseconds) {
    struct Case {
        int64_t micros;
        int64_t seconds;
        int32_t milliseconds;
    };
    // The last row needs rounding down: -1 microsecond lies 999999 microseconds into second -1.
    // Plain integer division would give 0 and 0.
    const Case cases[] = {
        {1700000000123456, 1700000000, 123},
        {1700000000999999, 1700000000, 999},  // truncated, never rounded up to 1000
        {1700000001000000, 1700000001, 0},
        {999, 0, 0},
        {-1, -1, 999},  // before the epoch the milliseconds stay in 0 .. 999
    };
    for (const Case& c : cases) {
        engine::setWallClockOverride([&c] { return c.micros; });
        const UtilDate::TimeWithMilliseconds now = UtilDate::getCurrentTime();
        EXPECT_EQ(now.seconds, c.seconds) << c.micros;
        EXPECT_EQ(now.milliseconds, c.milliseconds) << c.micros;
    }
}

TEST_F(UtilDateTest, DiffTimeWithSecondIsSignedAndMillisecondExact) {
    struct Case {
        UtilDate::TimeWithMilliseconds later, earlier;
        double expected;
    };
    // In the first row the seconds differ by 1 and the milliseconds by -800, which makes 0.2.
    const Case cases[] = {
        {{10, 100}, {9, 900}, 0.2},
        {{9, 900}, {10, 100}, -0.2},
        {{5, 0}, {5, 0}, 0.0},
        {{1700000123, 999}, {1700000000, 0}, 123.999},
        {{100, 0}, {0, 999}, 99.001},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(UtilDate::secondsBetween(c.later, c.earlier), c.expected, 1e-6)
            << c.later.seconds << "." << c.later.milliseconds << " - " << c.earlier.seconds << "."
            << c.earlier.milliseconds;
    }
}

TEST_F(UtilDateTest, TwoReadingsOfAnAdvancingClockDifferByTheElapsedTime) {
    int64_t micros = 1700000000950000;
    engine::setWallClockOverride([&micros] { return micros; });
    const auto opened = UtilDate::getCurrentTime();
    // The readings are 0.950 and 3.250 past the same second: 3 seconds less 700 milliseconds.
    micros += 2300000;  // 2.3 s later, across a second boundary
    const auto closed = UtilDate::getCurrentTime();
    EXPECT_NEAR(UtilDate::secondsBetween(closed, opened), 2.3, 1e-6);
}

}  // namespace
