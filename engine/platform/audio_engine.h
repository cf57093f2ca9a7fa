// audio_engine.h — one background-music channel and fire-and-forget effects, MP3 files mixed
// by the engine on SDL's audio device: the music streamed (decoded a block at a time on the
// audio thread), each effect decoded whole at its first play.
// Without an audio device (CI, headless) every call still works and is recorded, silently.
// Paths are resolved through the file utilities' search paths; a missing or broken file is
// logged and played as nothing. Depends on SDL2, and on ALSA in the .cpp where the build has it.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class FileUtils;

class AudioEngine {
public:
    // What the engine was asked to play, newest last; kept so tests can check what sounded.
    struct PlayRecord {
        enum class Kind { Music, Effect } kind;
        std::string path;
        bool loop;
    };

    explicit AudioEngine(const FileUtils& files);
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // A device being closed on a thread of its own; wait() (or the destructor) returns once it
    // is closed and the audio subsystem is let go. Taking over another closing waits for the
    // one held first.
    class DeviceClosing {
    public:
        DeviceClosing() = default;
        explicit DeviceClosing(std::thread closer) : closer_(std::move(closer)) {}
        DeviceClosing(DeviceClosing&&) = default;
        DeviceClosing& operator=(DeviceClosing&& other);
        ~DeviceClosing() { wait(); }
        void wait();

    private:
        std::thread closer_;
    };

    // Opens the audio device; false (and silent mode) when there is none.
    bool openDevice();
    // Opens the audio device on a thread of its own, so that the sound system's start does not
    // hold up the caller; no device is silent mode, as with openDevice. Until the device is open
    // the engine plays as without one: the music asked meanwhile starts when it opens, and
    // effects asked meanwhile are dropped (they would be heard late).
    void openDeviceInBackground();
    // True once the device is open.
    bool hasDevice() const;
    // Silences the sound at once and closes the device on a thread of its own (SDL lets the
    // output drain for two buffers first); the engine goes on silent, without a device.
    DeviceClosing closeDeviceAside();

    // Names a music file ahead of its first play (a missing one is logged now); the file is
    // opened when it first plays, which costs well under a millisecond.
    void preloadBackgroundMusic(const std::string& path);
    // Starts the music on its one channel, replacing what played; a missing file stops it.
    void playBackgroundMusic(const std::string& path, bool loop);
    // Stops the music; its file stays open unless releaseData.
    void stopBackgroundMusic(bool releaseData = false);
    // True while music plays (without a device: between a play and a stop).
    bool isBackgroundMusicPlaying() const;

    // Names an effect file ahead of its first play (a missing one is logged now); effects are
    // short, and decoding one at its first play costs well under a millisecond.
    void preloadEffect(const std::string& path);
    // Plays an effect; returns its id (0 when it could not play). pitch 1 is unchanged,
    // pan -1..1, gain 0..1. Without a device, an effect whose file exists "plays" and gets an id.
    // Every one of the 16 effect channels busy: the effect is dropped (0).
    // NOTE: pitch is not applied; the mixer does not resample one channel.
    unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.0f,
                        float pan = 0.0f, float gain = 1.0f);
    // Stops every effect that is playing.
    void stopAllEffects();

    // The latest kKeptPlays at least, oldest first; older ones are let go, so a session holds no
    // more than twice this many however long it plays.
    static constexpr size_t kKeptPlays = 64;
    const std::vector<PlayRecord>& history() const { return history_; }
    void clearHistory() { history_.clear(); }
    // Paths preloaded so far (music and effects).
    const std::vector<std::string>& preloaded() const { return preloaded_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<PlayRecord> history_;
    void remember(PlayRecord record);
    std::vector<std::string> preloaded_;
};

}  // namespace engine
