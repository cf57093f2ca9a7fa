#include "engine/platform/audio_engine.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

#include "engine/platform/file_utils.h"
#include "tests/platform/temp_dir.h"

namespace {

using engine::AudioEngine;
using Record = AudioEngine::PlayRecord;
using platform_test::TempDir;

// A short mono 16-bit WAV of silence, which both the music and the effect loaders read.
std::string silentWav(int samples) {
    auto le = [](uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    const uint32_t dataBytes = static_cast<uint32_t>(samples) * 2;
    return "RIFF" + le(36 + dataBytes, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) +
           le(22050, 4) + le(44100, 4) + le(2, 2) + le(16, 2) + "data" + le(dataBytes, 4) +
           std::string(dataBytes, '\0');
}

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.put("sound/bgm.wav", silentWav(22050));
        tmp.put("sound/tap.wav", silentWav(2205));
        files.setResourceRoot(tmp.path());
        files.addSearchPath("sound");
    }

    TempDir tmp;
    engine::FileUtils files;
};

// The history as readable lines, so a mismatch shows what was played.
std::vector<std::string> lines(const std::vector<Record>& history) {
    std::vector<std::string> out;
    for (const auto& r : history) {
        out.push_back(std::string(r.kind == Record::Kind::Music ? "music " : "effect ") + r.path +
                      (r.loop ? " loop" : ""));
    }
    return out;
}

TEST_F(AudioEngineTest, WithoutADeviceEveryCallWorksAndIsRecorded) {
    AudioEngine audio(files);
    EXPECT_FALSE(audio.hasDevice());
    audio.preloadBackgroundMusic("bgm.wav");
    audio.preloadEffect("tap.wav");
    audio.preloadEffect("missing.mp3");
    EXPECT_EQ(audio.preloaded(), (std::vector<std::string>{"bgm.wav", "tap.wav", "missing.mp3"}));

    audio.playBackgroundMusic("bgm.wav", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("missing.mp3", true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    const unsigned first = audio.playEffect("tap.wav");
    const unsigned second = audio.playEffect("tap.wav", true, 1.0f, -1.0f, 0.5f);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(audio.playEffect("missing.mp3"), 0u);
    EXPECT_EQ(audio.playEffect(""), 0u);
    audio.stopAllEffects();

    EXPECT_EQ(lines(audio.history()),
              (std::vector<std::string>{"music bgm.wav loop", "music missing.mp3 loop",
                                        "effect tap.wav", "effect tap.wav loop",
                                        "effect missing.mp3", "effect "}));
    audio.clearHistory();
    EXPECT_TRUE(audio.history().empty());
}

// A machine without a sound card: ALSA finds no device, and all the player reads is one line.
TEST_F(AudioEngineTest, NoSoundCardIsOneLineAndSilence) {
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    AudioEngine audio(files);
    ::testing::internal::CaptureStderr();
    const bool opened = audio.openDevice();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (before) setenv("SDL_AUDIODRIVER", saved.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
    if (opened) GTEST_SKIP() << "this machine has a sound card";

    EXPECT_FALSE(audio.hasDevice());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("the game goes on silent"), std::string::npos) << err;
    audio.playEffect("tap.wav");
    EXPECT_EQ(lines(audio.history()), (std::vector<std::string>{"effect tap.wav"}));
}

TEST_F(AudioEngineTest, PlaysThroughADevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    AudioEngine audio(files);
    if (!audio.openDevice()) GTEST_SKIP() << "no audio driver at all, not even the dummy one";
    EXPECT_TRUE(audio.hasDevice());

    audio.preloadBackgroundMusic("bgm.wav");
    audio.playBackgroundMusic("bgm.wav", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("bgm.wav", true);  // from the data kept loaded
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic(true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("bgm.wav", false);  // loaded again after the release
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("missing.mp3", true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying()) << "a missing track stops the old one";

    audio.preloadEffect("tap.wav");
    EXPECT_NE(audio.playEffect("tap.wav"), 0u);
    EXPECT_NE(audio.playEffect("tap.wav", true, 2.0f, 1.0f, 0.25f), 0u);
    EXPECT_NE(audio.playEffect("tap.wav", false, 1.0f, 0.0f / 0.0f, 3.0f), 0u);
    EXPECT_EQ(audio.playEffect("missing.mp3"), 0u);
    tmp.put("sound/broken.wav", "RIFF and nothing else");
    EXPECT_EQ(audio.playEffect("broken.wav"), 0u);
    audio.stopAllEffects();
    EXPECT_EQ(audio.history().size(), 9u);
}

}  // namespace
