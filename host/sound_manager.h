// sound_manager.h — the background music and the four effects, gated by the player's sound
// switch ("SoundEnable") on every call. Files are found through the "sound" search path.
#pragma once

#include <cstdint>

#include "util/singleton.h"

namespace engine {
class AudioEngine;
}

class SoundManager {
public:
    enum class SeType : int32_t { CorrectAnswer = 0, IncorrectAnswer = 1, PlayTap = 2, Tap = 3 };

    // Takes the engine's audio engine; preloads "bgm.mp3" and the four effects.
    void initialize();
    // Plays "bgm.mp3" looping when sound is on; otherwise stops the music (data kept).
    void playBgm();
    void stopBgm();
    // Plays the effect once when sound is on.
    void playSe(SeType type);

private:
    friend class Singleton<SoundManager>;
    SoundManager() = default;
    engine::AudioEngine* audio = nullptr;
};
