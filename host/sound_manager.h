// sound_manager.h — the background music and the four effects, gated by the player's sound
// switch ("SoundEnable") on every call. Files are found through the "sound" search path.
// Depends on the engine's audio engine (through the Director) and PlayerFlags.
#pragma once

#include <cstdint>
#include <string>

#include "util/singleton.h"

class SoundManager {
public:
    enum class SeType : int32_t { CorrectAnswer = 0, IncorrectAnswer = 1, PlayTap = 2, Tap = 3 };

    // Preloads "bgm.mp3", then the four effects in SeType order, into the engine's audio engine.
    void initialize();
    // Plays "bgm.mp3" looping when sound is on; otherwise stops the music (data kept).
    void playBgm();
    // Stops the music, keeping its data loaded.
    void stopBgm();
    // Plays the effect once when sound is on.
    void playSe(SeType type);
    // The player's sound switch: the tap clicks under the old setting (so switching off still
    // clicks and switching on is silent), then the setting flips and the music follows it.
    // Returns the new setting.
    bool switchSound();

    // The file of an effect; the empty name for a value outside the four.
    static std::string effectFile(SeType type);

private:
    friend class Singleton<SoundManager>;
    SoundManager() = default;
    // NOTE: no audio engine pointer is kept. Director::reset (at boot, between tests) replaces
    // the audio engine, and a kept pointer would dangle; each call asks the Director instead.
};
