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

// A temporary writable directory for the document and the settings store, removed at exit.
class BenchDirectory {
public:
    BenchDirectory() {
        char pattern[] = "/tmp/enazo-bench-XXXXXX";
        path = std::string(mkdtemp(pattern)) + "/";
    }
    ~BenchDirectory() {
        for (const char* name : {"data.json", "settings.db", "settings.db-wal", "settings.db-shm"})
            std::remove((path + name).c_str());
        std::remove(path.c_str());
    }
    std::string path;
};

const std::string& benchDirectory() {
    static BenchDirectory dir;
    return dir.path;
}

std::string storePath() { return benchDirectory() + "settings.db"; }

StageManager& catalogue() {
    static StageManager& manager = []() -> StageManager& {
        // NOTE: made before the director, so it is removed after the director closed the store.
        benchDirectory();
        engine::Director& director = engine::Director::getInstance();
        director.getFileUtils().setWritablePath(benchDirectory());
        director.getFileUtils().writeStringToFile(generateDocument(),
                                                  benchDirectory() + "data.json");
        director.getKeyValueStore().open(storePath());
        StageManager& m = Singleton<StageManager>::getInstance();
        m.clearCatalogue();
        m.initStageData();
        m.debugClearSections(kStages * kSectionsPerStage / 3);
        return m;
    }();
    return manager;
}

// Everything the stage list asks while it is built: per group the two counts of its title, the
// stages before it, and the three preview stages with their status (opening section 1 of the
// first when it is locked). About 13,000 store reads for this catalogue.
int32_t buildStageList(StageManager& m) {
    int32_t checksum = 0;
    for (int32_t g = 0; g < m.getGroupCount(); ++g) {
        checksum += m.getGroupClearedSectionCount(g) + m.getGroupSectionCount(g);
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
    return checksum;
}

void BM_StageListBuild(benchmark::State& state) {
    StageManager& m = catalogue();
    for (auto _ : state) benchmark::DoNotOptimize(buildStageList(m));
}

// The same with the store closed, so every read answers its default at once: what the
// catalogue and its indexes cost, apart from the settings store.
void BM_StageListBuildCatalogueOnly(benchmark::State& state) {
    StageManager& m = catalogue();
    engine::KeyValueStore& store = engine::Director::getInstance().getKeyValueStore();
    store.close();
    for (auto _ : state) benchmark::DoNotOptimize(buildStageList(m));
    store.open(storePath());
}

// One read of a section status from the settings store.
void BM_SectionStatusRead(benchmark::State& state) {
    StageManager& m = catalogue();
    for (auto _ : state) benchmark::DoNotOptimize(m.getSectionStatus(kStages / 2, 1));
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
        int32_t checksum = m.getStageCountBeforeGroup(group);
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
        auto next = m.getNextSection(kStages / 2, kSectionsPerStage);
        benchmark::DoNotOptimize(next);
        benchmark::DoNotOptimize(m.getStageCount(StageManager::Cleared));
    }
}

BENCHMARK(BM_StageListBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageListBuildCatalogueOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionStatusRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageListBaseByCopies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupPopup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearResult)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
