// Section statuses and the last played section live in the settings store under fixed keys.
#include <gtest/gtest.h>

#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/platform/key_value_store.h"
#include "engine/testing/harness.h"

namespace {

TEST(Progress, StatusesUseTheirStoreKeys) {
    engine::Harness harness;
    StageManager& manager = Singleton<StageManager>::getInstance();
    engine::KeyValueStore& store = engine::Director::getInstance().getKeyValueStore();

    EXPECT_EQ(manager.getSectionStatus(12, 3), StageManager::Locked);  // never written
    manager.setSectionStatus(12, 3, StageManager::Cleared);
    EXPECT_EQ(store.getInt("StageStatus12-3", -1), 2);
    EXPECT_EQ(manager.getSectionStatus(12, 3), StageManager::Cleared);
    EXPECT_EQ(manager.getSectionStatus(1, 23), StageManager::Locked);  // no key collision

    // Read through on every call: a value written behind the manager's back is seen.
    store.setInt("StageStatus0-1", 1);
    EXPECT_EQ(manager.getSectionStatus(0, 1), StageManager::Open);
    store.setInt("StageStatus-2-1", 2);
    EXPECT_EQ(manager.getSectionStatus(-2, 1), StageManager::Cleared);
}

TEST(Progress, LastPlayedSectionIsStored) {
    engine::Harness harness;
    StageManager& manager = Singleton<StageManager>::getInstance();
    engine::KeyValueStore& store = engine::Director::getInstance().getKeyValueStore();

    EXPECT_EQ(manager.getLastPlayedStage(), 0);
    EXPECT_EQ(manager.getLastPlayedSection(), 0);
    manager.setLastPlayedStage(4);
    manager.setLastPlayedSection(7);
    EXPECT_EQ(store.getInt("last_stage", 0), 4);
    EXPECT_EQ(store.getInt("last_section", 0), 7);
    EXPECT_EQ(manager.getLastPlayedStage(), 4);
    EXPECT_EQ(manager.getLastPlayedSection(), 7);
}

}  // namespace
