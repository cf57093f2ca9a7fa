#include "catalogue/launch_document.h"

#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "catalogue/builtin_catalogue.h"
#include "catalogue/catalogue_reader.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "player/player_flags.h"
#include "util/localize.h"
#include "util/singleton.h"

namespace {

// One reading at a time on a thread of its own. The one before is joined when the next starts,
// and the last one at exit, before the engine it hands its result to is gone.
class ReadingThread {
public:
    ~ReadingThread() { join(); }
    void start(std::function<void()> work) {
        join();
        thread_ = std::thread(std::move(work));
    }

private:
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    std::thread thread_;
};

ReadingThread& readingThread() {
    static ReadingThread thread;
    return thread;
}

// The reading of a document that is taken: its settings and its catalogue.
void take(DocumentContents contents, LaunchDocument& reading) {
    reading.settingsTaken = true;
    reading.settings = std::move(contents.settings);
    reading.catalogue.append(std::move(contents.catalogue));
}

// A fetched document is taken when its "data" has something to play: an empty one, one of
// elements that are no stages, or stages without a playable section would leave the player
// nothing where the saved catalogue had something.
bool takeFetched(std::string body, const SavedDocument& saved, LaunchDocument& reading) {
    DocumentContents contents;
    if (!readDocument(std::move(body), std::nullopt, contents)) return false;
    if (!contents.dataPlayable) {
        engine::logLine("the configuration document has no stage to play; it does not replace the catalogue played until now");
        return false;
    }
    reading.saved = saved.replace(contents.text());
    take(std::move(contents), reading);
    return true;
}

// A 304: the saved document is the current one, its settings included.
bool takeSaved(const SavedDocument& saved, LaunchDocument& reading) {
    std::string bytes = saved.read();
    DocumentContents contents;
    if (bytes.empty() || !readDocument(std::move(bytes), std::nullopt, contents) || !contents.dataPlayable) return false;
    take(std::move(contents), reading);
    return true;
}

// Below this many bytes a document is read on the engine thread, within a millisecond: handing
// it to another thread and back would cost the launch a frame.
constexpr size_t kBytesReadInPlace = 256 * 1024;

// Reads the document an answer stands for and hands the reading to `use` on the engine thread:
// a small one at once, a large one from a thread of its own, unless the catalogue was emptied or
// replaced meanwhile (the reading then belongs to a launch that is over).
void readDocumentOf(ConfigAnswer answer, std::function<void(LaunchDocument)> use) {
    const SavedDocument saved = SavedDocument::inWritableDirectory();
    const bool reviewMode = Singleton<RemoteSettings>::getInstance().isReview;
    const std::string appName = Localize::getString("app_name");
    const size_t bytes = answer.kind == ConfigAnswer::Kind::Fetched ? answer.body.size() : saved.size();
    if (bytes < kBytesReadInPlace) {
        use(readLaunchDocument(std::move(answer), reviewMode, saved, appName));
        return;
    }
    const uint64_t generation = Singleton<StageManager>::getInstance().getCatalogueGeneration();
    readingThread().start([answer = std::move(answer), reviewMode, saved, appName, generation,
                           use = std::move(use)]() mutable {
        auto reading = std::make_shared<LaunchDocument>(readLaunchDocument(std::move(answer), reviewMode, saved, appName));
        engine::Director::getInstance().runOnEngineThread([reading, generation, use = std::move(use)] {
            if (Singleton<StageManager>::getInstance().getCatalogueGeneration() != generation) {
                StageManager::discard(std::move(reading->catalogue));
                return;
            }
            use(std::move(*reading));
        });
    });
}

// Takes the settings of a reading that has its own, with the validators of the answer that
// brought the document it saved; true when it had settings.
bool takeSettings(const LaunchDocument& reading, const ConfigAnswer& validators) {
    if (!reading.settingsTaken) return false;
    Singleton<RemoteSettings>::getInstance().takeSettings(reading.settings);
    if (reading.saved) RemoteSettings::keepValidators(validators);
    return true;
}

// The answer without its body, which the reading takes.
ConfigAnswer validatorsOf(const ConfigAnswer& answer) {
    ConfigAnswer validators;
    validators.kind = answer.kind;
    validators.etag = answer.etag;
    validators.lastModified = answer.lastModified;
    return validators;
}

}  // namespace

void readSavedCatalogue(const SavedDocument& saved, bool reviewMode, const std::string& appName,
                        CatalogueContents& contents) {
    // Until a document has been fetched and saved once, the catalogue the game is built with.
    std::string bytes = saved.exists() ? saved.read() : builtinCatalogueDocument(appName);
    DocumentContents read;
    readDocument(std::move(bytes), reviewMode, read);
    contents = std::move(read.catalogue);
}

LaunchDocument readLaunchDocument(ConfigAnswer answer, bool reviewMode, const SavedDocument& saved,
                                  const std::string& appName) {
    LaunchDocument reading;
    if (answer.kind == ConfigAnswer::Kind::Fetched && takeFetched(std::move(answer.body), saved, reading)) return reading;
    if (answer.kind == ConfigAnswer::Kind::NotModified && takeSaved(saved, reading)) return reading;
    CatalogueContents contents;
    readSavedCatalogue(saved, reviewMode, appName, contents);
    reading.catalogue.append(std::move(contents));
    return reading;
}

void loadLaunchDocument(const std::string& category, const std::string& appName, std::function<void()> continuation) {
    const bool withConsentTexts = !Singleton<PlayerFlags>::getInstance().isConsent();
    Singleton<RemoteSettings>::getInstance().fetchLaunchDocuments(
        category, appName, withConsentTexts,
        [continuation = std::move(continuation)](LaunchAnswers answers) mutable {
            const ConfigAnswer validators = validatorsOf(answers.document);
            readDocumentOf(
                std::move(answers.document),
                [validators, consent = std::move(answers.consentBody),
                 continuation = std::move(continuation)](LaunchDocument reading) {
                    takeSettings(reading, validators);
                    if (consent) Singleton<RemoteSettings>::getInstance().applyConsentDocument(*consent);
                    StageManager& stages = Singleton<StageManager>::getInstance();
                    stages.install(std::move(reading.catalogue));
                    if (!continuation) return;
                    // After a large catalogue the next screen is built in a frame of its own:
                    // counting its stored statuses took a good part of this one.
                    if (stages.isLarge()) {
                        engine::Director::getInstance().runOnEngineThread(continuation);
                    } else {
                        continuation();
                    }
                });
        });
}

void reloadLaunchDocument(const std::string& category, const std::string& appName, std::function<void(bool)> done) {
    Singleton<RemoteSettings>::getInstance().fetchDocument(
        category, appName, [done = std::move(done)](ConfigAnswer answer) mutable {
            const ConfigAnswer validators = validatorsOf(answer);
            readDocumentOf(std::move(answer), [validators, done = std::move(done)](LaunchDocument reading) {
                const bool taken = takeSettings(reading, validators);
                StageManager& stages = Singleton<StageManager>::getInstance();
                stages.clearCatalogue();
                stages.install(std::move(reading.catalogue));
                if (done) done(taken);
            });
        });
}
