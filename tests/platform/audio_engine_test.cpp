#include "engine/platform/audio_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

#include "engine/platform/file_utils.h"
#include "engine/platform/mp3_decoder.h"
#include "tests/platform/temp_dir.h"

namespace {

using engine::AudioEngine;
using Record = AudioEngine::PlayRecord;
using platform_test::TempDir;

// The game's own sounds: a 0.07 s tap and 24 s of music.
std::string gameSound(const std::string& name) {
    std::ifstream in(std::string(ENAZO_SOURCE_DIR) + "/resources/sound/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

// SDL_AUDIODRIVER set for the time of one test, then put back as it was.
class AudioDriver {
public:
    explicit AudioDriver(const char* name) {
        const char* before = std::getenv("SDL_AUDIODRIVER");
        had_ = before != nullptr;
        if (had_) saved_ = before;
        setenv("SDL_AUDIODRIVER", name, 1);
    }
    ~AudioDriver() {
        if (had_) setenv("SDL_AUDIODRIVER", saved_.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
    }
    AudioDriver(const AudioDriver&) = delete;
    AudioDriver& operator=(const AudioDriver&) = delete;

private:
    bool had_ = false;
    std::string saved_;
};

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        tmp.put("sound/bgm.mp3", gameSound("bgm.mp3"));
        tmp.put("sound/tap.mp3", gameSound("tap.mp3"));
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
    audio.preloadBackgroundMusic("bgm.mp3");
    audio.preloadEffect("tap.mp3");
    audio.preloadEffect("missing.mp3");
    EXPECT_EQ(audio.preloaded(), (std::vector<std::string>{"bgm.mp3", "tap.mp3", "missing.mp3"}));

    audio.playBackgroundMusic("bgm.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("missing.mp3", true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());

    const unsigned first = audio.playEffect("tap.mp3");
    const unsigned second = audio.playEffect("tap.mp3", true, 1.0f, -1.0f, 0.5f);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(audio.playEffect("missing.mp3"), 0u);
    EXPECT_EQ(audio.playEffect(""), 0u);
    audio.stopAllEffects();

    EXPECT_EQ(lines(audio.history()),
              (std::vector<std::string>{"music bgm.mp3 loop", "music missing.mp3 loop",
                                        "effect tap.mp3", "effect tap.mp3 loop",
                                        "effect missing.mp3", "effect "}));
    audio.clearHistory();
    EXPECT_TRUE(audio.history().empty());

    // A long session keeps the latest plays, not every one.
    for (size_t i = 0; i < 3 * AudioEngine::kKeptPlays; ++i) audio.playEffect(i % 2 ? "tap.mp3" : "missing.mp3");
    EXPECT_GE(audio.history().size(), AudioEngine::kKeptPlays);
    EXPECT_LE(audio.history().size(), 2 * AudioEngine::kKeptPlays);
    EXPECT_EQ(audio.history().back().path, "tap.mp3");
}

// A machine without a sound card: ALSA finds no device, and all the player reads is one line.
TEST_F(AudioEngineTest, NoSoundCardIsOneLineAndSilence) {
    AudioDriver alsa("alsa");
    AudioEngine audio(files);
    ::testing::internal::CaptureStderr();
    const bool opened = audio.openDevice();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (opened) GTEST_SKIP() << "this machine has a sound card";

    EXPECT_FALSE(audio.hasDevice());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("the game goes on silent"), std::string::npos) << err;
    audio.playEffect("tap.mp3");
    EXPECT_EQ(lines(audio.history()), (std::vector<std::string>{"effect tap.mp3"}));
}

TEST_F(AudioEngineTest, PlaysThroughADevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    AudioEngine audio(files);
    if (!audio.openDevice()) GTEST_SKIP() << "no audio driver at all, not even the dummy one";
    EXPECT_TRUE(audio.hasDevice());

    audio.preloadBackgroundMusic("bgm.mp3");
    audio.playBackgroundMusic("bgm.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("bgm.mp3", true);  // from the file kept open
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic(true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("bgm.mp3", false);  // opened again after the release
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.playBackgroundMusic("missing.mp3", true);
    EXPECT_FALSE(audio.isBackgroundMusicPlaying()) << "a missing track stops the old one";

    audio.preloadEffect("tap.mp3");
    EXPECT_NE(audio.playEffect("tap.mp3"), 0u);
    EXPECT_NE(audio.playEffect("tap.mp3", true, 2.0f, 1.0f, 0.25f), 0u);
    EXPECT_NE(audio.playEffect("tap.mp3", false, 1.0f, 0.0f / 0.0f, 3.0f), 0u);
    EXPECT_EQ(audio.playEffect("missing.mp3"), 0u);
    audio.stopAllEffects();
    EXPECT_EQ(audio.history().size(), 8u);
}

// A damaged or foreign file is one line in the log and silence, and stops the music before it.
TEST_F(AudioEngineTest, ABrokenFileIsLoggedAndSilent) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    tmp.put("sound/broken.mp3", "RIFF and nothing else");
    tmp.put("sound/empty.mp3", "");
    AudioEngine audio(files);
    if (!audio.openDevice()) GTEST_SKIP() << "no audio driver at all, not even the dummy one";

    ::testing::internal::CaptureStderr();
    audio.playBackgroundMusic("bgm.mp3", true);
    audio.playBackgroundMusic("broken.mp3", true);
    const bool playing = audio.isBackgroundMusicPlaying();
    const unsigned broken = audio.playEffect("broken.mp3");
    const unsigned empty = audio.playEffect("empty.mp3");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(playing);
    EXPECT_EQ(broken, 0u);
    EXPECT_EQ(empty, 0u);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;
    EXPECT_NE(err.find("cannot load music " + tmp.file("sound/broken.mp3")), std::string::npos) << err;
    EXPECT_NE(err.find("cannot load effect " + tmp.file("sound/empty.mp3")), std::string::npos) << err;
    EXPECT_NE(audio.playEffect("tap.mp3"), 0u) << "good files still play";
}

// Music that does not loop ends by itself; looping music goes on past its end.
TEST_F(AudioEngineTest, MusicEndsUnlessItLoops) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    AudioEngine audio(files);
    if (!audio.openDevice()) GTEST_SKIP() << "no audio driver at all, not even the dummy one";
    auto playingAfter = [&](int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return audio.isBackgroundMusicPlaying();
    };
    audio.playBackgroundMusic("tap.mp3", true);  // 0.07 s as a track
    EXPECT_TRUE(playingAfter(400));
    audio.playBackgroundMusic("tap.mp3", false);
    bool playing = true;
    for (int i = 0; i < 100 && playing; ++i) playing = playingAfter(20);
    EXPECT_FALSE(playing);
}

// What reaches the device: SDL's disk driver writes the mixed output to a file.
TEST_F(AudioEngineTest, TheOutputIsTheEffectAtItsGainAndPan) {
    const std::string out = tmp.file("out.raw");
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);  // faster than real time
    AudioDriver disk("disk");
    std::vector<int16_t> effect;
    std::string error;
    ASSERT_TRUE(engine::decodeMp3(tmp.file("sound/tap.mp3"), effect, error)) << error;
    {
        AudioEngine audio(files);
        if (!audio.openDevice()) GTEST_SKIP() << "SDL has no disk audio driver here";
        ASSERT_NE(audio.playEffect("tap.mp3", false, 1.0f, 0.5f, 0.5f), 0u);
        const size_t wanted = (effect.size() / 2 + 8 * 1024) * 4;  // the effect and a few buffers
        for (int i = 0; i < 500 && fileSize(out) < wanted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> written(bytes.size() / 2);
    std::memcpy(written.data(), bytes.data(), written.size() * 2);

    // Half the gain, panned halfway right: the left side at a quarter, the right at a half.
    std::vector<int16_t> expected;
    for (size_t i = 0; i < effect.size(); i += 2) {
        expected.push_back(static_cast<int16_t>(std::lround(effect[i] * 0.25f)));
        expected.push_back(static_cast<int16_t>(std::lround(effect[i + 1] * 0.5f)));
    }
    const auto start = std::search(written.begin(), written.end(), expected.begin(), expected.end());
    ASSERT_NE(start, written.end()) << "the effect is not in the " << written.size() / 2 << " frames written";
    EXPECT_TRUE(std::all_of(written.begin(), start, [](int16_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(start + expected.size(), written.end(), [](int16_t v) { return v == 0; }));
}

// Opened in the background: the music asked before the device is open comes out once it is,
// and closing aside silences the engine at once and lets the device finish on its own.
TEST_F(AudioEngineTest, MusicAskedWhileTheDeviceOpensComesOut) {
    const std::string out = tmp.file("out.raw");
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);
    AudioDriver disk("disk");
    std::vector<int16_t> track;
    std::string error;
    ASSERT_TRUE(engine::decodeMp3(tmp.file("sound/tap.mp3"), track, error)) << error;

    AudioEngine audio(files);
    audio.openDeviceInBackground();
    audio.playBackgroundMusic("tap.mp3", false);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    for (int i = 0; i < 500 && !audio.hasDevice(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!audio.hasDevice()) GTEST_SKIP() << "SDL has no disk audio driver here";
    const size_t wanted = (track.size() / 2 + 8 * 1024) * 4;
    for (int i = 0; i < 500 && fileSize(out) < wanted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    AudioEngine::DeviceClosing closing = audio.closeDeviceAside();
    EXPECT_FALSE(audio.hasDevice());
    audio.playBackgroundMusic("bgm.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying()) << "silent mode after the close";
    EXPECT_NE(audio.playEffect("tap.mp3"), 0u);
    closing.wait();

    std::ifstream in(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> written(bytes.size() / 2);
    std::memcpy(written.data(), bytes.data(), written.size() * 2);
    const auto start = std::search(written.begin(), written.end(), track.begin(), track.end());
    ASSERT_NE(start, written.end()) << "the track is not in the " << written.size() / 2 << " frames written";
    EXPECT_TRUE(std::all_of(start + track.size(), written.end(), [](int16_t v) { return v == 0; }))
        << "nothing after the track, not even what was asked after the close";
}

// Closing aside without a device, or a device still opening when the engine goes, is harmless.
TEST_F(AudioEngineTest, ClosingOrLeavingWithoutAnOpenDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    {
        AudioEngine audio(files);
        audio.closeDeviceAside().wait();
        EXPECT_FALSE(audio.hasDevice());
        audio.openDeviceInBackground();
    }
    AudioEngine audio(files);
    audio.openDeviceInBackground();
    audio.openDeviceInBackground();
    const bool opened = audio.openDevice();  // waits for the one being opened
    if (!opened) GTEST_SKIP() << "no audio driver at all, not even the dummy one";
    EXPECT_TRUE(audio.hasDevice());
    audio.closeDeviceAside().wait();
    EXPECT_FALSE(audio.hasDevice());

    // A closing handed over to a holder of another waits for that one first: the dummy driver
    // has one device, which opens again only once the first close has ended.
    ASSERT_TRUE(audio.openDevice());
    AudioEngine::DeviceClosing held = audio.closeDeviceAside();
    held = audio.closeDeviceAside();  // no device any more: nothing new to wait for
    EXPECT_TRUE(audio.openDevice());
    held = audio.closeDeviceAside();
}

}  // namespace
