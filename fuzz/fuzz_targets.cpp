/*
 * Pushes raw fuzzer bytes through the document parsers, the settings store, the image codec, the
 * script parser and the string utilities, and aborts through require when a result contradicts
 * what went in. Targets that use files, the store or the singletons call engineFiles first, since
 * those belong to a booted engine; the image and script targets work on their bytes alone. The
 * engine, the singletons and the writable directory outlive a single input, so a target resets,
 * removes or overwrites what an earlier input could have left where that would sway its result.
 * Input that a parser refuses is a normal end, not a failure.
 */
#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue_reader.h"
#include "catalogue/launch_document.h"
#include "catalogue/stage_manager.h"
#include "engine/backend/input_script.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/image.h"
#include "engine/platform/key_value_store.h"
#include "engine/testing/harness.h"
#include "remote/remote_settings.h"
#include "remote/saved_document.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "util/util_string.h"

namespace fuzz {

namespace {

// The most steps one script command may expand into: a minute-long pinch, three touches and a
// frame per step, and its two ends.
constexpr size_t kMaxStepsPerCommand = (3600 + 2) * 3;

std::string text(const uint8_t* data, size_t size) {
    // The explicit size keeps zero bytes inside the input; building from the pointer alone would
    // stop at the first one.
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A broken promise: a crash the fuzzer reports with the input that caused it.
void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// The engine, booted headless once per process in a temporary writable directory.
engine::FileUtils& engineFiles() {
    // Built on the first call and kept until the process ends. It has to stand before the Director
    // is asked for its files, so callers go through this function before they touch engine state.
    static std::unique_ptr<engine::Harness> harness = std::make_unique<engine::Harness>();
    return engine::Director::getInstance().getFileUtils();
}

bool sameText(const CatalogueText& a, const CatalogueText& b) { return a.view() == b.view(); }

bool sameStage(const StageManager::StageData& a, const StageManager::StageData& b) {
    if (a.stageId != b.stageId || a.groupIndex != b.groupIndex || !sameText(a.stageName, b.stageName) ||
        !sameText(a.illust, b.illust) || a.sections.size() != b.sections.size()) {
        return false;
    }
    // The section counts were found equal above, so the index is valid in both lists. Sections are
    // compared by position: the same sections in another order make a different stage.
    for (size_t i = 0; i < a.sections.size(); ++i) {
        const StageManager::SectionData& x = a.sections[i];
        const StageManager::SectionData& y = b.sections[i];
        if (x.sectionId != y.sectionId || !sameText(x.sectionName, y.sectionName) || !sameText(x.question, y.question) ||
            !sameText(x.answer, y.answer) || !sameText(x.answerImage, y.answerImage) || !sameText(x.hint, y.hint) ||
            !(x.answerCentre == y.answerCentre) || !(x.answerSize == y.answerSize)) {
            return false;
        }
    }
    return true;
}

// Equal as the settings read them: RapidJSON's fast number parse may miss a double by its last
// bit, which no setting (a float at most) can see.
bool sameSetting(const rapidjson::Value& a, const rapidjson::Value& b) {
    // One double is enough to choose this branch, so an integer 1 and a double 1.0 count as equal.
    // Two doubles that differ only in the last bit become the same float.
    if (a.IsDouble() || b.IsDouble()) return a.IsNumber() && b.IsNumber() && float(a.GetDouble()) == float(b.GetDouble());
    // Past this line both values are objects, both are arrays, or neither is a container, so the
    // branches below need to test only a.
    if (a.IsObject() != b.IsObject() || a.IsArray() != b.IsArray()) return false;
    if (a.IsObject()) {
        if (a.MemberCount() != b.MemberCount()) return false;
        // Both iterators advance together, which the equal member counts make safe. Order matters:
        // {"a":1,"b":2} and {"b":2,"a":1} differ here, so the parsers must also keep the members
        // in document order.
        for (auto x = a.MemberBegin(), y = b.MemberBegin(); x != a.MemberEnd(); ++x, ++y) {
            if (!(x->name == y->name) || !sameSetting(x->value, y->value)) return false;
        }
        return true;
    }
    if (a.IsArray()) {
        if (a.Size() != b.Size()) return false;
        for (rapidjson::SizeType i = 0; i < a.Size(); ++i) {
            if (!sameSetting(a[i], b[i])) return false;
        }
        return true;
    }
    // Strings, booleans, nulls and integers are left, and these must match exactly.
    return a == b;
}

// The same settings and the same catalogue.
bool sameDocument(const DocumentContents& a, const DocumentContents& b) {
    const CatalogueContents& x = a.catalogue;
    const CatalogueContents& y = b.catalogue;
    // The tutorials are compared only when both sides have one; when neither has, whatever their
    // tutorial fields hold is ignored. The stage counts must match before the loop below indexes
    // both lists.
    if (!sameSetting(a.settings, b.settings) || a.dataPlayable != b.dataPlayable || x.stages.size() != y.stages.size() || x.groupCount != y.groupCount ||
        x.hasTutorial != y.hasTutorial || (x.hasTutorial && !sameStage(x.tutorial, y.tutorial))) {
        return false;
    }
    for (size_t i = 0; i < x.stages.size(); ++i) {
        if (!sameStage(x.stages[i], y.stages[i])) return false;
    }
    return true;
}

// Asks every query of every stage, section and group.
void walkCatalogue() {
    // The answers are thrown away: the walk is there to run the lookups over whatever catalogue
    // the input produced, and a crash is the only way it can fail.
    StageManager& stages = Singleton<StageManager>::getInstance();
    for (const StageManager::StageData& stage : stages.getStages()) {
        stages.getStageData(stage.stageId);
        stages.getStageStatus(stage.stageId);
        for (const StageManager::SectionData& section : stage.sections) {
            stages.hasSection(stage.stageId, section.sectionId);
            stages.isLastSection(stage.stageId, section.sectionId);
            stages.getNextSection(stage.stageId, section.sectionId);
        }
    }
    // Starts below zero and includes the count itself, so the queries also meet numbers at and
    // beyond the edges. With a count of 3 the groups asked are -1, 0, 1, 2 and 3; an empty
    // catalogue with count 0 still gets -1 and 0.
    for (int32_t group = -1; group <= stages.getGroupCount(); ++group) {
        stages.getStageDataByGroup(group);
        stages.getGroupStageCount(group);
        stages.getStageCountBeforeGroup(group);
        stages.getGroupSectionCount(group);
        stages.getGroupClearedSectionCount(group);
    }
    stages.getAllStageCount();
}

}  // namespace

void configDocument(const uint8_t* data, size_t size) {
    // Called for the boot alone. The saved document's path lies in the writable directory, which
    // the boot sets up.
    engineFiles();
    const std::string body = text(data, size);
    const SavedDocument saved = SavedDocument::inWritableDirectory();
    RemoteSettings& settings = Singleton<RemoteSettings>::getInstance();
    StageManager& stages = Singleton<StageManager>::getInstance();
    settings.reset();
    // The previous input left its bytes in this file. Without the removal, saved.exists() would be
    // true even for a refused document, and the check that saving and taking agree would fail.
    engine::Director::getInstance().getFileUtils().removeFile(saved.path());

    // Every parser reads the same document out of the bytes, or all refuse them; review mode
    // given or left to the document.
    for (const std::optional<bool> review : {std::optional<bool>(false), std::optional<bool>(true), std::optional<bool>()}) {
        // The RapidJSON reading is the yardstick for one review setting; each of the two simdjson
        // parsers is then held against it with fresh contents of its own.
        DocumentContents referenceContents;
        const bool referenceRead = readDocument(body, review, referenceContents, DocumentParser::RapidJson);
        for (const DocumentParser parser : {DocumentParser::SimdjsonTree, DocumentParser::SimdjsonOnDemand}) {
            DocumentContents fastContents;
            const bool fastRead = readDocument(body, review, fastContents, parser);
            // Checked only after a successful read, and compared with the untouched body, so a
            // parser that altered its text while working would be noticed.
            require(!fastRead || fastContents.text() == body, "the bytes stay as they were");
            require(fastRead == referenceRead, "both parsers take the document or both refuse it");
            // Runs for refused documents as well, so whatever a failed read leaves in its contents
            // must also be the same for each parser.
            require(sameDocument(fastContents, referenceContents), "both parsers read the same document");
        }
    }

    ConfigAnswer answer;
    answer.kind = ConfigAnswer::Kind::Fetched;
    answer.body = body;
    LaunchDocument reading = readLaunchDocument(answer, false, saved, "enazo_riddles");
    // Settings reach the singleton only when the reading took them; otherwise it stays as the
    // reset above left it.
    if (reading.settingsTaken) settings.takeSettings(reading.settings);
    require(reading.saved == saved.exists(), "a document is saved exactly when it is taken");
    // The singleton still holds the catalogue of the previous input, so it is emptied before the
    // new one moves in. After the move reading.catalogue must not be used again.
    stages.clearCatalogue();
    stages.install(std::move(reading.catalogue));
    walkCatalogue();
    // The same bytes as a saved file an older game kept, taken or not.
    require(saved.replace(body), "data.json written");
    // Drops the catalogue installed from memory, so the second walk covers what initStageData
    // makes of the file just written.
    stages.clearCatalogue();
    stages.initStageData();
    walkCatalogue();
}

void consentTexts(const uint8_t* data, size_t size) {
    engineFiles();
    RemoteSettings& settings = Singleton<RemoteSettings>::getInstance();
    // Texts applied by an earlier input would otherwise still be in the singleton, and a crash
    // might not repeat from its own input alone.
    settings.reset();
    settings.applyConsentDocument(text(data, size));
}

void settingsStore(const uint8_t* data, size_t size) {
    engineFiles();
    engine::KeyValueStore& store = engine::Director::getInstance().getKeyValueStore();
    // The first line is the key, the rest its value.
    const std::string input = text(data, size);
    // "volume\n5" gives the key "volume" and the value "5". Without a line break the whole input
    // is the key and the value is empty, and a leading line break gives an empty key.
    const size_t end = input.find('\n');
    const std::string key = input.substr(0, end);
    const std::string value = end == std::string::npos ? std::string() : input.substr(end + 1);
    // The store may refuse a key or value; only an accepted write has to read back.
    if (store.setString(key, value)) {
        require(store.getString(key, "\x01 absent") == value, "a string reads back as written");
    }
    int number = 0;
    // Packs up to the first four bytes, the first one highest: 01 02 gives 1 * 256 + 2 = 258.
    // Empty input leaves 0.
    for (size_t i = 0; i < size && i < sizeof number; ++i) number = (number << 8) | data[i];
    // ~number differs from number for every int, so getting the default back can never pass for a
    // successful read.
    if (store.setInt(key, number)) require(store.getInt(key, ~number) == number, "an integer reads back");
    // Here the value text serves as the key, which gives the store a second key shape, line breaks
    // included. The default passed to getBool is the opposite of the stored flag, so a lost write
    // shows.
    if (store.setBool(value, size % 2 == 1)) {
        require(store.getBool(value, size % 2 == 0) == (size % 2 == 1), "a flag reads back");
    }
    // Runs even when the writes above were refused, so removing a key that was never stored is
    // exercised too.
    store.remove(key);
    require(!store.contains(key), "a removed key is gone");
}

void imageDecode(const uint8_t* data, size_t size) {
    const auto picture = engine::decodeImage(text(data, size));
    if (!picture) return;
    const std::string png = engine::encodePng(*picture);
    require(!png.empty(), "a decoded picture encodes");
    const auto again = engine::decodeImage(png);
    // PNG is lossless, so the pixels must match byte for byte. The sides are compared as well
    // because 2 by 3 and 3 by 2 pictures have equally long pixel data.
    require(again && again->width == picture->width && again->height == picture->height &&
                again->rgba == picture->rgba,
            "a decoded picture survives a PNG round trip");
}

void inputScript(const uint8_t* data, size_t size) {
    std::string error;
    const auto commands = engine::parseInputScript(text(data, size), error);
    if (!commands) {
        require(!error.empty(), "a refused script says why");
        return;
    }
    for (const engine::ScriptCommand& command : *commands) {
        // The limit works out at (3600 + 2) * 3 = 10806 steps, so a few bytes of script cannot
        // grow into an unbounded list.
        require(engine::expandCommand(command).size() <= kMaxStepsPerCommand, "a command's steps are bounded");
    }
}

void strings(const uint8_t* data, size_t size) {
    engine::FileUtils& files = engineFiles();
    const std::string input = text(data, size);
    // The first line holds the characters to trim and the delimiter; the rest is the text.
    const size_t end = input.find('\n');
    const std::string head = input.substr(0, end);
    const std::string body = end == std::string::npos ? std::string() : input.substr(end + 1);
    const std::string trimmed = UtilString::trim(body, head);
    require(trimmed.size() <= body.size(), "trimming never grows a text");
    // The delimiter is at most the first two characters of the head, all of which also went to
    // trim: the head "xyz" splits at "xy". An empty head passes an empty delimiter.
    const std::vector<std::string> pieces = UtilString::splitToVector(body, head.substr(0, 2));
    // The pieces cut from the text are offered as its own replacements, so their number varies
    // with the input and need not match the number of placeholders. The results are not checked.
    UtilString::fillPlaceholders(body, 'd', pieces);
    UtilString::fillPlaceholders(body, 's', pieces);

    // The text as the base language's string table, in a resource root of its own.
    const std::string root = files.getWritablePath();
    require(files.writeStringToFile(body, root + "Localizable.strings"), "the table is written");
    // Kept so the engine's own root can be put back below; the harness is shared with later
    // inputs.
    const std::string resources = files.getResourceRoot();
    files.setResourceRoot(root);
    // Tables cached from an earlier root would otherwise answer the lookups, and the file just
    // written might never be parsed.
    Localize::clearCache();
    // These keys are cut from the table's own text, so some have a chance of matching an entry,
    // while others take the path of a missing key.
    for (const std::string& key : pieces) Localize::getString(key);
    Localize::getString(head);
    Localize::getImagePath(head);
    // Root and cache go back together: restoring the root alone could leave strings of this
    // input's table in the cache.
    files.setResourceRoot(resources);
    Localize::clearCache();
}

}  // namespace fuzz
