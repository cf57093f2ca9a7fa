// Queries over the catalogue and the stored statuses: next position with wrap-around, stage
// status, group counts, whole-catalogue counts and the clear-all shortcut.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/key_value_store.h"
#include "engine/testing/harness.h"
#include "remote/remote_settings.h"

namespace {

using Status = StageManager::StageStatus;

// The catalogue and the remote settings are singletons that outlive a single test, so the
// catalogue is emptied both before and after, and a stage loaded by one test cannot be counted by
// the next.
class StageQueries : public ::testing::Test {
protected:
    void SetUp() override {
        manager.clearCatalogue();
        Singleton<RemoteSettings>::getInstance().reset();
    }
    void TearDown() override { manager.clearCatalogue(); }

    // Takes the route the game takes: the text goes to data.json in the writable directory and the
    // manager reads it from there. Clearing first lets one test load several documents in turn.
    // ASSERT_TRUE only leaves this helper, so after a failed write the test goes on with an empty
    // catalogue.
    void load(const std::string& text) {
        manager.clearCatalogue();
        ASSERT_TRUE(engine::Director::getInstance().getFileUtils().writeStringToFile(
            text, harness.writablePath() + "data.json"));
        manager.initStageData();
    }
    // A catalogue from (stageId, groupValue, number of sections) triples; sections are 1..n.
    struct StageScene {
        int id;
        int group;
        int sections;
    };
    // Stages keep the order of the triples, and ids or groups may repeat. {1, 10, 2} becomes
    // stageId 1, group 10 and the sections 1 and 2, each with the answer "a"; a count of 0 gives
    // an empty section array.
    void loadStages(const std::vector<StageScene>& stages) {
        std::string s = "{\"data\":[";
        for (size_t i = 0; i < stages.size(); ++i) {
            // The comma goes before every element but the first, so an empty list and a single
            // stage are both valid JSON.
            s += i ? "," : "";
            s += "{\"stageId\":" + std::to_string(stages[i].id) +
                 ",\"group\":" + std::to_string(stages[i].group) + ",\"section\":[";
            for (int n = 1; n <= stages[i].sections; ++n) {
                // One operand has to be a std::string here, since two character pointers cannot be
                // added.
                s += (n > 1 ? "," : "") + std::string("{\"sectionId\":") + std::to_string(n) +
                     ",\"answer\":\"a\"}";
            }
            s += "]}";
        }
        load(s + "]}");
    }

    engine::Harness harness;
    StageManager& manager = Singleton<StageManager>::getInstance();
};

using Position = StageManager::SectionPosition;

Position at(int32_t stage, int32_t section) { return {stage, section}; }

}  // namespace

// Failures name the position as the player would say it.
void PrintTo(const StageManager::SectionPosition& at, std::ostream* out) {
    *out << at.stageId << "-" << at.sectionId;
}

namespace {

TEST_F(StageQueries, NextPositionWalksSectionsThenStagesAndWraps) {
    load(R"({"data":[
        {"stageId":0,"section":[{"sectionId":1,"answer":"t"},{"sectionId":2,"answer":"t"}]},
        {"stageId":1,"group":1,"section":[{"sectionId":1,"answer":"a"},
                                          {"sectionId":2,"answer":"a"}]},
        {"stageId":2,"group":1,"section":[{"sectionId":1,"answer":"a"},{"sectionId":2,"answer":"a"},
                                          {"sectionId":3,"answer":"a"}]}]})");
    struct Case {
        int32_t stage, section;
        Position next;
    };
    const std::vector<Case> cases = {
        {1, 1, at(1, 2)}, {1, 2, at(2, 1)}, {2, 2, at(2, 3)},
        {2, 3, at(1, 1)},  // the last section wraps around
        {7, 4, at(8, 1)},  // unknown stage: the next id, whether it exists or not
        {0, 1, at(0, 2)}, {0, 2, at(1, 1)},  // the tutorial leads into stage 1
        {2147483647, 1, at(1, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager.getNextSection(c.stage, c.section), c.next)
            << "after " << c.stage << "-" << c.section;
    }
    EXPECT_TRUE(manager.isLastSection(2, 3));
    EXPECT_FALSE(manager.isLastSection(2, 2));
    EXPECT_FALSE(manager.isLastSection(0, 2));
}

TEST_F(StageQueries, LastSectionOfAnOddCatalogue) {
    // Empty: nothing is last, so the next position is simply the next stage.
    EXPECT_FALSE(manager.isLastSection(0, 0));
    EXPECT_FALSE(manager.isLastSection(1, 1));
    EXPECT_EQ(manager.getNextSection(1, 1), at(2, 1));

    // Trailing stages without sections: the last section is that of the last stage having any.
    loadStages({{1, 1, 2}, {2, 1, 0}, {3, 1, 0}});
    EXPECT_TRUE(manager.isLastSection(1, 2));
    EXPECT_FALSE(manager.isLastSection(3, 0));
    EXPECT_EQ(manager.getNextSection(1, 2), at(1, 1));

    // No stage has sections.
    loadStages({{1, 1, 0}});
    EXPECT_FALSE(manager.isLastSection(1, 0));
    EXPECT_EQ(manager.getNextSection(1, 0), at(2, 1));

    // A tutorial at the end of the document is not where play wraps around.
    load(R"({"data":[{"stageId":1,"group":1,"section":[{"sectionId":1,"answer":"a"}]},
                     {"stageId":2,"group":1,"section":[{"sectionId":1,"answer":"a"}]},
                     {"stageId":0,"section":[{"sectionId":1,"answer":"t"}]}]})");
    EXPECT_TRUE(manager.isLastSection(2, 1));
    EXPECT_FALSE(manager.isLastSection(0, 1));
    EXPECT_EQ(manager.getNextSection(2, 1), at(1, 1));
    EXPECT_EQ(manager.getNextSection(0, 1), at(1, 1));
}

TEST_F(StageQueries, StageStatusCombinesItsSections) {
    loadStages({{1, 1, 3}, {2, 1, 0}});
    struct Case {
        std::vector<Status> sections;
        Status expected;
    };
    // Cleared needs all sections cleared and Locked needs all of them locked; every mixture is
    // Open. The second row is Open although none of its sections is.
    const std::vector<Case> cases = {
        {{Status::Locked, Status::Locked, Status::Locked}, Status::Locked},
        {{Status::Cleared, Status::Locked, Status::Locked}, Status::Open},
        {{Status::Locked, Status::Open, Status::Locked}, Status::Open},
        {{Status::Cleared, Status::Cleared, Status::Open}, Status::Open},
        {{Status::Cleared, Status::Cleared, Status::Cleared}, Status::Cleared},
    };
    for (const Case& c : cases) {
        // Section ids start at 1 and the vector at 0. All three statuses are written for each
        // case, so nothing carries over from the row before.
        for (int i = 0; i < 3; ++i) manager.setSectionStatus(1, i + 1, c.sections[i]);
        EXPECT_EQ(manager.getStageStatus(1), c.expected)
            << c.sections[0] << c.sections[1] << c.sections[2];
    }
    // With no section left uncleared, an empty stage counts as cleared, and so does an unknown id.
    EXPECT_EQ(manager.getStageStatus(2), Status::Cleared);   // no sections
    EXPECT_EQ(manager.getStageStatus(42), Status::Cleared);  // no such stage
}

TEST_F(StageQueries, GroupQueries) {
    // groupIndex 0, 0, 1, 1, 1
    loadStages({{1, 10, 2}, {2, 10, 1}, {3, 20, 3}, {4, 20, 1}, {5, 20, 2}});
    ASSERT_EQ(manager.getGroupCount(), 2);

    // Pairs of group index and the number of stages ahead of it. Negative indexes give 0, and
    // indexes past the last group give the whole catalogue, 5.
    const std::vector<std::pair<int32_t, int32_t>> before = {
        {-1, 0}, {0, 0}, {1, 2}, {2, 5}, {5, 5}};
    for (const auto& [group, count] : before) {
        EXPECT_EQ(manager.getStageCountBeforeGroup(group), count) << "group " << group;
    }

    std::vector<int32_t> ids;
    for (const auto& stage : manager.getStageDataByGroup(1)) ids.push_back(stage.stageId);
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 4, 5}));
    EXPECT_TRUE(manager.getStageDataByGroup(2).empty());
    for (int32_t group : {-1, 0, 1, 2}) {
        EXPECT_EQ(manager.getGroupStageCount(group),
                  static_cast<int32_t>(manager.getStageDataByGroup(group).size()));
    }

    // The sums are 2 + 1 for group 0 and 3 + 1 + 2 for group 1; an index outside the groups gives
    // 0.
    EXPECT_EQ(manager.getGroupSectionCount(0), 3);
    EXPECT_EQ(manager.getGroupSectionCount(1), 6);
    EXPECT_EQ(manager.getGroupSectionCount(2), 0);
    EXPECT_EQ(manager.getGroupSectionCount(-1), 0);

    manager.setSectionStatus(2, 1, Status::Cleared);
    manager.setSectionStatus(3, 2, Status::Cleared);
    manager.setSectionStatus(5, 1, Status::Cleared);
    manager.setSectionStatus(5, 2, Status::Open);
    manager.setSectionStatus(9, 1, Status::Cleared);  // not in the catalogue
    // Group 0 has 2-1; group 1 has 3-2 and 5-1, while 5-2 is merely open. The stored status of 9-1
    // is not counted, because the counts start from the catalogue and not from the store.
    EXPECT_EQ(manager.getGroupClearedSectionCount(0), 1);
    EXPECT_EQ(manager.getGroupClearedSectionCount(1), 2);
    EXPECT_EQ(manager.getGroupClearedSectionCount(2), 0);

    // These totals count sections, not stages: 2 + 1 + 3 + 1 + 2 = 9. The three statuses add up to
    // it, 3 + 1 + 5, as a section never written reads as Locked.
    EXPECT_EQ(manager.getAllStageCount(), 9);
    EXPECT_EQ(manager.getStageCount(Status::Cleared), 3);
    EXPECT_EQ(manager.getStageCount(Status::Open), 1);
    EXPECT_EQ(manager.getStageCount(Status::Locked), 5);
}

// The group counts take a group's stages by id (b + 1 .. b + n), not by membership; with ids
// out of order they count what those ids hold.
TEST_F(StageQueries, GroupCountsFollowStageIds) {
    loadStages({{1, 10, 1}, {3, 10, 2}, {2, 20, 4}, {2, 20, 5}});
    // Group 0 counts stages 1 and 2 (the last stage 2, five sections); group 1 stages 3 and 4.
    EXPECT_EQ(manager.getGroupSectionCount(0), 1 + 5);
    // Stage 3 brings its two sections, and stage 4 does not exist and adds none.
    EXPECT_EQ(manager.getGroupSectionCount(1), 2);
    EXPECT_EQ(manager.getStageData(2).sections.size(), 5u);
}

TEST_F(StageQueries, StageLookupKeepsTheLastMatchAndNamesTheMissingId) {
    load(R"({"data":[{"stageId":1,"stageName":"first"},{"stageId":2,"stageName":"two"},
                     {"stageId":1,"stageName":"again"}]})");
    EXPECT_EQ(manager.getStageData(1).stageName, "again");
    EXPECT_EQ(manager.getStageData(2).stageName, "two");

    // A failed lookup still returns a usable record carrying the requested id, with an empty name
    // and no sections.
    const StageManager::StageData missing = manager.getStageData(7);
    EXPECT_EQ(missing.stageId, 7);
    EXPECT_EQ(missing.stageName, "");
    EXPECT_TRUE(missing.sections.empty());
    EXPECT_EQ(manager.getStageData(0).stageId, 0);  // no tutorial in this document
    EXPECT_TRUE(manager.getStageData(0).sections.empty());
}

TEST_F(StageQueries, ClearShortcutClearsTheFirstSectionsInOrder) {
    loadStages({{1, 1, 2}, {2, 1, 3}});
    // Zero and negative counts leave every section as it was.
    manager.debugClearSections(0);
    manager.debugClearSections(-4);
    EXPECT_EQ(manager.getStageCount(Status::Cleared), 0);

    // Three sections take both of stage 1 and then the first of stage 2, in catalogue order.
    manager.debugClearSections(3);
    const std::vector<std::pair<int32_t, int32_t>> cleared = {{1, 1}, {1, 2}, {2, 1}};
    for (const auto& [stage, section] : cleared) {
        EXPECT_EQ(manager.getSectionStatus(stage, section), Status::Cleared);
    }
    EXPECT_EQ(manager.getSectionStatus(2, 2), Status::Locked);

    // A count beyond the five sections stops at the end of the catalogue.
    manager.debugClearSections(1000);
    EXPECT_EQ(manager.getStageCount(Status::Cleared), 5);
}

// The counts are kept, not recounted: counted from the stored rows when a catalogue comes and
// moved with every write, they always say what a walk over every section would.
TEST_F(StageQueries, KeptCountsSayWhatAWalkOverEverySectionSays) {
    engine::KeyValueStore& store = engine::Director::getInstance().getKeyValueStore();
    // Written before the catalogue is there, as by an earlier launch; some rows are no status.
    store.setInt("StageStatus1-1", Status::Cleared);
    store.setInt("StageStatus2-2", Status::Open);
    store.setInt("StageStatus2-3", 7);
    store.setString("StageStatus3-1", "2");
    store.setInt("StageStatus01-2", Status::Cleared);  // another key than stage 1's section 2
    store.setInt("StageStatus9-1", Status::Cleared);   // no such stage
    store.setBool("StageStatusFlag", true);
    // Stage 2 twice: a walk meets both, the group counts take the last one by id.
    loadStages({{1, 1, 2}, {2, 1, 3}, {3, 2, 1}, {2, 2, 3}});

    const auto expectWalkedCounts = [this] {
        std::map<int32_t, int32_t> byStatus;
        for (const StageManager::StageData& stage : manager.getStages()) {
            for (const StageManager::SectionData& section : stage.sections) {
                ++byStatus[manager.getSectionStatus(stage.stageId, section.sectionId)];
            }
        }
        for (const Status status : {Status::Locked, Status::Open, Status::Cleared}) {
            EXPECT_EQ(manager.getStageCount(status), byStatus[status]) << "status " << status;
        }
        for (int32_t group = 0; group < manager.getGroupCount(); ++group) {
            const int32_t before = manager.getStageCountBeforeGroup(group);
            int32_t cleared = 0;
            for (int32_t id = before + 1; id <= before + manager.getGroupStageCount(group); ++id) {
                for (const StageManager::SectionData& section : manager.getStageData(id).sections) {
                    cleared += manager.getSectionStatus(id, section.sectionId) == Status::Cleared;
                }
            }
            EXPECT_EQ(manager.getGroupClearedSectionCount(group), cleared) << "group " << group;
        }
    };
    {
        SCOPED_TRACE("as installed");
        expectWalkedCounts();
        EXPECT_EQ(manager.getStageCount(Status::Cleared), 1);
        EXPECT_EQ(manager.getStageCount(Status::Open), 2);  // stage 2's section 2, met twice
    }
    {
        SCOPED_TRACE("after writes");
        manager.setSectionStatus(2, 3, Status::Cleared);  // from a value that is no status
        manager.setSectionStatus(1, 1, Status::Cleared);  // no change
        manager.setSectionStatuses({{3, 1, Status::Open}, {3, 1, Status::Cleared}, {1, 2, Status::Open}});
        manager.setSectionStatus(2, 2, Status::Locked);
        expectWalkedCounts();
        EXPECT_EQ(manager.getStageCount(Status::Cleared), 4);
    }
    {
        SCOPED_TRACE("a second document appended");
        manager.initStageData();
        expectWalkedCounts();
    }
}

// A list that makes its rows as they come into view asks for one stage of a group at a time.
TEST_F(StageQueries, AGroupsStagesOneAtATime) {
    loadStages({{1, 1, 1}, {2, 1, 2}, {3, 2, 3}});
    EXPECT_EQ(manager.getGroupStage(0, 1).stageId, 2);
    EXPECT_EQ(manager.getGroupStage(1, 0).sections.size(), 3u);
    for (const auto& [group, k] : std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {0, -1}, {5, 0}}) {
        EXPECT_EQ(manager.getGroupStage(group, k).stageId, 0) << group << ", " << k;
        EXPECT_TRUE(manager.getGroupStage(group, k).sections.empty());
    }
}

}  // namespace
