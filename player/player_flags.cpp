#include "player/player_flags.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/director.h"
#include "engine/platform/key_value_store.h"

namespace {

engine::KeyValueStore& store() {
    return engine::Director::getInstance().getKeyValueStore();
}

std::string checkHintKey(int32_t stageId, int32_t sectionId) {
    char key[48];
    std::snprintf(key, sizeof key, "CheckHint%d-%d", static_cast<int>(stageId), static_cast<int>(sectionId));
    return key;
}

}  // namespace

bool PlayerFlags::isFirstBoot() const {
    return store().getBool("FirstBoot", true);
}

void PlayerFlags::updateFirstBoot() {
    store().setBool("FirstBoot", false);
}

bool PlayerFlags::isConsent() const {
    return store().getBool("is_consent", false);
}

void PlayerFlags::updateConsent() {
    store().setBool("is_consent", true);
}

bool PlayerFlags::isTutorialPlayed() const {
    return store().getBool(kPlayedTutorialKey, false);
}

void PlayerFlags::markTutorialPlayed() {
    store().setBool(kPlayedTutorialKey, true);
}

bool PlayerFlags::isSoundEnabled() const {
    return store().getBool("SoundEnable", true);
}

void PlayerFlags::setSoundEnabled(bool enable) {
    store().setBool("SoundEnable", enable);
}

bool PlayerFlags::isCheckHint(int32_t stageId, int32_t sectionId) const {
    return store().getBool(checkHintKey(stageId, sectionId), false);
}

void PlayerFlags::checkHint(int32_t stageId, int32_t sectionId) {
    store().setBool(checkHintKey(stageId, sectionId), true);
}

bool PlayerFlags::isReviewUnwritten() const {
    return store().getBool("notWriteReview", true);
}

void PlayerFlags::markReviewWritten() {
    store().setBool("notWriteReview", false);
}

bool PlayerFlags::reachedReviewThreshold(std::optional<int32_t> reviewCount) {
    // Widened so a damaged stored count of INT_MAX cannot overflow.
    const int64_t shown = static_cast<int64_t>(store().getInt("reachedToThreshold", 0)) + 1;
    // NOTE: an unknown interval must not read as review_count's initial 0, which makes every
    // section due: a player who never reached the configuration host would be asked at every
    // section, with no link behind the review button. The sections still count toward the
    // next request, which comes once an interval is known.
    if (!reviewCount || shown < *reviewCount) {
        store().setInt("reachedToThreshold", static_cast<int>(std::min<int64_t>(shown, INT32_MAX)));
        return false;
    }
    store().setInt("reachedToThreshold", 0);
    return true;
}
