/*
 * Plays music and effects through the Director's audio engine, reading the sound setting from
 * PlayerFlags at each play instead of keeping a copy. Preloading and playing use the same file
 * names. switchSound changes the setting and then starts or stops the music to match.
 */
#include "host/sound_manager.h"

#include "player/player_flags.h"
#include "engine/core/director.h"
#include "engine/platform/audio_engine.h"

namespace {

const char* const kBackgroundMusic = "bgm.mp3";

engine::AudioEngine& audio() {
    return engine::Director::getInstance().getAudioEngine();
}

bool soundEnabled() {
    return Singleton<PlayerFlags>::getInstance().isSoundEnabled();
}

}  // namespace

std::string SoundManager::effectFile(SeType type) {
    switch (type) {
        case SeType::CorrectAnswer:
            return "correct_answer.mp3";
        case SeType::IncorrectAnswer:
            return "incorrect_answer.mp3";
        case SeType::PlayTap:
            return "play_tap.mp3";
        case SeType::Tap:
            return "tap.mp3";
    }
    return std::string();
}

void SoundManager::initialize() {
    audio().preloadBackgroundMusic(kBackgroundMusic);
    // The list is written by hand: a new SeType needs an entry here to be preloaded, besides its
    // case in effectFile.
    for (SeType type : {SeType::CorrectAnswer, SeType::IncorrectAnswer, SeType::PlayTap, SeType::Tap}) {
        audio().preloadEffect(effectFile(type));
    }
}

void SoundManager::playBgm() {
    if (soundEnabled()) {
        audio().playBackgroundMusic(kBackgroundMusic, true);
    } else {
        audio().stopBackgroundMusic(false);
    }
}

void SoundManager::stopBgm() {
    audio().stopBackgroundMusic(false);
}

void SoundManager::playSe(SeType type) {
    if (soundEnabled()) {
        audio().playEffect(effectFile(type), false, 1.0f, 0.0f, 1.0f);
    }
}

bool SoundManager::switchSound() {
    // Must precede the flip, because playSe checks the stored setting.
    playSe(SeType::Tap);
    PlayerFlags& game = Singleton<PlayerFlags>::getInstance();
    const bool enabled = !game.isSoundEnabled();
    // Stored before playBgm, which reads the setting again and would stop the music if it still
    // found sound off.
    game.setSoundEnabled(enabled);
    if (enabled) {
        playBgm();
    } else {
        stopBgm();
    }
    return enabled;
}
