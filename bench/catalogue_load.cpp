// Loading a 10,000-section catalogue ("data.json" as the configuration document carries it)
// against bare RapidJSON DOM parses of the same file, copying and in place: the ratio to the
// in-place parse shows what the loader costs over reading the file and parsing it once (the
// loader itself parses in place, straight into its records, with no tree).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"

namespace {

constexpr int kStages = 1000;
constexpr int kSectionsPerStage = 10;
constexpr int kStagesPerGroup = 10;

// Texts about as long as the real ones (Japanese, three bytes a character).
std::string generateDocument() {
    const std::string question = "このイラストの中に隠れている動物はどこにいるでしょう？";
    const std::string answer = "木の枝の影に猫が隠れていました。よく見ると尻尾が見えます。";
    const std::string hint = "上のほうをよく見てみよう";
    std::string s = R"({"status_android":{"version":"1.0.0","trap_on":1},"data":[)";
    for (int stage = 1; stage <= kStages; ++stage) {
        s += stage > 1 ? "," : "";
        s += "{\"stageId\":" + std::to_string(stage) +
             ",\"group\":" + std::to_string((stage - 1) / kStagesPerGroup + 1) +
             ",\"stageName\":\"ステージ" + std::to_string(stage) + "\",\"illust\":\"illust_" +
             std::to_string(stage) + ".png\",\"section\":[";
        for (int section = 1; section <= kSectionsPerStage; ++section) {
            s += section > 1 ? "," : "";
            s += "{\"sectionId\":" + std::to_string(section) + ",\"sectionName\":\"第" +
                 std::to_string(section) + "問\",\"question\":\"" + question +
                 "\",\"answer\":\"" + answer + "\",\"answer_image\":\"answer_" +
                 std::to_string(stage) + "_" + std::to_string(section) + ".png\",\"hint\":\"" +
                 hint + "\",\"answer_x\":320,\"answer_y\":410,\"answer_w\":90,\"answer_h\":80}";
        }
        s += "]}";
    }
    return s + "]}";
}

class CatalogueFile {
public:
    CatalogueFile() {
        char pattern[] = "/tmp/enazo-bench-XXXXXX";
        dir_ = std::string(mkdtemp(pattern)) + "/";
        files().setWritablePath(dir_);
        files().writeStringToFile(generateDocument(), path());
    }
    ~CatalogueFile() {
        files().removeFile(path());
        std::remove(dir_.c_str());
    }
    std::string path() const { return dir_ + "data.json"; }
    static engine::FileUtils& files() { return engine::Director::getInstance().getFileUtils(); }

private:
    std::string dir_;
};

CatalogueFile& catalogueFile() {
    static CatalogueFile file;
    return file;
}

void BM_LoadCatalogue(benchmark::State& state) {
    StageManager& manager = Singleton<StageManager>::getInstance();
    catalogueFile();
    for (auto _ : state) {
        manager.clearCatalogue();
        manager.initStageData();
        benchmark::DoNotOptimize(manager.getStages().data());
    }
    if (manager.getAllStageCount() != kStages * kSectionsPerStage) {
        state.SkipWithError("the catalogue did not load");
    }
    manager.clearCatalogue();
}

// What any reader of the file pays at least: read it and build a RapidJSON DOM.
void BM_BareDomParse(benchmark::State& state) {
    const std::string path = catalogueFile().path();
    for (auto _ : state) {
        std::string text = CatalogueFile::files().getStringFromFile(path);
        rapidjson::Document doc;
        doc.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(doc.IsObject());
    }
}

// The same, parsed in place as the loader does.
void BM_BareInPlaceParse(benchmark::State& state) {
    const std::string path = catalogueFile().path();
    for (auto _ : state) {
        std::string text = CatalogueFile::files().getStringFromFile(path);
        rapidjson::Document doc;
        doc.ParseInsitu(text.data());
        benchmark::DoNotOptimize(doc.IsObject());
    }
}

BENCHMARK(BM_LoadCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDomParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareInPlaceParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
