// Loading the catalogue from the configuration document's bytes (what the launch does off the
// engine thread: one parse, the stage records, the indexes) against bare parses of the same
// bytes: RapidJSON's in-place DOM parse and simdjson's DOM parse (with a parser of its own, as
// a launch has, and with one reused, its best case). 1,000 to 50,000 stages of four sections.
//
// One interleaved run: each round times every contender once, in an order that turns from round
// to round, and a ratio is taken within each round; the medians (and the spread) of the rounds
// are printed. Run it pinned to one core on a quiet machine:
//   taskset -c 3 build/bin/bench_catalogue_load [rounds [stages ...]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <simdjson.h>

#include "catalogue/catalogue_reader.h"
#include "catalogue/stage_manager.h"

namespace {

constexpr int kSectionsPerStage = 4;
constexpr int kStagesPerGroup = 10;

// Texts about as long as the real ones (Japanese, three bytes a character).
std::string generateDocument(int stages) {
    const std::string question = "このイラストの中に隠れている動物はどこにいるでしょう？";
    const std::string answer = "木の枝の影に猫が隠れていました。よく見ると尻尾が見えます。";
    const std::string hint = "上のほうをよく見てみよう";
    std::string s = R"({"status_android":{"version":"1.0.0","trap_on":1,"review_count":6},)"
                    R"("trap_android":[{"avarage":10,"appear":0.5}],"data":[)";
    for (int stage = 1; stage <= stages; ++stage) {
        s += stage > 1 ? "," : "";
        s += "{\"stageId\":" + std::to_string(stage) + ",\"group\":" + std::to_string((stage - 1) / kStagesPerGroup + 1) +
             ",\"stageName\":\"ステージ" + std::to_string(stage) + "\",\"illust\":\"illust_" + std::to_string(stage) +
             ".png\",\"section\":[";
        for (int section = 1; section <= kSectionsPerStage; ++section) {
            s += section > 1 ? "," : "";
            s += "{\"sectionId\":" + std::to_string(section) + ",\"sectionName\":\"第" + std::to_string(section) +
                 "問\",\"question\":\"" + question + "\",\"answer\":\"" + answer + "\",\"answer_image\":\"answer_" +
                 std::to_string(stage) + "_" + std::to_string(section) + ".png\",\"hint\":\"" + hint +
                 "\",\"answer_x\":320,\"answer_y\":410,\"answer_w\":90,\"answer_h\":80}";
        }
        s += "]}";
    }
    return s + "]}";
}

double millisecondsOf(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void fail(const char* what) {
    std::fprintf(stderr, "bench_catalogue_load: %s\n", what);
    std::exit(1);
}

struct Contender {
    const char* name;
    // Prepares what the timed part needs (untimed), times it, and cleans up (untimed).
    std::function<double()> timeOnce;
    std::vector<double> times;
};

void measure(int stages, int rounds) {
    // The bytes as a body or a file read gives them, with room for simdjson's padding.
    std::string bytes = generateDocument(stages);
    bytes.reserve(bytes.size() + simdjson::SIMDJSON_PADDING);
    simdjson::dom::parser reused;

    std::vector<Contender> contenders = {
        {"catalogue load", [&] {
             // The load keeps the bytes it is given: a copy of its own, as a body or a file read
             // hands it over.
             std::string copy;
             copy.reserve(bytes.capacity());
             copy = bytes;
             DocumentContents contents;
             StageManager::Catalogue catalogue;
             const double ms = millisecondsOf([&] {
                 if (!readDocument(std::move(copy), std::nullopt, contents)) fail("the document did not load");
                 catalogue.append(std::move(contents.catalogue));
             });
             if (catalogue.empty()) fail("no stages");
             return ms;
         }, {}},
        {"RapidJSON in place", [&] {
             std::string copy = bytes;
             rapidjson::Document tree;
             const double ms = millisecondsOf([&] { tree.ParseInsitu(copy.data()); });
             if (!tree.IsObject()) fail("RapidJSON refused the document");
             return ms;
         }, {}},
        {"simdjson, own parser", [&] {
             // The tree is what this parse yields, as the records are the load's: it is freed
             // after the clock stops, as they are; the parser's own buffers within the time.
             simdjson::dom::element root;
             simdjson::dom::document tree;
             return millisecondsOf([&] {
                 simdjson::dom::parser parser;
                 if (parser.parse_into_document(tree, bytes.data(), bytes.size(), false).get(root)) fail("simdjson refused it");
             });
         }, {}},
        {"simdjson, reused parser", [&] {
             simdjson::dom::element root;
             return millisecondsOf([&] {
                 if (reused.parse(bytes.data(), bytes.size(), false).get(root)) fail("simdjson refused it");
             });
         }, {}},
    };
    for (Contender& c : contenders) c.timeOnce();  // warm-up: page faults, the reused parser's buffers

    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            Contender& c = contenders[(k + size_t(round)) % contenders.size()];
            c.times.push_back(c.timeOnce());
        }
    }
    std::printf("%d stages, %d sections, %.1f MB, %d rounds\n", stages, stages * kSectionsPerStage,
                double(bytes.size()) / 1e6, rounds);
    for (const Contender& c : contenders) std::printf("  %-26s median %8.2f ms\n", c.name, median(c.times));
    const std::vector<double>& load = contenders[0].times;
    for (size_t k = 1; k < contenders.size(); ++k) {
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round) ratios.push_back(load[size_t(round)] / contenders[k].times[size_t(round)]);
        std::printf("  load / %-24s %5.2fx (rounds %.2f-%.2fx)\n", contenders[k].name, median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1000, 5000, 10000, 50000};
    for (const int stages : sizes) measure(stages, stages >= 50000 ? std::max(3, rounds / 3) : rounds);
    return 0;
}
