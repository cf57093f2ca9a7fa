/*
 * Polls a folder tree for .json files and runs an external program on each one whose time or size
 * has changed and then held still. start() takes the first snapshot and lints everything on the
 * caller's thread before launching run(). From then on only run() touches known_, so the map needs
 * no lock, and stop_ is the one value changed across threads.
 */
#include "document_watch.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// A save shows as a change of time or size; an editor that writes in several steps is linted
// once it has been quiet for one more look.
constexpr auto kLookEvery = std::chrono::milliseconds(300);

bool isDocument(const std::filesystem::path& path) {
    return path.extension() == ".json";
}

}  // namespace

DocumentWatch::DocumentWatch(std::string root, std::string lintProgram)
    : root_(std::move(root)), lintProgram_(std::move(lintProgram)) {}

// Joining waits out the current sleep, scan and lint; thread_ is not joinable if start() was never
// called.
DocumentWatch::~DocumentWatch() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

std::string DocumentWatch::lintBesideThisProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::string();
    const std::filesystem::path lint = self.parent_path() / "enazo-lint";
    return access(lint.c_str(), X_OK) == 0 ? lint.string() : std::string();
}

std::map<std::string, DocumentWatch::Stamp> DocumentWatch::scan() const {
    std::map<std::string, Stamp> found;
    std::error_code error;
    // The error_code overloads end the walk on failure instead of throwing, which on the watching
    // thread would terminate the process.
    for (std::filesystem::recursive_directory_iterator it(root_, error), end; !error && it != end;
         it.increment(error)) {
        if (!isDocument(it->path())) continue;
        struct stat info;
        // A file deleted between listing and stat is skipped here.
        if (stat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        found[it->path().string()] =
            Stamp{static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec,
                  static_cast<long long>(info.st_size)};
    }
    return found;
}

void DocumentWatch::lint(const std::string& path) const {
    if (lintProgram_.empty()) {
        std::printf("watch: %s changed (enazo-lint is not beside the server, so it is not checked)\n", path.c_str());
        std::fflush(stdout);
        return;
    }
    std::printf("watch: checking %s\n", path.c_str());
    std::fflush(stdout);
    std::vector<char*> argv = {const_cast<char*>(lintProgram_.c_str()), const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    // With no file actions the child inherits stdout, hence the flush before it.
    if (posix_spawn(&child, lintProgram_.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::printf("watch: cannot start %s\n", lintProgram_.c_str());
        std::fflush(stdout);
        return;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

void DocumentWatch::start() {
    // Stamps are taken before linting, so a save made during the first pass still differs at the
    // first look.
    known_ = scan();
    for (const auto& [path, stamp] : known_) lint(path);
    std::printf("watch: linting each save of the %zu documents under %s\n", known_.size(), root_.c_str());
    std::fflush(stdout);
    thread_ = std::thread([this] { run(); });
}

void DocumentWatch::run() {
    std::map<std::string, Stamp> pending;  // changed at the last look
    while (!stop_) {
        std::this_thread::sleep_for(kLookEvery);
        const std::map<std::string, Stamp> now = scan();
        std::map<std::string, Stamp> changed;
        for (const auto& [path, stamp] : now) {
            const auto before = known_.find(path);
            if (before == known_.end() || before->second != stamp) changed[path] = stamp;
        }
        for (const auto& [path, stamp] : pending) {
            const auto still = changed.find(path);
            // Stamp A at look 1 goes to pending; A again at look 2 is linted, but B at look 2
            // waits for look 3.
            if (still != changed.end() && !(still->second != stamp)) {
                // Until this update the file counts as changed at every look, which keeps it
                // comparable with pending.
                known_[path] = stamp;
                changed.erase(still);
                lint(path);
            }
        }
        pending = std::move(changed);
    }
}
