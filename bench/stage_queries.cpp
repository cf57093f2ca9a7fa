// The engine thread's share of a large catalogue: installing it at launch (the reading itself
// is off the thread, bench_catalogue_load), and the queries the screens run, on 10,000 and
// 50,000 stages of four sections in groups of ten, a third of the sections cleared in the
// settings store. Every figure must fit well inside a 16.7 ms frame. The walk over every
// section through the store, which the stage list's header did before its counts were kept,
// is measured beside them.
//   build/bin/bench_stage_queries --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "catalogue/catalogue_reader.h"
#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/key_value_store.h"
#include "remote/saved_document.h"

namespace {

constexpr int kSectionsPerStage = 4;
constexpr int kStagesPerGroup = 10;

std::string generateDocument(int stages) {
    const std::string question = "このイラストの中に隠れている動物はどこにいるでしょう？";
    const std::string answer = "木の枝の影に猫が隠れていました。よく見ると尻尾が見えます。";
    std::string s = R"({"data":[)";
    for (int stage = 1; stage <= stages; ++stage) {
        s += stage > 1 ? "," : "";
        s += "{\"stageId\":" + std::to_string(stage) + ",\"group\":" + std::to_string((stage - 1) / kStagesPerGroup + 1) +
             ",\"stageName\":\"ステージ" + std::to_string(stage) + "\",\"section\":[";
        for (int section = 1; section <= kSectionsPerStage; ++section) {
            s += section > 1 ? "," : "";
            s += "{\"sectionId\":" + std::to_string(section) + ",\"sectionName\":\"第" + std::to_string(section) +
                 "問\",\"question\":\"" + question + "\",\"answer\":\"" + answer + "\",\"hint\":\"上のほう\"}";
        }
        s += "]}";
    }
    return s + "]}";
}

// A temporary writable directory for the documents and the settings stores, removed at exit.
class BenchDirectory {
public:
    BenchDirectory() {
        char pattern[] = "/tmp/enazo-bench-XXXXXX";
        path = std::string(mkdtemp(pattern)) + "/";
    }
    ~BenchDirectory() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    std::string path;
};

const std::string& benchDirectory() {
    static BenchDirectory dir;
    return dir.path;
}

// The catalogue of `stages` stages installed, with a store of its own holding a third of its
// sections cleared.
StageManager& catalogueOf(int stages) {
    static int current = 0;
    StageManager& m = Singleton<StageManager>::getInstance();
    if (current == stages) return m;
    // NOTE: made before the director, so it is removed after the director closed the store.
    benchDirectory();
    engine::Director& director = engine::Director::getInstance();
    director.getFileUtils().setWritablePath(benchDirectory());
    SavedDocument::inWritableDirectory().replace(generateDocument(stages));
    engine::KeyValueStore& store = director.getKeyValueStore();
    store.open(benchDirectory() + "settings-" + std::to_string(stages) + ".db");
    m.clearCatalogue();
    m.initStageData();
    if (m.getStageCount(StageManager::Cleared) == 0) m.debugClearSections(stages * kSectionsPerStage / 3);
    store.flush();
    current = stages;
    return m;
}

// Installing the catalogue read off the engine thread: moving it in and counting the stored
// statuses of its sections. This is the one frame of a launch that the catalogue costs.
void BM_Install(benchmark::State& state) {
    StageManager& m = catalogueOf(int(state.range(0)));
    const std::string bytes = SavedDocument::inWritableDirectory().read();
    for (auto _ : state) {
        state.PauseTiming();
        DocumentContents contents;
        readDocument(bytes, false, contents);
        StageManager::Catalogue catalogue;
        catalogue.append(std::move(contents.catalogue));
        m.clearCatalogue();
        state.ResumeTiming();
        m.install(std::move(catalogue));
    }
    if (m.getStageCount(StageManager::Cleared) != int(state.range(0)) * kSectionsPerStage / 3) {
        state.SkipWithError("the counts are wrong");
    }
}

// The stage list's header: "cleared / all" from the kept counts.
void BM_HeaderCounts(benchmark::State& state) {
    StageManager& m = catalogueOf(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.getStageCount(StageManager::Cleared));
        benchmark::DoNotOptimize(m.getAllStageCount());
    }
}

// The same count by walking every section's status through the store, as before it was kept.
void BM_HeaderCountByWalk(benchmark::State& state) {
    StageManager& m = catalogueOf(int(state.range(0)));
    for (auto _ : state) {
        int32_t cleared = 0;
        for (const StageManager::StageData& stage : m.getStages()) {
            for (const StageManager::SectionData& section : stage.sections) {
                cleared += m.getSectionStatus(stage.stageId, section.sectionId) == StageManager::Cleared;
            }
        }
        benchmark::DoNotOptimize(cleared);
    }
}

// What one group row of the stage list asks when it comes into view: its title's two counts, the
// stages before it, and its three preview stages with their status.
int32_t groupRow(const StageManager& m, int32_t group) {
    int32_t checksum = m.getGroupClearedSectionCount(group) + m.getGroupSectionCount(group) +
                       m.getStageCountBeforeGroup(group);
    for (int32_t k = 0; k < 3; ++k) checksum += m.getStageStatus(m.getGroupStage(group, k).stageId);
    return checksum;
}

void BM_StageListRow(benchmark::State& state) {
    StageManager& m = catalogueOf(int(state.range(0)));
    const int32_t group = m.getGroupCount() / 2;
    for (auto _ : state) benchmark::DoNotOptimize(groupRow(m, group));
}

// Every row at once, as a list that builds all its rows when it opens would ask.
void BM_StageListAllRows(benchmark::State& state) {
    StageManager& m = catalogueOf(int(state.range(0)));
    for (auto _ : state) {
        int32_t checksum = 0;
        for (int32_t g = 0; g < m.getGroupCount(); ++g) checksum += groupRow(m, g);
        benchmark::DoNotOptimize(checksum);
    }
}

// The group popup of one group: its stages, their position numbers and their statuses.
void BM_GroupPopup(benchmark::State& state) {
    StageManager& m = catalogueOf(int(state.range(0)));
    const int32_t group = m.getGroupCount() / 2;
    for (auto _ : state) {
        int32_t checksum = m.getStageCountBeforeGroup(group);
        for (const StageManager::StageData& stage : m.getStageDataByGroup(group)) {
            checksum += m.getStageStatus(stage.stageId);
        }
        benchmark::DoNotOptimize(checksum);
    }
}

// A cleared section's result: its status written, the next position and the cleared count.
void BM_ClearResult(benchmark::State& state) {
    StageManager& m = catalogueOf(int(state.range(0)));
    const int32_t stage = int32_t(state.range(0)) - 1;
    for (auto _ : state) {
        m.setSectionStatus(stage, kSectionsPerStage, StageManager::Cleared);
        benchmark::DoNotOptimize(m.getNextSection(stage, kSectionsPerStage));
        benchmark::DoNotOptimize(m.getStageCount(StageManager::Cleared));
    }
}

BENCHMARK(BM_Install)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HeaderCounts)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeaderCountByWalk)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageListRow)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageListAllRows)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupPopup)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearResult)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
