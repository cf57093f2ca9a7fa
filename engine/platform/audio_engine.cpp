#include "engine/platform/audio_engine.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>
#include <algorithm>
#include <map>

#include "engine/core/log.h"
#include "engine/platform/file_utils.h"

namespace engine {

namespace {

constexpr int kEffectChannels = 16;

// Clamps to [lo, hi]; NaN (a caller's division gone wrong) becomes `fallback`.
float clampOr(float v, float lo, float hi, float fallback) {
    return v == v ? std::clamp(v, lo, hi) : fallback;
}

// ALSA prints its own lines on stderr for every device it fails to find while SDL looks for
// one; the engine says once, below, that sound stays silent.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Opens the mixer's output with ALSA's own complaints silenced for the time of the search.
bool openMixer() {
    snd_lib_error_set_handler(ignoreAlsaError);
    bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // A buffer of 1024 frames (about 23 ms) keeps a tap's click within a frame or two of the
    // touch; larger buffers are heard late.
    if (opened && Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        opened = false;
    }
    snd_lib_error_set_handler(nullptr);
    return opened;
}

}  // namespace

struct AudioEngine::Impl {
    const FileUtils& files;
    bool device = false;
    std::map<std::string, Mix_Music*> music;   // by full path
    std::map<std::string, Mix_Chunk*> chunks;  // by full path
    std::string currentMusic;                  // full path of the last track started
    bool silentMusicPlaying = false;           // what "playing" means without a device
    unsigned nextEffectId = 1;

    explicit Impl(const FileUtils& f) : files(f) {}

    ~Impl() {
        if (!device) return;
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& entry : chunks) Mix_FreeChunk(entry.second);
        for (auto& entry : music) Mix_FreeMusic(entry.second);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // The full path of a sound, or empty (logged) when no search path has it.
    std::string resolve(const std::string& path) const {
        std::string full = files.fullPathForFilename(path);
        if (full.empty()) log("sound file not found: \"%s\"", path.c_str());
        return full;
    }

    Mix_Music* loadMusic(const std::string& full) {
        auto it = music.find(full);
        if (it != music.end()) return it->second;
        Mix_Music* loaded = Mix_LoadMUS(full.c_str());
        if (!loaded) {
            log("cannot load music %s: %s", full.c_str(), Mix_GetError());
            return nullptr;
        }
        music[full] = loaded;
        return loaded;
    }

    Mix_Chunk* loadChunk(const std::string& full) {
        auto it = chunks.find(full);
        if (it != chunks.end()) return it->second;
        Mix_Chunk* loaded = Mix_LoadWAV(full.c_str());
        if (!loaded) {
            log("cannot load effect %s: %s", full.c_str(), Mix_GetError());
            return nullptr;
        }
        chunks[full] = loaded;
        return loaded;
    }
};

AudioEngine::AudioEngine(const FileUtils& files) : impl_(std::make_unique<Impl>(files)) {}
AudioEngine::~AudioEngine() = default;

bool AudioEngine::openDevice() {
    if (impl_->device) return true;
    if (!openMixer()) {
        log("no sound device (%s); the game goes on silent", SDL_GetError());
        return false;
    }
    Mix_AllocateChannels(kEffectChannels);
    impl_->device = true;
    return true;
}

bool AudioEngine::hasDevice() const { return impl_->device; }

void AudioEngine::preloadBackgroundMusic(const std::string& path) {
    preloaded_.push_back(path);
    const std::string full = impl_->resolve(path);
    if (!full.empty() && impl_->device) impl_->loadMusic(full);
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    history_.push_back({PlayRecord::Kind::Music, path, loop});
    const std::string full = impl_->resolve(path);
    impl_->silentMusicPlaying = false;
    if (full.empty()) {
        if (impl_->device) Mix_HaltMusic();
        return;
    }
    impl_->currentMusic = full;
    if (!impl_->device) {
        impl_->silentMusicPlaying = true;
        return;
    }
    Mix_Music* track = impl_->loadMusic(full);
    if (!track) {
        Mix_HaltMusic();
        return;
    }
    if (Mix_PlayMusic(track, loop ? -1 : 0) != 0) {
        log("cannot play music %s: %s", full.c_str(), Mix_GetError());
    }
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    impl_->silentMusicPlaying = false;
    if (!impl_->device) return;
    Mix_HaltMusic();
    if (!releaseData) return;
    auto it = impl_->music.find(impl_->currentMusic);
    if (it != impl_->music.end()) {
        Mix_FreeMusic(it->second);
        impl_->music.erase(it);
    }
}

bool AudioEngine::isBackgroundMusicPlaying() const {
    return impl_->device ? Mix_PlayingMusic() != 0 : impl_->silentMusicPlaying;
}

void AudioEngine::preloadEffect(const std::string& path) {
    preloaded_.push_back(path);
    const std::string full = impl_->resolve(path);
    if (!full.empty() && impl_->device) impl_->loadChunk(full);
}

unsigned AudioEngine::playEffect(const std::string& path, bool loop, float /*pitch*/, float pan,
                                 float gain) {
    history_.push_back({PlayRecord::Kind::Effect, path, loop});
    const std::string full = impl_->resolve(path);
    if (full.empty()) return 0;
    if (!impl_->device) return impl_->nextEffectId++;

    Mix_Chunk* chunk = impl_->loadChunk(full);
    if (!chunk) return 0;
    const int channel = Mix_GroupAvailable(-1);
    if (channel < 0) return 0;  // every channel busy: the effect is dropped
    // Volume and panning belong to the channel, which the last effect may have changed.
    gain = clampOr(gain, 0.0f, 1.0f, 1.0f);
    pan = clampOr(pan, -1.0f, 1.0f, 0.0f);
    Mix_Volume(channel, static_cast<int>(gain * MIX_MAX_VOLUME + 0.5f));
    const auto left = static_cast<Uint8>(255.0f * (pan > 0.0f ? 1.0f - pan : 1.0f) + 0.5f);
    const auto right = static_cast<Uint8>(255.0f * (pan < 0.0f ? 1.0f + pan : 1.0f) + 0.5f);
    Mix_SetPanning(channel, left, right);
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
        log("cannot play effect %s: %s", full.c_str(), Mix_GetError());
        return 0;
    }
    return impl_->nextEffectId++;
}

void AudioEngine::stopAllEffects() {
    if (impl_->device) Mix_HaltChannel(-1);
}

}  // namespace engine
