/*
 * Checks how long a result popup stays open is measured, and how the average of those times sets
 * the delay before the trap popup. The tests steer this through the RemoteSettings singleton, the
 * stored comma-separated list of durations and PlayerFlags::resultCount. Two clocks are involved:
 * clockMicros feeds the measurement, while stepping the harness lets a scheduled trap come due. A
 * test can therefore lengthen a measurement without bringing the trap nearer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/player_flags.h"
#include "engine/core/director.h"
#include "engine/platform/audio_engine.h"
#include "engine/platform/key_value_store.h"
#include "engine/widgets/button.h"
#include "host/native_manager.h"
#include "play/play_scene.h"
#include "play/result_popups.h"
#include "play/trap_popup.h"
#include "remote/remote_settings.h"
#include "tests/play_scene/play_scene_fixture.h"
#include "util/singleton.h"

namespace {

const char* const kDurations = "arr_time_measurement";

class PacingTest : public PlaySceneFixture {
protected:
    void SetUp() override {
        PlaySceneFixture::SetUp();
        RemoteSettings& info = Singleton<RemoteSettings>::getInstance();
        // Each row pairs a least average with a delay, both in seconds, from the largest average
        // down. An average of 7.67 fails the 10 row and takes the 5 row, giving 3 s; exactly 10
        // still takes the first row.
        info.trapTimings = {{10, 5}, {5, 3}, {0, 1}};
        openPlay(1, 1);
        closeQuestions();
    }
    RemoteSettings& info() { return Singleton<RemoteSettings>::getInstance(); }
    engine::KeyValueStore& store() { return engine::Director::getInstance().getKeyValueStore(); }
    // The fallback text tells a missing key from a stored empty list, which durations() would
    // otherwise report alike.
    std::string durations() { return store().getString(kDurations, "<absent>"); }

    // Opens a miss popup, keeps it open for `seconds` of wall time and stepped time, closes it.
    void missAndClose(double seconds) {
        play->openMiss();
        auto popup = top<MissPopup>();
        ASSERT_TRUE(popup);
        clockMicros += static_cast<int64_t>(seconds * 1e6);
        harness->step(seconds);
        press(popup->getCloseButton());
    }
};

// Runs six popups for each setting of the trap switches. The measuring pattern must be the same in
// each case, because the popup that reaches trap_count goes unmeasured even when no trap is
// allowed.
TEST_F(PacingTest, EveryTrapCountthPopupDecidesTheTrapAndIsNotMeasured) {
    struct Case {
        const char* name;
        bool trapOn;
        int reviewMode;
        std::string version;
        bool trapShown;
    };
    // Review mode holds the trap back only while the configured version equals ENAZO_APP_VERSION,
    // so "9.9.9" leaves it on.
    const Case cases[] = {
        {"trap on", true, 0, ENAZO_APP_VERSION, true},
        {"trap off", false, 0, ENAZO_APP_VERSION, false},
        {"build under review", true, 1, ENAZO_APP_VERSION, false},
        {"review mode, other version", true, 1, "9.9.9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info().trap_count = 3;
        info().trap_on = c.trapOn;
        info().review_mode = c.reviewMode;
        info().version = c.version;
        // The cases share one scene, so the popup counter and the stored durations start afresh
        // for each.
        Singleton<PlayerFlags>::getInstance().resultCount = 0;
        store().remove(kDurations);

        std::vector<bool> measured, scheduled;
        // Odd popups are misses and even ones clears. With trap_count at 3 the trap is decided on
        // popup 3, a miss, and popup 6, a clear, so both kinds are covered.
        for (int popup = 1; popup <= 6; ++popup) {
            if (popup % 2) {
                play->openMiss();
            } else {
                play->openClear();
            }
            // Both states are read while the popup is open, because closing it ends the
            // measurement and drops the pending trap.
            measured.push_back(play->isMeasuringAnswer());
            scheduled.push_back(play->hasPendingTrap());
            clockMicros += 2'000'000;
            auto miss = top<MissPopup>();
            auto clear = top<ClearPopup>();
            press(popup % 2 ? miss->getCloseButton() : clear->getCloseButton());
            EXPECT_FALSE(play->hasPendingTrap());
        }
        EXPECT_EQ(measured, (std::vector<bool>{true, true, false, true, true, false}));
        EXPECT_EQ(scheduled, (std::vector<bool>{false, false, c.trapShown, false, false, c.trapShown}));
        // The counter starts again after each third popup, so six popups leave it at 0.
        EXPECT_EQ(Singleton<PlayerFlags>::getInstance().resultCount, 0);
        // Popups 1, 2, 4 and 5 are measured at 2 s each, and the list keeps the last three.
        EXPECT_EQ(durations(), "2,2,2");
        EXPECT_TRUE(popups<TrapPopup>().empty());
    }
}

TEST_F(PacingTest, TrapOpensAfterTheDelayForTheMeasuredPace) {
    // With a count of 1 each result popup decides the trap, so none is measured and the stored
    // list stays as set below.
    info().trap_count = 1;
    info().trap_on = true;
    store().setString(kDurations, "4,12,7");  // average 7.67: the second step, 3 s
    play->openMiss();
    auto miss = top<MissPopup>();
    // 2.9 s falls just short of the 3 s delay; the further 0.2 s below carries the total past it.
    harness->step(2.9);
    EXPECT_TRUE(popups<TrapPopup>().empty());
    ASSERT_TRUE(play->hasPendingTrap());
    // Drops the earlier host calls so that the count below covers only what opening the trap
    // causes.
    host->clearCalls();
    harness->step(0.2);
    auto trap = top<TrapPopup>();
    ASSERT_TRUE(trap);
    EXPECT_EQ(host->count("hideFooterBanner"), 1u) << "the trap popup asks for its ad slot";
    EXPECT_FALSE(play->hasPendingTrap());
    // Above the result popup, which was not measured.
    EXPECT_EQ(play->getChildren().back(), trap);
    EXPECT_FALSE(play->isMeasuringAnswer());
    screenshot("play_trap.png");

    // Nothing below the trap reacts; its close button hands the slot back and removes it.
    press(miss->getCloseButton());
    EXPECT_EQ(miss->getParent(), play.get());
    int closed = 0;
    trap->onClose = [&] { ++closed; };
    EXPECT_TRUE(trap->onClose);
    host->clearCalls();
    // Taken just before the press, so an unchanged size afterwards shows that closing the trap
    // plays no effect.
    const size_t sounds = engine::Director::getInstance().getAudioEngine().history().size();
    press(trap->getCloseButton());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(trap->getParent(), nullptr);
    EXPECT_EQ(host->last("hideRectangle").args.at(0), engine::HostArg(int(NativeManager::TrapRectangle)));
    EXPECT_EQ(engine::Director::getInstance().getAudioEngine().history().size(), sounds);

    // The result popup below is usable again.
    press(miss->getCloseButton());
    EXPECT_EQ(miss->getParent(), nullptr);
    EXPECT_EQ(durations(), "4,12,7");
}

TEST_F(PacingTest, ClosingTheResultPopupBeforeTheDelayCancelsTheTrap) {
    info().trap_count = 1;
    info().trap_on = true;
    store().setString(kDurations, "20");  // the first step: 5 s
    play->openClear();
    harness->step(1);
    press(top<ClearPopup>()->getCloseButton());
    EXPECT_FALSE(play->hasPendingTrap());
    // Brings the total to 7 s, past the 5 s delay, so a trap that had survived the close would
    // have opened by now.
    harness->step(6);
    EXPECT_TRUE(popups<TrapPopup>().empty());
}

TEST_F(PacingTest, MeasurementKeepsTheLastThreeWholeSeconds) {
    struct Case {
        const char* stored;  // nullptr: absent
        double seconds;
        const char* after;
    };
    // Fractions are cut off, not rounded: 3.99 is stored as 3 and 0.4 as 0. Once three entries are
    // stored, a new one pushes out only the oldest, so "1,2,3,4" with 5 becomes "2,3,4,5" and
    // stays four long.
    const Case cases[] = {
        {nullptr, 2.5, "2"},      {"", 0.4, "0"},          {"4", 3.99, "4,3"},
        {"4,12", 1, "4,12,1"},    {"4,12,7", 2.9, "12,7,2"}, {"1,2,3,4", 5, "2,3,4,5"},
        {"4,12,7", -3.5, "12,7,3"},  // a clock set back: its absolute value
    };
    // Set far above the number of popups opened here, so that none of them becomes the unmeasured
    // one that decides the trap.
    info().trap_count = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        if (c.stored) {
            store().setString(kDurations, c.stored);
        } else {
            store().remove(kDurations);
        }
        play->openMiss();
        ASSERT_TRUE(play->isMeasuringAnswer());
        clockMicros += static_cast<int64_t>(c.seconds * 1e6);
        press(top<MissPopup>()->getCloseButton());
        EXPECT_FALSE(play->isMeasuringAnswer());
        EXPECT_EQ(durations(), c.after);
    }
    // Without an open measurement, closing changes nothing.
    play->measurementTiming();
    EXPECT_EQ(durations(), "12,7,3");
}

TEST_F(PacingTest, DelayComesFromTheAverageThroughTheTable) {
    struct Case {
        const char* stored;
        float delay;
        const char* storedAfter;
    };
    // A list with an entry that is not a usable number gives the 0.3 s fallback and is emptied in
    // the store. A wholly empty entry is tolerated: "4,,5" is kept and gives 1 s, whereas the
    // blank in "1, ,2" spoils its list.
    const Case cases[] = {
        {"", 0.3f, ""},           {"4,12,7", 3, "4,12,7"}, {"20", 5, "20"},     {"10", 5, "10"},
        {"0,0,0", 1, "0,0,0"},    {"abc", 0.3f, ""},       {"4,x", 0.3f, ""},   {"1, ,2", 0.3f, ""},
        {"1e99", 0.3f, ""},       {"4,,5", 1, "4,,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store().setString(kDurations, c.stored);
        EXPECT_FLOAT_EQ(play->getTimingShowAd(), c.delay);
        EXPECT_EQ(durations(), c.storedAfter);
    }
    // With no rows to search, even a good list falls back to 0.3 s.
    info().trapTimings.clear();
    store().setString(kDurations, "4,12,7");
    EXPECT_FLOAT_EQ(play->getTimingShowAd(), 0.3f);
}

TEST_F(PacingTest, BadDelayFromTheTableOpensTheTrapAtOnce) {
    info().trap_count = 1;
    info().trap_on = true;
    // The average of 3 matches this row, whose delay is negative. It acts as no delay, so two
    // frames are enough for the trap to appear.
    info().trapTimings = {{0, -4}};
    store().setString(kDurations, "3");
    play->openMiss();
    harness->stepFrames(2);
    EXPECT_EQ(popups<TrapPopup>().size(), 1u);
}

}  // namespace
