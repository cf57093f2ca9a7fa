// Every seed and every input the fuzzers once failed on, fed to the same entry the fuzzer
// calls: fuzz/corpus/<target>/ and fuzz/regressions/<target>/. Built with the normal compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/platform/file_utils.h"
#include "fuzz/fuzz_targets.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(const std::string& target) {
    std::vector<fs::path> inputs;
    for (const char* folder : {"corpus", "regressions"}) {
        const fs::path dir = fs::path(ENAZO_SOURCE_DIR) / "fuzz" / folder / target;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

class FuzzCorpus : public ::testing::TestWithParam<fuzz::Target> {};

}  // namespace

namespace fuzz {
// The target's name in test output, not its bytes.
void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }
}  // namespace fuzz

namespace {

TEST_P(FuzzCorpus, EveryKeptInputRunsThrough) {
    const fuzz::Target& target = GetParam();
    const std::vector<fs::path> inputs = inputsOf(target.name);
    ASSERT_FALSE(inputs.empty()) << "no seed corpus for " << target.name;
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        std::string bytes;
        ASSERT_TRUE(engine::readFileBytes(input.string(), bytes));
        target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(fuzz::kTargets),
                         [](const ::testing::TestParamInfo<fuzz::Target>& info) {
                             std::string name = info.param.name;
                             name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                             return name;
                         });

}  // namespace
