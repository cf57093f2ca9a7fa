/*
 * Turns calls from other threads into jobs on a queue that one thread works through in order.
 * loop() builds the harness, then takes each job under mutex_ and runs it with the lock released.
 * runOnWorker() adds a job and blocks until it has run, which is why the public calls can fill
 * their local results by reference. A job must not call runOnWorker() itself: it would wait for
 * the thread it is running on.
 */
#include "tools/content_server/lint_worker.h"

#include <future>

#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/render/texture.h"
#include "engine/testing/harness.h"
#include "tools/lint/lint_program.h"
#include "util/localize.h"

namespace studio {

LintWorker::LintWorker(std::string resourcesRoot) : resourcesRoot_(std::move(resourcesRoot)) {
    thread_ = std::thread([this] { loop(); });
}

LintWorker::~LintWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void LintWorker::runOnWorker(std::function<void()> job) {
    std::promise<void> done;
    auto finished = done.get_future();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back([&job, &done] {
            job();
            done.set_value();
        });
    }
    wake_.notify_all();
    finished.wait();
}

void LintWorker::loop() {
    engine::Harness::Options options;
    options.resourceRoot = resourcesRoot_;
    engine::Harness harness(options);
    // Where the game finds its string tables (and so its font).
    engine::Director::getInstance().getFileUtils().addSearchPath("localizable");
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            // The wait ends with an empty queue only when stop_ is set, so jobs already queued
            // still run before the thread leaves.
            if (jobs_.empty()) break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
    Localize::clearCache();
}

std::vector<Edition> LintWorker::editions() {
    std::vector<Edition> found;
    runOnWorker([&] {
        for (const std::string& language : lint::tableLanguages(resourcesRoot_)) {
            Localize::setLanguage(language);
            std::string folder = Localize::getImagePath("");
            if (!folder.empty() && folder.back() == '/') folder.pop_back();
            found.push_back({language,
                             Localize::getString("app_category") + "/" + Localize::getString("app_name") + ".json",
                             folder});
        }
    });
    return found;
}

lint::Report LintWorker::lint(const std::string& text, const std::string& language) {
    lint::Report report;
    runOnWorker([&] {
        // The language outlasts a job: editions() leaves the last table's language set, so each
        // lint sets its own before reading the text.
        Localize::setLanguage(language);
        report = lint::lintDocument(text);
    });
    return report;
}

void LintWorker::forgetPictures() {
    runOnWorker([] { engine::Director::getInstance().getTextureCache().removeAll(); });
}

}  // namespace studio
