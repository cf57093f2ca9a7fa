// The catalogue queries that screens run, on 1,000 stages in 100 groups (10,000 sections) with
// a third of the sections cleared in the settings store. Building the stage list must fit in
// one 16 ms frame.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/key_value_store.h"

namespace {

constexpr int kStages = 1000;
constexpr int kSectionsPerStage = 10;
constexpr int kStagesPerGroup = 10;

std::string generateDocument() {
    const std::string question = "このイラストの中に隠れている動物はどこにいるでしょう？";
    const std::string answer = "木の枝の影に猫が隠れていました。よく見ると尻尾が見えます。";
    std::string s = R"({"data":[)";
    for (int stage = 1; stage <= kStages; ++stage) {
        s += stage > 1 ? "," : "";
        s += "{\"stageId\":" + std::to_string(stage) +
             ",\"group\":" + std::to_string((stage - 1) / kStagesPerGroup + 1) +
             ",\"stageName\":\"ステージ" + std::to_string(stage) + "\",\"section\":[";
        for (int section = 1; section <= kSectionsPerStage; ++section) {
            s += section > 1 ? "," : "";
            s += "{\"sectionId\":" + std::to_string(section) + ",\"sectionName\":\"第" +
                 std::to_string(section) + "問\",\"question\":\"" + question +
                 "\",\"answer\":\"" + answer + "\",\"hint\":\"上のほう\"}";
        }
        s += "]}";
    }
    return s + "]}";
}

StageManager& catalogue() {
    static StageManager& manager = [] () -> StageManager& {
        char pattern[] = "/tmp/enazo-bench-XXXXXX";
        const std::string dir = std::string(mkdtemp(pattern)) + "/";
        engine::Director& director = engine::Director::getInstance();
        director.getFileUtils().setWritablePath(dir);
        director.getFileUtils().writeStringToFile(generateDocument(), dir + "data.json");
        director.getKeyValueStore().open(dir + "settings.db");
        StageManager& m = Singleton<StageManager>::getInstance();
        m.clearCatalogue();
        m.initStageData();
        m.debug_clearStage(kStages * kSectionsPerStage / 3);
        return m;
    }();
    return manager;
}

// Everything the stage list asks while it is built: per group the two counts of its title, the
// stages before it, and the three preview stages with their status (opening section 1 of the
// first when it is locked).
void BM_StageListBuild(benchmark::State& state) {
    StageManager& m = catalogue();
    for (auto _ : state) {
        int32_t checksum = 0;
        for (int32_t g = 0; g < m.getGroupCount(); ++g) {
            checksum += m.getAllGloupClearCount(g) + m.getAllGloupCount(g);
            int32_t base = 0;
            for (int32_t h = 0; h < g; ++h) base += m.getGroupStageCount(h);
            for (int32_t k = 0; k < 3; ++k) {
                const StageManager::StageData stage = m.getStageData(base + 1 + k);
                if (k == 0 && m.getSectionStatus(stage.stageId, 1) == StageManager::Locked) {
                    m.setSectionStatus(stage.stageId, 1, StageManager::Open);
                }
                checksum += m.getStageStatus(stage.stageId);
            }
        }
        benchmark::DoNotOptimize(checksum);
    }
}

// The stages before each group summed from copies of the earlier groups, as a stage list that
// sized groups with getStageDataByGroup would: 4,950 group copies, 49,500 stage copies.
void BM_StageListBaseByCopies(benchmark::State& state) {
    StageManager& m = catalogue();
    for (auto _ : state) {
        int32_t checksum = 0;
        for (int32_t g = 0; g < m.getGroupCount(); ++g) {
            for (int32_t h = 0; h < g; ++h) {
                checksum += static_cast<int32_t>(m.getStageDataByGroup(h).size());
            }
        }
        benchmark::DoNotOptimize(checksum);
    }
}

// The group popup of one group: its stages, their position numbers and their statuses.
void BM_GroupPopup(benchmark::State& state) {
    StageManager& m = catalogue();
    const int32_t group = m.getGroupCount() / 2;
    for (auto _ : state) {
        int32_t checksum = m.getBeforGroupStageCount(group);
        for (const StageManager::StageData& stage : m.getStageDataByGroup(group)) {
            checksum += m.getStageStatus(stage.stageId);
        }
        benchmark::DoNotOptimize(checksum);
    }
}

// A cleared section's result: the next position and the whole-catalogue cleared count.
void BM_ClearResult(benchmark::State& state) {
    StageManager& m = catalogue();
    for (auto _ : state) {
        auto next = m.getNextStage(kStages / 2, kSectionsPerStage);
        benchmark::DoNotOptimize(next);
        benchmark::DoNotOptimize(m.getStageCount(StageManager::Cleared));
    }
}

BENCHMARK(BM_StageListBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageListBaseByCopies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupPopup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearResult)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
