// player_flags.h — the player's flags and counters in the settings store, read and written on
// every call (no cache), plus one in-memory counter. Depends on the engine's key-value store.
#pragma once

#include <cstdint>
#include <optional>

#include "util/singleton.h"

class PlayerFlags {
public:
    // The key of isTutorialPlayed.
    static constexpr const char* kPlayedTutorialKey = "playedTutorial";

    bool isFirstBoot() const;         // "FirstBoot", default true
    void updateFirstBoot();           // writes false
    bool isConsent() const;           // "is_consent", default false
    void updateConsent();             // writes true
    bool isTutorialPlayed() const;    // "playedTutorial", default false: led into the tutorial
    void markTutorialPlayed();        // writes true
    bool isSoundEnabled() const;        // "SoundEnable", default true
    void setSoundEnabled(bool enable);  // writes enable
    bool isCheckHint(int32_t stageId, int32_t sectionId) const;  // "CheckHint%d-%d"
    void checkHint(int32_t stageId, int32_t sectionId);          // writes true
    bool isReviewUnwritten() const;   // "notWriteReview", default true
    void markReviewWritten();         // writes false
    // Counts a shown section; true when the review request is due: every reviewCount-th
    // section (the configuration's review_count; at most 1 means every section). Without an
    // interval (no configuration read yet) the section is counted and nothing is due.
    bool reachedReviewThreshold(std::optional<int32_t> reviewCount);

    // Result popups shown in this process (not persisted).
    int32_t resultCount = 0;

private:
    friend class Singleton<PlayerFlags>;
    PlayerFlags() = default;
};
