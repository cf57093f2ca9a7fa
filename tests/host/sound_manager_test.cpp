/*
 * Exercises the sound singleton and reads the results back from the engine's audio engine, which
 * records what was preloaded and played and whether music is running. The on/off setting lives in
 * a third object, the player flags, so the tests change it either there or through the manager's
 * own switch and then look at both. Play records pile up during a test, so a test clears them
 * before the step whose records it wants to count.
 */
#include "host/sound_manager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "player/player_flags.h"
#include "engine/core/director.h"
#include "engine/platform/audio_engine.h"
#include "engine/platform/file_utils.h"
#include "engine/testing/harness.h"

namespace {

using Kind = engine::AudioEngine::PlayRecord::Kind;
using SeType = SoundManager::SeType;

class SoundManagerTest : public ::testing::Test {
protected:
    engine::AudioEngine& audio() { return engine::Director::getInstance().getAudioEngine(); }
    SoundManager& sound() { return Singleton<SoundManager>::getInstance(); }
    PlayerFlags& game() { return Singleton<PlayerFlags>::getInstance(); }

    engine::Harness harness;
};

TEST_F(SoundManagerTest, InitializePreloadsTheMusicThenTheEffectsInTableOrder) {
    sound().initialize();
    EXPECT_EQ(audio().preloaded(), (std::vector<std::string>{"bgm.mp3", "correct_answer.mp3", "incorrect_answer.mp3",
                                                             "play_tap.mp3", "tap.mp3"}));
    EXPECT_TRUE(audio().history().empty());
}

TEST_F(SoundManagerTest, EffectsPlayOnceWhileSoundIsOn) {
    struct Case {
        SeType type;
        const char* file;
    };
    const Case cases[] = {
        {SeType::CorrectAnswer, "correct_answer.mp3"},
        {SeType::IncorrectAnswer, "incorrect_answer.mp3"},
        {SeType::PlayTap, "play_tap.mp3"},
        {SeType::Tap, "tap.mp3"},
        {static_cast<SeType>(7), ""},  // any other value hands over the empty name
    };
    for (const Case& c : cases) {
        // Without this the records of earlier cases would stay, and history()[0] would not be the
        // call just made.
        audio().clearHistory();
        sound().playSe(c.type);
        ASSERT_EQ(audio().history().size(), 1u) << c.file;
        EXPECT_EQ(audio().history()[0].kind, Kind::Effect);
        EXPECT_EQ(audio().history()[0].path, c.file);
        EXPECT_FALSE(audio().history()[0].loop);
    }
}

TEST_F(SoundManagerTest, TheSoundSwitchGatesEveryCall) {
    // A music file that resolves, so "playing" means something without an audio device.
    std::ofstream(harness.writablePath() + "bgm.mp3") << "";
    engine::Director::getInstance().getFileUtils().addSearchPath(harness.writablePath());
    // The record keeps the bare name, although the file is found through the search path added
    // above.
    sound().playBgm();
    ASSERT_EQ(audio().history().size(), 1u);
    EXPECT_EQ(audio().history()[0].kind, Kind::Music);
    EXPECT_EQ(audio().history()[0].path, "bgm.mp3");
    EXPECT_TRUE(audio().history()[0].loop);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());

    game().setSoundEnabled(false);
    audio().clearHistory();
    // The range runs up to 7, the value used above for an unknown effect, so the switch is shown
    // to silence that one too.
    for (int type = 0; type <= 7; ++type) {
        sound().playSe(static_cast<SeType>(type));
    }
    EXPECT_TRUE(audio().history().empty());
    // Switched off, playBgm stops what is still playing.
    sound().playBgm();
    // Stopping music adds no record, so the history stays empty while the playing state changes.
    EXPECT_TRUE(audio().history().empty());
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());

    game().setSoundEnabled(true);
    sound().playBgm();
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    sound().stopBgm();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
}

TEST_F(SoundManagerTest, TheSwitchClicksUnderTheOldSettingAndTheMusicFollows) {
    std::ofstream(harness.writablePath() + "bgm.mp3") << "";
    engine::Director::getInstance().getFileUtils().addSearchPath(harness.writablePath());
    sound().playBgm();
    audio().clearHistory();

    // The return value is the new setting, here false. Only the click leaves a record, because
    // stopping the music leaves none.
    EXPECT_FALSE(sound().switchSound());  // on -> off: the click still sounds
    EXPECT_FALSE(game().isSoundEnabled());
    ASSERT_EQ(audio().history().size(), 1u);
    EXPECT_EQ(audio().history()[0].path, "tap.mp3");
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());

    audio().clearHistory();
    EXPECT_TRUE(sound().switchSound());  // off -> on: silent, then the music comes back
    EXPECT_TRUE(game().isSoundEnabled());
    // A single record of kind Music proves that no click was played: the click is judged by the
    // setting before the change, which was off.
    ASSERT_EQ(audio().history().size(), 1u);
    EXPECT_EQ(audio().history()[0].kind, Kind::Music);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
}

}  // namespace
