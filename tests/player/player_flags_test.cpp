/*
 * Holds PlayerFlags against the key-value store behind it, working from both sides: a test changes
 * a flag through the game's methods and looks the key up in the store, or writes the key and asks
 * the game. One table covers the boolean flags, from default through setter to stored value. The
 * other tests follow the review counter, whose stored count goes up by call and returns to 0 when
 * a review is due. The interval is passed in by the test and not read from RemoteSettings.
 */
#include "player/player_flags.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/director.h"
#include "engine/platform/key_value_store.h"
#include "engine/testing/harness.h"
#include "remote/remote_settings.h"

namespace {

class PlayerFlagsTest : public ::testing::Test {
protected:
    void SetUp() override { Singleton<RemoteSettings>::getInstance().reset(); }
    void TearDown() override { Singleton<RemoteSettings>::getInstance().reset(); }

    PlayerFlags& game() { return Singleton<PlayerFlags>::getInstance(); }
    engine::KeyValueStore& store() { return engine::Director::getInstance().getKeyValueStore(); }

    // Built anew with the fixture for each test, before SetUp runs. The defaults test depends on a
    // store that starts without its keys, since it removes none itself.
    engine::Harness harness;
};

TEST_F(PlayerFlagsTest, FlagsReadTheirDefaultsAndSettersWriteTheirKeys) {
    struct Case {
        const char* key;
        bool fallback;
        std::function<bool(PlayerFlags&)> read;
        std::function<void(PlayerFlags&)> write;
        // The opposite of fallback in every row, so a setter that did nothing could not pass.
        bool written;
    };
    const Case cases[] = {
        {"FirstBoot", true, [](PlayerFlags& g) { return g.isFirstBoot(); }, [](PlayerFlags& g) { g.updateFirstBoot(); },
         false},
        {"is_consent", false, [](PlayerFlags& g) { return g.isConsent(); }, [](PlayerFlags& g) { g.updateConsent(); },
         true},
        {"playedTutorial", false, [](PlayerFlags& g) { return g.isTutorialPlayed(); },
         [](PlayerFlags& g) { g.markTutorialPlayed(); }, true},
        {"SoundEnable", true, [](PlayerFlags& g) { return g.isSoundEnabled(); },
         [](PlayerFlags& g) { g.setSoundEnabled(false); }, false},
        {"notWriteReview", true, [](PlayerFlags& g) { return g.isReviewUnwritten(); },
         [](PlayerFlags& g) { g.markReviewWritten(); }, false},
        {"CheckHint12-3", false, [](PlayerFlags& g) { return g.isCheckHint(12, 3); },
         [](PlayerFlags& g) { g.checkHint(12, 3); }, true},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(store().contains(c.key)) << c.key;
        EXPECT_EQ(c.read(game()), c.fallback) << c.key;
        c.write(game());
        EXPECT_TRUE(store().contains(c.key)) << c.key;
        // The default handed in is the wrong answer, so a missing key fails here too.
        EXPECT_EQ(store().getBool(c.key, !c.written), c.written) << c.key;
        EXPECT_EQ(c.read(game()), c.written) << c.key;
    }
}

TEST_F(PlayerFlagsTest, GettersReadTheStoreOnEveryCall) {
    EXPECT_TRUE(game().isSoundEnabled());
    // Written behind the game's back: a getter that kept its first answer would still say true.
    store().setBool("SoundEnable", false);
    EXPECT_FALSE(game().isSoundEnabled());
    game().setSoundEnabled(true);
    EXPECT_TRUE(store().getBool("SoundEnable", false));

    store().setBool("CheckHint1-23", true);
    EXPECT_TRUE(game().isCheckHint(1, 23));
    EXPECT_FALSE(game().isCheckHint(12, 3));  // the separator keeps 1-23 and 12-3 apart
    game().checkHint(-1, 0);
    EXPECT_TRUE(store().getBool("CheckHint-1-0", false));
}

TEST_F(PlayerFlagsTest, ReachedToThresholdIsDueEveryReviewCountCalls) {
    struct Case {
        std::optional<int> reviewCount;
        std::vector<bool> results;
        // Count left in the store after each call. With an interval of 3 it goes 1, 2, and the
        // third call reaches 3, returns true and stores 0. Needs as many entries as results, as
        // one index walks both.
        std::vector<int> stored;
    };
    const Case cases[] = {
        {3, {false, false, true, false, false, true}, {1, 2, 0, 1, 2, 0}},
        {2, {false, true, false}, {1, 0, 1}},
        {1, {true, true}, {0, 0}},
        {0, {true, true}, {0, 0}},  // a document without review_count: always due
        {-4, {true}, {0}},
        {std::nullopt, {false, false, false}, {1, 2, 3}},  // no document read: counted, never due
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reviewCount ? std::to_string(*c.reviewCount) : "none");
        // Each case counts from nothing; the one with interval 2 leaves a 1 behind.
        store().remove("reachedToThreshold");
        for (size_t i = 0; i < c.results.size(); ++i) {
            EXPECT_EQ(game().reachedReviewThreshold(c.reviewCount), c.results[i]) << "call " << i;
            EXPECT_EQ(store().getInt("reachedToThreshold", -1), c.stored[i]) << "call " << i;
        }
    }
}

TEST_F(PlayerFlagsTest, ReachedToThresholdContinuesFromTheStoredCountAndSurvivesABrokenOne) {
    // From 3, the first call makes 4, short of 5, and the second makes 5 and is due.
    store().setInt("reachedToThreshold", 3);
    EXPECT_FALSE(game().reachedReviewThreshold(5));
    EXPECT_TRUE(game().reachedReviewThreshold(5));

    // The largest 32-bit int: one more would overflow, so the count stays put until a call with an
    // interval finds it due and sets it to 0.
    store().setInt("reachedToThreshold", 2147483647);
    EXPECT_FALSE(game().reachedReviewThreshold(std::nullopt));
    EXPECT_EQ(store().getInt("reachedToThreshold", -1), 2147483647);
    EXPECT_TRUE(game().reachedReviewThreshold(5));
    EXPECT_EQ(store().getInt("reachedToThreshold", -1), 0);
}

}  // namespace
