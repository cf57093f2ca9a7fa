// lint_worker.h — the real lint (tools/lint's library) run for the studio on a thread of its
// own: the lint boots a headless engine, which is single-threaded, so every check and every
// question about the editions is handed to that one thread and waited for.
// Depends on the lint library, the engine's headless harness and Localize.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/lint/catalogue_lint.h"

namespace studio {

// One edition of the game: a language and the document its string table names.
struct Edition {
    std::string language;      // "jp", "en", ...
    std::string document;      // relative to the documents folder: "<app_category>/<app_name>.json"
    std::string imageFolder;   // relative to the resources folder: "image", "image_en", ...
};

class LintWorker {
public:
    // Boots the engine on resourcesRoot on the worker's thread.
    explicit LintWorker(std::string resourcesRoot);
    ~LintWorker();  // finishes the job under way, then stops
    LintWorker(const LintWorker&) = delete;
    LintWorker& operator=(const LintWorker&) = delete;

    // Every language with a string table, the base language first, and its document's name.
    std::vector<Edition> editions();
    // The lint's report on text, pictures looked up in that language's image folder.
    lint::Report lint(const std::string& text, const std::string& language);
    // Forgets the pictures read so far, so the next lint reads those a save or upload replaced.
    void forgetPictures();

private:
    void runOnWorker(std::function<void()> job);
    void loop();

    std::string resourcesRoot_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace studio
