#include "engine/platform/audio_engine.h"

#include <SDL.h>
#ifdef ENAZO_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#include <algorithm>
#include <map>
#include <mutex>

#include "engine/core/log.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/mp3_decoder.h"
#include "engine/platform/sound_mix.h"

namespace engine {

namespace {

constexpr int kEffectChannels = 16;
// A buffer of 512 frames (about 12 ms) keeps a tap's click within a frame of the touch, and
// the two buffers SDL lets drain when the device closes short.
constexpr size_t kBufferFrames = 512;

// Clamps to [lo, hi]; NaN (a caller's division gone wrong) becomes `fallback`.
float clampOr(float v, float lo, float hi, float fallback) {
    return v == v ? std::clamp(v, lo, hi) : fallback;
}

#ifdef ENAZO_HAVE_ALSA
// ALSA prints its own lines on stderr for every device it fails to find while SDL looks for
// one; the engine says once, below, that sound stays silent. Where there is no ALSA (a phone)
// SDL's own driver says nothing of the kind.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa(bool silent) {
    snd_lib_error_set_handler(silent ? ignoreAlsaError : nullptr);
}
#else
void silenceAlsa(bool) {}
#endif

// SDL keeps state of its own (its error text) for every thread that calls it, and frees it by
// itself only for the threads it started: ours hand it back as they end.
struct SdlThreadState {
    ~SdlThreadState() { SDL_TLSCleanup(); }
};

}  // namespace

struct AudioEngine::Impl {
    // One effect channel: the decoded effect it plays (null when free) and where it is.
    struct Voice {
        const std::vector<int16_t>* samples = nullptr;
        size_t position = 0;  // in frames
        bool loop = false;
        float left = 1.0f;
        float right = 1.0f;
    };

    const FileUtils& files;
    // Held by every call of the engine's and by the opening thread when it hands the device
    // over; the audio thread only takes the device's own lock.
    mutable std::mutex lock;
    std::thread opener;
    SDL_AudioDeviceID device = 0;
    std::map<std::string, std::unique_ptr<Mp3Stream>> music;  // opened tracks by full path
    std::map<std::string, std::vector<int16_t>> effects;      // decoded effects by full path
    std::string currentMusic;                                 // full path of the last track started
    bool silentMusicPlaying = false;                          // what "playing" means without a device
    bool silentMusicLoops = false;                            // and whether it loops
    unsigned nextEffectId = 1;

    // Shared with the audio thread: changed only under the device's lock.
    Mp3Stream* playingMusic = nullptr;
    bool musicLoops = false;
    Voice voices[kEffectChannels];

    // The audio thread's own, sized before the device starts.
    std::vector<int16_t> musicBlock;
    std::vector<MixSource> sources;

    explicit Impl(const FileUtils& f) : files(f) {}

    ~Impl() {
        finishOpening();
        if (!device) return;
        SDL_CloseAudioDevice(device);  // the audio thread ends before the sounds are freed
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Waits for a device being opened in the background; called without `lock` held.
    void finishOpening() {
        if (opener.joinable()) opener.join();
    }

    // Opens the output, paused, with ALSA's own complaints silenced for the time of the
    // search; 0 (said in the log) when there is none. Touches nothing of the engine's.
    SDL_AudioDeviceID openPaused() {
        SDL_AudioDeviceID opened = 0;
        silenceAlsa(true);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want{};
            want.freq = kMp3OutputRate;
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            want.samples = kBufferFrames;
            want.callback = &Impl::fill;
            want.userdata = this;
            // Without an obtained spec SDL converts to whatever the hardware takes.
            opened = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
            if (!opened) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        silenceAlsa(false);
        if (!opened) log("no sound device (%s); the game goes on silent", SDL_GetError());
        return opened;
    }

    // Takes the opened device into use, under `lock`: the music asked while there was none
    // starts, and the device runs.
    void install(SDL_AudioDeviceID opened) {
        musicBlock.resize(2 * kBufferFrames);
        sources.reserve(2 * kEffectChannels + 1);
        device = opened;
        if (silentMusicPlaying) {
            silentMusicPlaying = false;
            playingMusic = loadMusic(currentMusic);
            musicLoops = silentMusicLoops;
        }
        SDL_PauseAudioDevice(device, 0);
    }

    static void fill(void* self, Uint8* stream, int bytes) {
        static_cast<Impl*>(self)->mix(reinterpret_cast<int16_t*>(stream),
                                      static_cast<size_t>(bytes) / (2 * sizeof(int16_t)));
    }

    // On the audio thread, under the device's lock.
    void mix(int16_t* out, size_t frames) {
        while (frames > 0) {
            const size_t block = std::min(frames, kBufferFrames);
            sources.clear();
            addMusic(block);
            addEffects(block);
            mixSources(sources, out, block);
            out += 2 * block;
            frames -= block;
        }
    }

    // The next stretch of the music; a looping track starts over at its end, another stops.
    void addMusic(size_t frames) {
        if (!playingMusic) return;
        size_t got = playingMusic->read(musicBlock.data(), frames);
        while (got < frames && musicLoops && playingMusic->rewind()) {
            const size_t more = playingMusic->read(musicBlock.data() + 2 * got, frames - got);
            if (more == 0) break;  // nothing to play from the start either
            got += more;
        }
        if (got < frames) playingMusic = nullptr;
        if (got > 0) sources.push_back({musicBlock.data(), got, 0, 1.0f, 1.0f});
    }

    // The next stretch of every effect playing; an effect ending frees its channel.
    void addEffects(size_t frames) {
        for (Voice& v : voices) {
            size_t at = 0;
            while (v.samples && at < frames) {
                const size_t length = v.samples->size() / 2;
                const size_t n = std::min(length - v.position, frames - at);
                sources.push_back({v.samples->data() + 2 * v.position, n, at, v.left, v.right});
                at += n;
                v.position += n;
                if (v.position < length) continue;
                v.position = 0;
                if (!v.loop) v.samples = nullptr;
            }
        }
    }

    void stopMusic() {
        if (!device) return;
        SDL_LockAudioDevice(device);
        playingMusic = nullptr;
        SDL_UnlockAudioDevice(device);
    }

    // The full path of a sound, or empty (logged) when no search path has it.
    std::string resolve(const std::string& path) const {
        std::string full = files.fullPathForFilename(path);
        if (full.empty()) log("sound file not found: \"%s\"", path.c_str());
        return full;
    }

    // A track at its start, opened now or kept from an earlier play; only while none plays.
    Mp3Stream* loadMusic(const std::string& full) {
        auto it = music.find(full);
        if (it != music.end() && it->second->rewind()) return it->second.get();
        auto track = std::make_unique<Mp3Stream>();
        if (!track->open(full)) {
            log("cannot load music %s: %s", full.c_str(), track->error().c_str());
            if (it != music.end()) music.erase(it);
            return nullptr;
        }
        return (music[full] = std::move(track)).get();
    }

    // An effect decoded whole at its first play. The audio thread reads the decoded samples
    // of other entries meanwhile, which an insertion into the map leaves in place.
    const std::vector<int16_t>* loadEffect(const std::string& full) {
        auto it = effects.find(full);
        if (it != effects.end()) return &it->second;
        std::vector<int16_t> samples;
        std::string error;
        if (!decodeMp3(full, samples, error)) {
            log("cannot load effect %s: %s", full.c_str(), error.c_str());
            return nullptr;
        }
        return &(effects[full] = std::move(samples));
    }
};

void AudioEngine::DeviceClosing::wait() {
    if (!closer_.joinable()) return;
    closer_.join();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioEngine::DeviceClosing& AudioEngine::DeviceClosing::operator=(DeviceClosing&& other) {
    if (this != &other) {
        wait();
        closer_ = std::move(other.closer_);
    }
    return *this;
}

AudioEngine::AudioEngine(const FileUtils& files) : impl_(std::make_unique<Impl>(files)) {}
AudioEngine::~AudioEngine() = default;

bool AudioEngine::openDevice() {
    impl_->finishOpening();
    std::lock_guard<std::mutex> hold(impl_->lock);
    if (impl_->device) return true;
    const SDL_AudioDeviceID opened = impl_->openPaused();
    if (!opened) return false;
    impl_->install(opened);
    return true;
}

void AudioEngine::openDeviceInBackground() {
#ifdef __EMSCRIPTEN__
    // The browser's sound lives on its main thread, which is the engine thread there.
    openDevice();
#else
    std::lock_guard<std::mutex> hold(impl_->lock);
    if (impl_->device || impl_->opener.joinable()) return;
    Impl* impl = impl_.get();
    impl_->opener = std::thread([impl] {
        SdlThreadState released;
        const SDL_AudioDeviceID opened = impl->openPaused();
        if (!opened) return;
        std::lock_guard<std::mutex> installing(impl->lock);
        impl->install(opened);
    });
#endif
}

bool AudioEngine::hasDevice() const {
    std::lock_guard<std::mutex> hold(impl_->lock);
    return impl_->device != 0;
}

AudioEngine::DeviceClosing AudioEngine::closeDeviceAside() {
    impl_->finishOpening();
    std::lock_guard<std::mutex> hold(impl_->lock);
    const SDL_AudioDeviceID closing = impl_->device;
    if (!closing) return DeviceClosing();
    // Once paused, SDL no longer calls the mixer: the sounds can go while the device closes.
    SDL_PauseAudioDevice(closing, 1);
    impl_->device = 0;
    impl_->playingMusic = nullptr;
    for (Impl::Voice& v : impl_->voices) v.samples = nullptr;
    return DeviceClosing(std::thread([closing] {
        SdlThreadState released;
        SDL_CloseAudioDevice(closing);
    }));
}

void AudioEngine::preloadBackgroundMusic(const std::string& path) {
    preloaded_.push_back(path);
    std::lock_guard<std::mutex> hold(impl_->lock);
    impl_->resolve(path);
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    history_.push_back({PlayRecord::Kind::Music, path, loop});
    std::lock_guard<std::mutex> hold(impl_->lock);
    const std::string full = impl_->resolve(path);
    impl_->silentMusicPlaying = false;
    impl_->stopMusic();
    if (full.empty()) return;
    impl_->currentMusic = full;
    if (!impl_->device) {
        impl_->silentMusicPlaying = true;
        impl_->silentMusicLoops = loop;
        return;
    }
    Mp3Stream* track = impl_->loadMusic(full);
    if (!track) return;
    SDL_LockAudioDevice(impl_->device);
    impl_->playingMusic = track;
    impl_->musicLoops = loop;
    SDL_UnlockAudioDevice(impl_->device);
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    std::lock_guard<std::mutex> hold(impl_->lock);
    impl_->silentMusicPlaying = false;
    impl_->stopMusic();
    if (releaseData) impl_->music.erase(impl_->currentMusic);
}

bool AudioEngine::isBackgroundMusicPlaying() const {
    std::lock_guard<std::mutex> hold(impl_->lock);
    if (!impl_->device) return impl_->silentMusicPlaying;
    SDL_LockAudioDevice(impl_->device);
    const bool playing = impl_->playingMusic != nullptr;
    SDL_UnlockAudioDevice(impl_->device);
    return playing;
}

void AudioEngine::preloadEffect(const std::string& path) {
    preloaded_.push_back(path);
    std::lock_guard<std::mutex> hold(impl_->lock);
    impl_->resolve(path);
}

unsigned AudioEngine::playEffect(const std::string& path, bool loop, float /*pitch*/, float pan,
                                 float gain) {
    history_.push_back({PlayRecord::Kind::Effect, path, loop});
    std::lock_guard<std::mutex> hold(impl_->lock);
    const std::string full = impl_->resolve(path);
    if (full.empty()) return 0;
    // Without a device (none, or one still opening) the effect "plays" silently.
    if (!impl_->device) return impl_->nextEffectId++;

    const std::vector<int16_t>* samples = impl_->loadEffect(full);
    if (!samples) return 0;
    Impl::Voice voice;
    voice.samples = samples;
    voice.loop = loop;
    panGains(clampOr(gain, 0.0f, 1.0f, 1.0f), clampOr(pan, -1.0f, 1.0f, 0.0f), voice.left, voice.right);
    SDL_LockAudioDevice(impl_->device);
    auto* free = std::find_if(std::begin(impl_->voices), std::end(impl_->voices),
                              [](const Impl::Voice& v) { return v.samples == nullptr; });
    const bool placed = free != std::end(impl_->voices);
    if (placed) *free = voice;
    SDL_UnlockAudioDevice(impl_->device);
    return placed ? impl_->nextEffectId++ : 0;  // every channel busy: the effect is dropped
}

void AudioEngine::stopAllEffects() {
    std::lock_guard<std::mutex> hold(impl_->lock);
    if (!impl_->device) return;
    SDL_LockAudioDevice(impl_->device);
    for (Impl::Voice& v : impl_->voices) v.samples = nullptr;
    SDL_UnlockAudioDevice(impl_->device);
}

}  // namespace engine
