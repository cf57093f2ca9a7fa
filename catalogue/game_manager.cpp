/*
 * Reads and writes the player's flags and the review counter straight through the key-value store,
 * each under a fixed key or one built from ids. A flag that was never written reads as the default
 * its getter passes.
 */
#include "catalogue/game_manager.h"

#include <cstdio>
#include <string>

#include "engine/core/director.h"
#include "engine/platform/key_value_store.h"
#include "remote/app_info.h"

namespace {

engine::KeyValueStore& store() {
    return engine::Director::getInstance().getKeyValueStore();
}

std::string checkHintKey(int32_t stageId, int32_t sectionId) {
    char key[48];
    // The longest key, two negative ten-digit ids, takes 33 bytes with its terminator, so 48 never
    // cuts one short.
    std::snprintf(key, sizeof key, "CheckHint%d-%d", static_cast<int>(stageId), static_cast<int>(sectionId));
    return key;
}

}  // namespace

bool GameManager::isFirstBoot() const {
    return store().getBool("FirstBoot", true);
}

void GameManager::updateFirstBoot() {
    store().setBool("FirstBoot", false);
}

bool GameManager::isConsent() const {
    return store().getBool("is_consent", false);
}

void GameManager::updateConsent() {
    store().setBool("is_consent", true);
}

bool GameManager::isSoundEnable() const {
    return store().getBool("SoundEnable", true);
}

void GameManager::setSoundEnable(bool enable) {
    store().setBool("SoundEnable", enable);
}

bool GameManager::isCheckHint(int32_t stageId, int32_t sectionId) const {
    return store().getBool(checkHintKey(stageId, sectionId), false);
}

void GameManager::checkHint(int32_t stageId, int32_t sectionId) {
    store().setBool(checkHintKey(stageId, sectionId), true);
}

bool GameManager::notWriteReview() const {
    return store().getBool("notWriteReview", true);
}

void GameManager::haveWriteReview() {
    store().setBool("notWriteReview", false);
}

// Counts the call as well as answering it: with a review_count of 3 and a stored 0, two calls
// store 1 and 2 and return false, the third stores 0 and returns true.
bool GameManager::reachedToThreshold() {
    // Widened so a damaged stored count of INT_MAX cannot overflow.
    const int64_t shown = static_cast<int64_t>(store().getInt("reachedToThreshold", 0)) + 1;
    const int64_t threshold = Singleton<AppInfo>::getInstance().review_count;
    if (shown < threshold) {
        store().setInt("reachedToThreshold", static_cast<int>(shown));
        return false;
    }
    store().setInt("reachedToThreshold", 0);
    return true;
}
