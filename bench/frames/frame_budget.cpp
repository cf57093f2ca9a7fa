// Frame times of the game played headless on the desktop host, against the 16.7 ms budget of a
// 60 Hz display. Each session is an input script played on a fresh writable directory holding
// a generated catalogue of 1,000 stages (--stages N for another count), ten a group (the sample
// stages repeated), with the
// configuration host unreachable so the game reads that catalogue. The director reports the
// wall time of every frame; the CPU time of the engine thread between two frame ends is
// reported too, as it holds on a busy machine. The worst frames are named by the script
// command they fell in. With --window KIND the sessions play in a window instead (DISPLAY set;
// in real time), drawn as --renderer KIND says (auto, gpu or software), presents included.
// The last line gives the worst frame of engine-thread CPU time over every session and how many
// frames went over the budget.
// With --soak N it plays instead one long session, the stage list opened and left N times, and
// prints how the process's memory grew between the first tenth of the cycles and the last.
// Usage: build/bin/bench_frames [--repeat N] [--session NAME] [--window KIND] [--stages N]
//                               [--soak N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <time.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "app/app_delegate.h"
#include "catalogue/stage_manager.h"
#include "desktop/desktop_host.h"
#include "player/player_flags.h"
#include "engine/backend/input_script.h"
#include "engine/core/director.h"
#include "remote/remote_settings.h"
#include "util/localize.h"
#include "util/singleton.h"

namespace {

constexpr int kStagesPerGroup = 10;
constexpr double kBudgetMs = 1000.0 / 60.0;

struct Session {
    const char* name;
    const char* script;
};

// Design coordinates (y up) of the English screens.
const Session kSessions[] = {
    {"top_idle",
     "wait 1.5\n"                 // splash, configuration, fade to the top screen
     "wait 3\n"},                 // the top screen, untouched
    {"play_and_lists",
     "wait 1.5\n"
     "tap 320 200\n"              // START: the play scene, with the question popup
     "wait 1\n"
     "tap 320 139\n"              // question popup: Close
     "wait 1\n"
     "tap 390 1070\n"             // Hint
     "wait 1\n"
     "tap 320 569\n"              // Show hint: the reward video stand-in
     "wait 7\n"
     "tap 320 279\n"              // hint popup: Close
     "wait 0.5\n"
     "tap 375 826\n"              // the answer: result popup
     "wait 2.5\n"
     "tap 320 619\n"              // See why: the explanation
     "wait 1.5\n"
     "tap 115 188\n"              // List: the stage scene with its list of every group
     "wait 1.5\n"
     "drag 320 300 320 900 0.3\n" // scroll down the list
     "wait 1.5\n"
     "drag 320 300 320 900 0.3\n"
     "wait 1.5\n"
     "tap 320 271\n"              // All stages: the group popup
     "wait 1\n"
     "drag 320 300 320 700 0.3\n" // scroll the popup
     "wait 1\n"
     "tap 589 876\n"              // close the popup
     "wait 1\n"},
    {"popups_and_back",
     "wait 1.5\n"
     "tap 320 200\n"              // START
     "wait 1\n"
     "tap 320 139\n"              // question popup: Close
     "wait 1\n"
     "tap 586 1070\n"             // Settings: the settings popup
     "wait 1\n"
     "tap 320 439\n"              // settings popup: Close
     "wait 1\n"
     "tap 150 400\n"              // a miss: the miss popup
     "wait 2\n"
     "tap 320 619\n"              // miss popup: Continue, the retry popup
     "wait 1.5\n"
     "tap 320 629\n"              // retry popup: Retry, the section again with its question popup
     "wait 1\n"
     "tap 320 139\n"
     "wait 1\n"
     "tap 54 1075\n"              // Back: the stage list
     "wait 1.5\n"
     "tap 320 756\n"              // the first stage: its section list slides in
     "wait 1\n"
     "tap 320 866\n"              // its first section: the play scene
     "wait 1.5\n"
     "tap 320 139\n"
     "wait 1\n"
     "tap 54 1075\n"              // Back: the stage list again, built anew
     "wait 1.5\n"
     "tap 80 1086\n"              // Back: the top screen
     "wait 1.5\n"},
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The sample document with its numbered stages repeated up to stageCount, kStagesPerGroup a group.
std::string generateCatalogue(int stageCount) {
    rapidjson::Document doc;
    const std::string sample = readFile(std::string(ENAZO_SOURCE_DIR) + "/content/enazo/enazo_riddles.json");
    doc.Parse(sample.data(), sample.size());
    if (!doc.IsObject() || !doc.HasMember("data") || !doc["data"].IsArray()) return std::string();
    auto& alloc = doc.GetAllocator();
    rapidjson::Value samples(rapidjson::kArrayType);
    rapidjson::Value data(rapidjson::kArrayType);
    for (auto& stage : doc["data"].GetArray()) {
        if (stage["stageId"].GetInt() == 0) data.PushBack(rapidjson::Value(stage, alloc), alloc);
        else samples.PushBack(rapidjson::Value(stage, alloc), alloc);
    }
    for (int id = 1; id <= stageCount; ++id) {
        rapidjson::Value stage(samples[rapidjson::SizeType((id - 1) % samples.Size())], alloc);
        stage["stageId"].SetInt(id);
        stage["group"].SetInt((id - 1) / kStagesPerGroup + 1);
        const std::string name = "ステージ" + std::to_string(id);
        stage["stageName"].SetString(name.c_str(), rapidjson::SizeType(name.size()), alloc);
        data.PushBack(stage, alloc);
    }
    doc["data"] = data;
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    doc.Accept(writer);
    return out.GetString();
}

struct Frame {
    double ms;     // wall
    double cpuMs;  // engine thread CPU since the end of the frame before
    size_t index;
};

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

// The script command each frame of the session falls in.
std::vector<std::string> commandOfFrames(const std::string& script) {
    std::string error;
    std::vector<std::string> lines;
    std::istringstream text(script);
    for (std::string line; std::getline(text, line);) lines.push_back(line.substr(0, line.find('#')));
    std::vector<std::string> frames;
    const auto commands = engine::parseInputScript(script, error);
    if (!commands) return frames;
    for (const auto& command : *commands) {
        const std::string name = command.line >= 1 && size_t(command.line) <= lines.size()
                                     ? lines[size_t(command.line) - 1]
                                     : std::string("?");
        for (const auto& step : engine::expandCommand(command)) {
            if (step.kind == engine::InputStep::Kind::Frames) frames.insert(frames.end(), step.frames, name);
        }
    }
    return frames;
}

double percentile(std::vector<double> sorted, double p) {
    if (sorted.empty()) return 0;
    std::sort(sorted.begin(), sorted.end());
    const size_t at = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted[at];
}

// Plays one script; returns its frame times (nothing when it could not run). afterFrame, when
// given, is called with each frame's index once the frame has ended, and the frames are then
// counted but not kept: a soak's record of every frame would be memory that grows as it plays.
std::optional<std::vector<Frame>> play(const char* name, const std::string& script, const std::string& catalogue,
                        const std::string& window, const std::function<void(size_t)>& afterFrame = {}) {
    char pattern[] = "/tmp/enazo-frames-XXXXXX";
    if (!mkdtemp(pattern)) return {};
    const std::string home = pattern;
    std::filesystem::create_directories(home + "/enazo");
    std::ofstream(home + "/enazo/data.json", std::ios::binary) << catalogue;
    const std::string scriptPath = home + "/session.script";
    std::ofstream(scriptPath) << script;
    setenv("XDG_DATA_HOME", home.c_str(), 1);

    Singleton<RemoteSettings>::getInstance().reset();
    Singleton<StageManager>::getInstance().clearCatalogue();
    Localize::clearCache();

    std::vector<Frame> frames;
    size_t played = 0;
    std::vector<std::string> args = {"bench_frames", "--script",           scriptPath,       "--lang", "en",
                                     "--config-host", "http://127.0.0.1:1", "--consent-host", "http://127.0.0.1:1"};
    if (window.empty()) {
        args.push_back("--headless");
    } else {
        args.push_back("--renderer");
        args.push_back(window);
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    AppDelegate app;
    const int code = desktop::runWithDesktopHost(int(argv.size()), argv.data(), "bench", [&](desktop::DesktopHost&) {
        // The sessions play as a returning player, whom START takes to the stage last played
        // rather than into the tutorial.
        Singleton<PlayerFlags>::getInstance().markTutorialPlayed();
        double lastCpu = threadCpuMs();
        engine::Director::getInstance().setFrameTimeObserver([&frames, &played, &afterFrame, lastCpu](double seconds) mutable {
            const double cpu = threadCpuMs();
            if (afterFrame) {
                afterFrame(played);
            } else {
                frames.push_back(Frame{seconds * 1000, cpu - lastCpu, played});
            }
            ++played;
            lastCpu = cpu;
        });
        return app.applicationDidFinishLaunching();
    });
    std::filesystem::remove_all(home);
    if (code != 0) {
        std::fprintf(stderr, "session %s ended with %d\n", name, code);
        return std::nullopt;
    }
    return frames;
}

// Prints the figures of one field of the frames; returns the worst.
double summarise(const char* what, const std::vector<Frame>& frames, double Frame::*field,
                 const std::vector<std::string>& commands) {
    std::vector<double> all;
    for (const Frame& f : frames) all.push_back(f.*field);
    std::vector<Frame> worst = frames;
    std::sort(worst.begin(), worst.end(), [field](const Frame& a, const Frame& b) { return a.*field > b.*field; });
    size_t over = 0;
    for (double ms : all) over += ms > kBudgetMs ? 1 : 0;
    std::printf("  %s: median %.2f ms, p99 %.2f ms, worst %.2f ms, %zu over %.1f ms\n", what, percentile(all, 0.5),
                percentile(all, 0.99), worst[0].*field, over, kBudgetMs);
    for (size_t i = 0; i < worst.size() && i < 6; ++i) {
        const Frame& f = worst[i];
        const std::string command = f.index < commands.size() ? commands[f.index] : "(after the script)";
        std::printf("    %7.2f ms  frame %4zu  %s\n", f.*field, f.index, command.c_str());
    }
    return worst[0].*field;
}

// Engine-thread CPU time over every session played.
struct Overall {
    double worstMs = 0;
    size_t over = 0;
};

void report(const Session& session, const std::string& script, const std::vector<std::vector<Frame>>& runs,
            Overall& overall) {
    const auto commands = commandOfFrames(script);
    std::vector<Frame> frames;
    for (const auto& run : runs) frames.insert(frames.end(), run.begin(), run.end());
    if (frames.empty()) return;
    std::printf("%s: %zu runs, %zu frames\n", session.name, runs.size(), frames.size());
    summarise("wall", frames, &Frame::ms, commands);
    overall.worstMs = std::max(overall.worstMs, summarise("cpu ", frames, &Frame::cpuMs, commands));
    for (const Frame& f : frames) overall.over += f.cpuMs > kBudgetMs ? 1 : 0;
}

}  // namespace

// The soak: START and the question popup closed, then `cycles` times the stage list opened
// from the play scene (Back), a stage's first section chosen and its question popup closed.
const char* const kSoakStart =
    "wait 1.5\n"
    "tap 320 200\n"   // START
    "wait 1\n"
    "tap 320 139\n"   // question popup: Close
    "wait 1\n";
const char* const kSoakCycle =
    "tap 54 1075\n"   // Back: the stage list, built anew
    "wait 1\n"
    "tap 320 756\n"   // the first stage: its section list
    "wait 0.6\n"
    "tap 320 866\n"   // its first section: the play scene
    "wait 1\n"
    "tap 320 139\n"   // question popup: Close
    "wait 0.5\n";

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS"); 0 when it cannot be read.
long statusKib(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, std::strlen(field), field) == 0 && line.size() > std::strlen(field) &&
            line[std::strlen(field)] == ':') {
            return std::atol(line.c_str() + std::strlen(field) + 1);
        }
    }
    return 0;
}

// Plays the soak; prints the peak and current resident size and the heap in use after every
// tenth of the cycles, and the last against the first. Returns the exit code.
int soak(int cycles, const std::string& catalogue) {
    std::string script = kSoakStart;
    for (int c = 0; c < cycles; ++c) script += kSoakCycle;
    const size_t startFrames = commandOfFrames(kSoakStart).size();
    const size_t cycleFrames = commandOfFrames(kSoakCycle).size();
    const int every = std::max(1, cycles / 10);
    struct Sample {
        int cycles;
        long peakKib, residentKib;
        size_t heapBytes, heapHeldBytes;  // in use; taken from the system (the main heap)
    };
    std::vector<Sample> samples;
    const auto afterFrame = [&](size_t frame) {
        if (frame < startFrames || (frame + 1 - startFrames) % cycleFrames != 0) return;
        const int done = int((frame + 1 - startFrames) / cycleFrames);
        if (done % every != 0) return;
        const struct mallinfo2 heap = mallinfo2();
        samples.push_back({done, statusKib("VmHWM"), statusKib("VmRSS"), heap.uordblks, heap.arena + heap.hblkhd});
    };
    if (!play("soak", script, catalogue, "", afterFrame)) return 1;
    std::printf("soak: %d stage-list cycles, %zu frames a cycle\n", cycles, cycleFrames);
    for (const Sample& s : samples) {
        std::printf("  after %5d cycles: peak resident %.2f MiB, resident %.2f MiB, heap in use %.1f KiB (held %.1f KiB)\n",
                    s.cycles, s.peakKib / 1024.0, s.residentKib / 1024.0, double(s.heapBytes) / 1024,
                    double(s.heapHeldBytes) / 1024);
    }
    if (samples.size() < 2) return 1;
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    std::printf("peak resident after %d cycles against after %d: %.4fx; heap in use %+.1f KiB (%.3f KiB a cycle)\n",
                last.cycles, first.cycles, double(last.peakKib) / double(first.peakKib),
                (double(last.heapBytes) - double(first.heapBytes)) / 1024,
                (double(last.heapBytes) - double(first.heapBytes)) / 1024 / double(last.cycles - first.cycles));
    return 0;
}

int main(int argc, char** argv) {
    int repeat = 3;
    int stageCount = 1000;
    int soakCycles = 0;
    std::string only, window;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--repeat") repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--session") only = argv[i + 1];
        else if (flag == "--window") window = argv[i + 1];
        else if (flag == "--stages") stageCount = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--soak") soakCycles = std::max(2, std::atoi(argv[i + 1]));
    }
    const std::string catalogue = generateCatalogue(stageCount);
    if (catalogue.empty()) {
        std::fprintf(stderr, "the sample catalogue could not be read\n");
        return 1;
    }
    if (soakCycles) return soak(soakCycles, catalogue);
    std::printf("%d stages\n", stageCount);
    Overall overall;
    for (const Session& session : kSessions) {
        if (!only.empty() && only != session.name) continue;
        // A large catalogue is read off the engine thread, in real time, while the splash
        // shows; headless, a second of the script takes some 30 ms, so the first tap waits a
        // minute of it (a second or two) for the top screen.
        const std::string script = std::string(stageCount > 1000 ? "wait 60\n" : "") + session.script;
        std::vector<std::vector<Frame>> runs;
        for (int r = 0; r < repeat; ++r) {
            auto frames = play(session.name, script, catalogue, window);
            if (!frames || frames->empty()) return 1;
            runs.push_back(std::move(*frames));
        }
        report(session, script, runs, overall);
    }
    std::printf("worst frame %.2f ms, %zu frames over %.1f ms\n", overall.worstMs, overall.over, kBudgetMs);
    return 0;
}
