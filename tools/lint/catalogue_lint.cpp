/*
 * Checks a configuration document against two views of the same text: a JSON tree that knows the
 * offset of its members, and the records the game's own loader makes of it. lintDocument parses
 * the text, checks the top members, the settings and the timing steps, then takes the two stage
 * lists one after the other. Linter walks the elements of a list and the loaded records side by
 * side, so that what the game read can be reported at the place where it was written. Findings
 * gather in the Report in the order they are made and are sorted by offset at the end. Loading
 * goes through process-wide singletons and the saved document in the writable directory, so a run
 * replaces that document and leaves settings and catalogue reset.
 */
#include "tools/lint/catalogue_lint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include <rapidjson/document.h>

#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/widgets/sprite.h"
#include "play/illustration_view.h"
#include "remote/config_document.h"
#include "tools/lint/json_advice.h"
#include "tools/lint/near_miss.h"
#include "remote/remote_settings.h"
#include "remote/saved_document.h"
#include "util/localize.h"
#include "util/singleton.h"

namespace lint {

namespace {

using Kind = JsonValue::Kind;
using Severity = Finding::Severity;

// The frame the play scene shows an illustration in; a picture that does not load is laid out
// as a blank frame of this size.
constexpr float kIllustWidth = IllustrationView::FRAME_WIDTH;
// Also the height that turns a loaded y, measured from the bottom, back into the document's y from
// the top.
constexpr float kIllustHeight = IllustrationView::FRAME_HEIGHT;

// What the game wants a member to be, and what it reads when the member is something else.
enum class Want { Int, Flag, Text, Number, Object, Array };
// One member an object may have. The fallback is wording for the message after "the game reads it
// as", not a value that is applied. A rule does not make its member required, because checkMembers
// looks only at members that are present.
struct Rule {
    const char* key;
    Want want;
    const char* fallback;
};

// A member without a row in its table is reported as unknown and ignored by the game, so a new
// member the game reads needs a row here or in the table of its object.
const std::vector<Rule> kTopRules = {
    {"status_android", Want::Object, "no settings"},
    {"trap_android", Want::Array, "no timing steps"},
    {"data", Want::Array, "no stages"},
    {"data_review", Want::Array, "no stages"},
};
const std::vector<Rule> kSettingRules = {
    {"isReview", Want::Flag, "off"},        {"review_mode", Want::Int, "0"},
    {"version", Want::Text, "\"1.0.0\""},   {"share_link", Want::Text, "empty"},
    {"trap_count", Want::Int, "0"},         {"review_count", Want::Int, "0"},
    {"cpe_stage_id", Want::Int, "0"},       {"trap_on", Want::Flag, "off"},
    {"use_other_rectangle_id", Want::Flag, "off"},
    {"adg_ratio", Want::Int, "0"},          {"trap_adg_ratio", Want::Int, "0"},
    {"answer_key", Want::Text, "empty"},    {"use_line_at", Want::Flag, "off"},
};
// The key "avarage" is matched letter for letter, here and in checkTrapTable; respelling it in one
// place would make documents that use it fail the check.
const std::vector<Rule> kStepRules = {
    {"avarage", Want::Number, "0"},
    {"appear", Want::Number, "0"},
};
// An unusable stageId or group is taken over from the stage before, which is why the numbering
// checks work on the loaded record and not on the written value.
const std::vector<Rule> kStageRules = {
    {"stageId", Want::Int, "the id of the stage before it"},
    {"stageName", Want::Text, "empty"},
    {"illust", Want::Text, "empty"},
    {"group", Want::Int, "the group of the stage before it"},
    {"section", Want::Array, "no sections"},
};
// Positions and sizes are Int, so a fraction such as 12.5 is an error and not rounded.
const std::vector<Rule> kSectionRules = {
    {"sectionId", Want::Int, "0"},     {"sectionName", Want::Text, "empty"},
    {"question", Want::Text, "empty"}, {"answer", Want::Text, "empty"},
    {"answer_image", Want::Text, "empty"}, {"hint", Want::Text, "empty"},
    {"answer_x", Want::Int, "0"},      {"answer_y", Want::Int, "0"},
    {"answer_w", Want::Int, "0"},      {"answer_h", Want::Int, "0"},
};

// The phrases are worded to stand after "must be" in a finding.
const char* wantName(Want want) {
    switch (want) {
        case Want::Int: return "an integer";
        case Want::Flag: return "the integer 1 or 0";
        case Want::Text: return "a string";
        case Want::Number: return "a number";
        case Want::Object: return "an object";
        case Want::Array: return "an array";
    }
    // Reached only by a value outside the enum; with no default label, compilers can warn when a
    // new Want has no case.
    return "";
}

// Judges the kind only. A Flag passes with any Int32, and checkMembers looks at its value
// afterwards; a WideInteger is refused as an Int but accepted as a Number.
bool accepts(Want want, Kind kind) {
    switch (want) {
        case Want::Int:
        case Want::Flag: return kind == Kind::Int32;
        case Want::Text: return kind == Kind::String;
        case Want::Number: return kind == Kind::Int32 || kind == Kind::WideInteger || kind == Kind::Fraction;
        case Want::Object: return kind == Kind::Object;
        case Want::Array: return kind == Kind::Array;
    }
    return false;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// %g keeps six significant digits and drops trailing zeros: 600 gives "600" and 12.5 gives "12.5".
// Its longest output is well under the 32 bytes of the buffer.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The names of the pictures in the folder where the game looks for path, in every place it looks.
std::vector<std::string> picturesBeside(const engine::FileUtils& files, const std::string& path) {
    // Keeps the closing slash: "a/b.png" gives "a/". Without a slash find_last_of returns npos,
    // npos + 1 wraps to 0, and the folder is empty.
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    std::vector<std::string> places = {files.getResourceRoot()};
    for (const std::string& searchPath : files.getSearchPaths()) {
        // A search path that starts with a slash stands on its own; the others are relative to the
        // resource root.
        places.push_back(!searchPath.empty() && searchPath[0] == '/' ? searchPath + "/"
                                                                     : files.getResourceRoot() + searchPath + "/");
    }
    std::vector<std::string> names;
    for (const std::string& place : places) {
        // With an error_code, a folder that cannot be opened gives an empty range instead of an
        // exception, so a place without this folder is passed over.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(place + folder, error)) {
            if (entry.path().extension() == ".png") names.push_back(entry.path().filename().string());
        }
    }
    // A picture found in several places is listed once for each, which does no harm as the names
    // only feed a suggestion.
    return names;
}

// Takes null for an absent member, so a result of JsonIndex::find can be passed straight in.
bool isNonEmptyText(const JsonValue* value) {
    return value && value->kind == Kind::String && !value->text.empty();
}

// Holds the checks and the numbering state they share. It keeps references to the index and the
// report, so both must outlive it. One Linter serves both stage lists, because checkCatalogue
// restarts the numbering for each.
class Linter {
public:
    Linter(const JsonIndex& index, Report& report) : index_(index), report_(report) {}

    void checkMembers(const JsonValue& object, const std::vector<Rule>& rules);
    // An element of a list the game reads as objects: reports anything else (false) and checks
    // the members of an object (true).
    bool checkElement(const JsonValue& element, const char* what, const std::vector<Rule>& rules);
    void checkSettings(const JsonValue& settings);
    void checkTrapTable(const std::string& text, const JsonValue& steps);
    void checkCatalogue(const std::string& text, const std::string& member, bool review);

    // The offset is kept beside the line and column because the final sort goes by it.
    void add(Severity severity, size_t offset, std::string message) {
        report_.findings.push_back({severity, offset, index_.position(offset), std::move(message)});
    }
    // Where a finding about member `key` of `object` points: its key, else the object.
    size_t at(const JsonValue& object, const char* key) const {
        const JsonValue::Member* member = index_.findMember(object, key);
        return member ? member->keyOffset : object.offset;
    }

private:
    void checkStage(const JsonValue& element, const StageManager::StageData& stage, bool tutorial);
    void checkStageNumbering(const JsonValue& element, const StageManager::StageData& stage);
    void checkSections(const JsonValue& element, const StageManager::StageData& stage,
                       const std::string& stageName, engine::Size picture);
    // The picture's size when it is in resources and decodes; reports it otherwise.
    bool checkPicture(const JsonValue& object, const char* key, const std::string& folder,
                      const std::string& what, const std::string& name, engine::Size& size);

    const JsonIndex& index_;
    Report& report_;
    // Numbering of the stages of the catalogue being checked.
    int32_t expectedStageId_ = 1;
    // Offset of the latest stage seen with each id, for naming its line when the id is repeated.
    std::map<int32_t, size_t> stageIdAt_;
    bool groupSeen_ = false;
    // Meaningful only while groupSeen_ is true.
    int32_t runGroup_ = 0;
    // Groups whose run of stages has ended; meeting one again means the group has come back.
    std::set<int32_t> closedGroups_;
};

// Goes through the members that are present and reports repeated, unknown and wrongly typed ones.
// Absent members pass silently, and the callers that care about them check for themselves.
void Linter::checkMembers(const JsonValue& object, const std::vector<Rule>& rules) {
    std::set<std::string> seen;
    for (const JsonValue::Member& member : object.members) {
        if (!seen.insert(member.key).second) {
            add(Severity::Warning, member.keyOffset,
                quoted(member.key) + " appears twice in this object; the game reads the first");
            // The value of a repeat is not checked, since the game takes the first one.
            continue;
        }
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [&](const Rule& r) { return member.key == r.key; });
        // An unknown member is a warning, as it changes nothing in the game; the suggestion is
        // left out when no known name is close.
        if (rule == rules.end()) {
            std::string message = "unknown member " + quoted(member.key);
            std::vector<std::string> known;
            for (const Rule& r : rules) known.push_back(r.key);
            const std::string closest = closestName(member.key, known);
            if (!closest.empty()) message += " (did you mean " + quoted(closest) + "?)";
            add(Severity::Warning, member.keyOffset, message + "; the game ignores it");
            continue;
        }
        const JsonValue& value = index_.at(member.value);
        if (!accepts(rule->want, value.kind)) {
            add(Severity::Error, member.keyOffset,
                quoted(member.key) + " must be " + wantName(rule->want) + ", not " +
                    JsonIndex::describe(value.kind) + "; the game reads it as " + rule->fallback);
        } else if (rule->want == Want::Flag && value.number != 0 && value.number != 1) {
            // The type is right here but the value is neither 0 nor 1: an isReview of 2 is read as
            // off, so this is a warning and not a type error.
            add(Severity::Warning, member.keyOffset,
                quoted(member.key) + " is " + number(value.number) +
                    "; only 1 turns it on, so the game reads it as off");
        }
    }
}

// The result tells callers that pair elements with loaded records whether the game kept this one;
// after false they must not move on to the next record.
bool Linter::checkElement(const JsonValue& element, const char* what, const std::vector<Rule>& rules) {
    if (element.kind != Kind::Object) {
        add(Severity::Error, element.offset,
            std::string(what) + " must be an object, not " + JsonIndex::describe(element.kind) + "; the game skips it");
        return false;
    }
    checkMembers(element, rules);
    return true;
}

void Linter::checkSettings(const JsonValue& settings) {
    checkMembers(settings, kSettingRules);
}

// Checks the form of each step first, then has RemoteSettings read the document and looks for
// steps that can never be chosen.
void Linter::checkTrapTable(const std::string& text, const JsonValue& steps) {
    for (size_t element : steps.elements) checkElement(index_.at(element), "a timing step", kStepRules);
    // The table as the game holds it: the game walks it in order and takes the first step whose
    // "avarage" is at or below the player's average, so a step is only ever used when its
    // threshold lies below every threshold before it.
    rapidjson::Document doc;
    // RemoteSettings reads a rapidjson document, so the text is parsed a second time. Leaving here
    // is harmless to the settings, which have not been touched yet.
    if (!config_document::parseObject(text, doc)) return;
    RemoteSettings& settings = Singleton<RemoteSettings>::getInstance();
    // The settings are shared by the whole process: they are reset here so that only this
    // document's steps are compared, and again at the end so that none stay behind.
    settings.reset();
    settings.readSettings(doc);
    // The loaded timings carry no positions. The i-th timing belongs to the i-th element that is
    // an object, as the game skips the others, and this list restores that pairing.
    std::vector<const JsonValue*> objects;
    for (size_t element : steps.elements) {
        if (index_.at(element).kind == Kind::Object) objects.push_back(&index_.at(element));
    }
    float lowest = 0;
    for (size_t i = 0; i < settings.trapTimings.size() && i < objects.size(); ++i) {
        const float threshold = settings.trapTimings[i].first;
        // With thresholds 80, 50, 60, 20 the lowest is 50 when 60 comes up, so 60 is reported: an
        // average that reaches 60 has already been taken by the 50 step. An equal threshold is
        // just as unreachable, hence >=.
        if (i > 0 && threshold >= lowest) {
            add(Severity::Error, at(*objects[i], "avarage"),
                "timing step " + std::to_string(i + 1) + " (\"avarage\" " + number(threshold) +
                    ") is never used: an earlier step's \"avarage\" (" + number(lowest) +
                    ") is not above it; list the steps from the highest \"avarage\" down");
        }
        // The first threshold seeds the minimum. Starting from the initial 0 would make a correct
        // list such as 80, 50 look unreachable from its second step on.
        lowest = i == 0 ? threshold : std::min(lowest, threshold);
    }
    settings.reset();
}

// `name` is what the game loaded and `key` is where findings point. `size` is written only on
// success, so a default the caller put there survives a failure.
bool Linter::checkPicture(const JsonValue& object, const char* key, const std::string& folder,
                          const std::string& what, const std::string& name, engine::Size& size) {
    const JsonValue* value = index_.find(object, key);
    if (value && value->kind != Kind::String) return false;  // reported as a wrong type
    if (name.empty()) {
        add(Severity::Error, at(object, key),
            what + " has no picture: " + quoted(key) + (value ? " is empty" : " is missing"));
        return false;
    }
    // The path depends on the language in use, so the message shows the resolved path and not only
    // the name from the document.
    const std::string path = Localize::getImagePath(folder + name);
    const engine::FileUtils& files = engine::Director::getInstance().getFileUtils();
    if (files.fullPathForFilename(path).empty()) {
        // Only bare file names are compared, taken from the folder the picture should have been
        // in.
        const std::string meant = closestName(name, picturesBeside(files, path));
        add(Severity::Error, at(object, key),
            what + " " + quoted(name) + " is missing: resources have no " + path +
                (meant.empty() ? "" : " (did you mean " + quoted(meant) + "?)"));
        return false;
    }
    // Being present is not enough: the picture is really loaded, and a null sprite or one without
    // area counts as undecodable.
    auto sprite = engine::Sprite::create(path);
    if (!sprite || sprite->getContentSize().width <= 0 || sprite->getContentSize().height <= 0) {
        add(Severity::Error, at(object, key), what + " " + quoted(name) + " (" + path + ") does not decode as a picture");
        return false;
    }
    size = sprite->getContentSize();
    return true;
}

// Judges the id and group the game ended up with, and keeps the running state for the next stage.
// It must therefore be called once for each numbered stage, in file order.
void Linter::checkStageNumbering(const JsonValue& element, const StageManager::StageData& stage) {
    const JsonValue* id = index_.find(element, "stageId");
    const size_t idAt = at(element, "stageId");
    if (!id) {
        add(Severity::Warning, element.offset,
            "stage has no \"stageId\"; the game numbers it " + std::to_string(stage.stageId));
    }
    // Looked up before the entry is overwritten below, because the message needs the line of the
    // earlier stage.
    const auto earlier = stageIdAt_.find(stage.stageId);
    if (earlier != stageIdAt_.end()) {
        add(Severity::Error, idAt,
            "stage id " + std::to_string(stage.stageId) + " is already used (line " +
                std::to_string(index_.position(earlier->second).line) +
                "); the game finds only this later stage");
    } else if (stage.stageId != expectedStageId_) {
        // Reported once, after which counting goes on from the id found: in 1, 2, 5, 6 only the 5
        // is wrong. In 1, 2, 2, 4 the second 2 is reported as a repeat and counted as the 3, so
        // the 4 passes.
        add(Severity::Error, idAt,
            "stage id " + std::to_string(stage.stageId) + " where " + std::to_string(expectedStageId_) +
                " was expected; stages are numbered 1, 2, 3, ... in file order");
    }
    // A repeated id most often stands where the expected one was meant: go on from there.
    expectedStageId_ = earlier != stageIdAt_.end() ? expectedStageId_ + 1 : stage.stageId + 1;
    // Always the newest holder of the id, so a third use names the line of the second.
    stageIdAt_[stage.stageId] = idAt;

    const JsonValue* group = index_.find(element, "group");
    // A stage whose group is absent or of the wrong type stays in the current run and changes
    // nothing here.
    if (group && group->kind == Kind::Int32) {
        const int32_t value = static_cast<int32_t>(group->number);
        if (!groupSeen_ || value != runGroup_) {
            // For groups 1, 1, 2, 1 the step to 2 closes group 1, so the last stage finds 1 in the
            // set and is reported. Closed groups are not taken out again, so each further return
            // is reported too.
            if (closedGroups_.count(value)) {
                add(Severity::Warning, at(element, "group"),
                    "group " + std::to_string(value) + " comes back after group " +
                        std::to_string(runGroup_) + "; the game opens a new chapter for it");
            }
            if (groupSeen_) closedGroups_.insert(runGroup_);
            groupSeen_ = true;
            runGroup_ = value;
        }
    }
    if (stage.groupIndex < 0) {
        add(Severity::Warning, group ? at(element, "group") : element.offset,
            "stage " + std::to_string(stage.stageId) +
                " belongs to no chapter (no \"group\" yet); the stage list does not show it");
    }
}

// Checks one stage against its loaded record: numbering, illustration, then sections.
void Linter::checkStage(const JsonValue& element, const StageManager::StageData& stage, bool tutorial) {
    const std::string name = tutorial ? "the tutorial stage" : "stage " + std::to_string(stage.stageId);
    // The tutorial has id 0 and stands outside 1, 2, 3, ..., so it must not touch the numbering
    // state.
    if (!tutorial) checkStageNumbering(element, stage);

    // Starts as the frame and is replaced only when the illustration decodes, so the answer areas
    // are still checked when the picture is absent.
    engine::Size picture(kIllustWidth, kIllustHeight);
    if (checkPicture(element, "illust", "illust/", "illustration of " + name, stage.illust, picture) &&
        (picture.width != kIllustWidth || picture.height != kIllustHeight)) {
        add(Severity::Warning, at(element, "illust"),
            "illustration " + quoted(stage.illust) + " is " + number(picture.width) + " x " +
                number(picture.height) + "; the game places answer areas on a 600 x 800 picture");
    }
    if (stage.sections.empty()) {
        add(Severity::Note, element.offset, name + " has no sections the game loads");
    }
    checkSections(element, stage, name, picture);
}

// Works in two passes: the first pairs each written section with the record loaded from it, the
// second checks the pairs. The pairing holds only while this code skips the same elements as the
// loader, namely non-objects and sections without a non-empty answer text. If the loader's rule
// changes, this one must follow, or findings land on the wrong section.
void Linter::checkSections(const JsonValue& element, const StageManager::StageData& stage,
                           const std::string& stageName, engine::Size picture) {
    const JsonValue* list = index_.find(element, "section");
    if (!list || list->kind != Kind::Array) return;

    // Borrowed pointers: the record belongs to the stage and the object to the index, and both
    // outlive the list.
    struct Placed {
        const StageManager::SectionData* record;
        const JsonValue* object;
    };
    std::vector<Placed> loaded;
    size_t next = 0;
    for (size_t elementIndex : list->elements) {
        const JsonValue& object = index_.at(elementIndex);
        if (!checkElement(object, "a section", kSectionRules)) continue;
        const JsonValue* answer = index_.find(object, "answer");
        if (!isNonEmptyText(answer)) {
            // The supported way to keep a placeholder; a wrong type was reported above.
            if (!answer) add(Severity::Note, object.offset, "section is skipped: it has no \"answer\"");
            else if (answer->kind == Kind::String)
                add(Severity::Note, at(object, "answer"), "section is skipped: its \"answer\" is empty");
            continue;
        }
        // If the loader kept fewer sections than were counted here, the surplus goes unchecked
        // instead of reading past the end.
        if (next < stage.sections.size()) loaded.push_back({&stage.sections[next++], &object});
    }

    // Section numbers start again at 1 in each stage, so this state is local, unlike that of the
    // stages.
    std::map<int32_t, size_t> idAt;
    int32_t expected = 1;
    for (size_t i = 0; i < loaded.size(); ++i) {
        const StageManager::SectionData& section = *loaded[i].record;
        const JsonValue& object = *loaded[i].object;
        const std::string name = "section " + std::to_string(section.sectionId);

        const size_t sectionIdAt = at(object, "sectionId");
        const auto earlier = idAt.find(section.sectionId);
        if (earlier != idAt.end()) {
            add(Severity::Error, sectionIdAt,
                "section id " + std::to_string(section.sectionId) + " is already used in " + stageName +
                    " (line " + std::to_string(index_.position(earlier->second).line) +
                    "); the game keeps only this later section");
        } else if (section.sectionId != expected) {
            add(Severity::Error, sectionIdAt,
                (index_.find(object, "sectionId") ? "section id " + std::to_string(section.sectionId)
                                                  : std::string("section has no \"sectionId\" (read as 0)")) +
                    " where " + std::to_string(expected) +
                    " was expected; sections are numbered 1, 2, 3, ... in play order");
        }
        // As with stages, a repeat takes the place of the expected id: in 1, 1, 3 only the second
        // 1 is reported.
        expected = earlier != idAt.end() ? expected + 1 : section.sectionId + 1;
        idAt[section.sectionId] = sectionIdAt;

        for (const char* key : {"sectionName", "question", "hint"}) {
            const JsonValue* text = index_.find(object, key);
            // A value of another kind is left out here, since checkMembers has already reported
            // it.
            if (!text || (text->kind == Kind::String && text->text.empty())) {
                add(Severity::Warning, at(object, key),
                    name + " has no " + quoted(key) + " text; the game shows it empty");
            }
        }
        // checkPicture needs somewhere to put the size, but an answer picture has no required one.
        engine::Size unused;
        checkPicture(object, "answer_image", "answer/", "answer picture of " + name, section.answerImage,
                     unused);

        if (const std::string problem = hintAddressProblem(section.hint); !problem.empty()) {
            add(Severity::Error, at(object, "hint"), "hint of " + name + " " + problem);
        }

        // The area back in the document's terms: centre x, centre y from the top, size.
        const float w = section.answerSize.width, h = section.answerSize.height;
        // The record holds the centre of the area with y counted from the bottom. In a frame 800
        // high, a centre y of 500 and a height of 100 give a top of 800 - 500 - 50 = 250.
        const float left = section.answerCentre.x - w / 2;
        const float top = kIllustHeight - section.answerCentre.y - h / 2;
        const size_t areaAt = at(object, "answer_x");
        if (w <= 0 || h <= 0) {
            // Points at answer_w when it is written and its size is at fault, otherwise at
            // answer_h, or at the section itself when that is not written either.
            add(Severity::Error, index_.find(object, "answer_w") && w <= 0 ? at(object, "answer_w")
                                                                           : at(object, "answer_h"),
                "answer area of " + name + " has " + (w < 0 || h < 0 ? "a negative size" : "zero size") +
                    " (answer_w " + number(w) + ", answer_h " + number(h) + "); no tap can hit it");
            // An area without extent has no edges worth comparing, so the bounds and overlap
            // checks are passed over.
            continue;
        }
        // Touching the edge is allowed: on a picture 600 wide, an area from 500 to 600 passes. The
        // limits are those of the decoded picture, or of the frame when there is none.
        if (left < 0 || top < 0 || left + w > picture.width || top + h > picture.height) {
            add(Severity::Error, areaAt,
                "answer area of " + name + " (x " + number(left) + " to " + number(left + w) + ", y " +
                    number(top) + " to " + number(top + h) + ") reaches outside the illustration (" +
                    number(picture.width) + " x " + number(picture.height) + ")");
        }
        // Looking only at earlier sections judges each pair once and puts the warning on the later
        // of the two.
        for (size_t j = 0; j < i; ++j) {
            const StageManager::SectionData& other = *loaded[j].record;
            // A section hidden by a later one of the same id is not played at all.
            if (other.sectionId == section.sectionId) continue;
            const float ow = other.answerSize.width, oh = other.answerSize.height;
            if (ow <= 0 || oh <= 0) continue;
            const float oleft = other.answerCentre.x - ow / 2;
            const float otop = kIllustHeight - other.answerCentre.y - oh / 2;
            // Two rectangles are apart when one lies wholly beyond the other on either axis.
            // Because of >=, areas that share just an edge, such as x 0 to 100 and 100 to 200, do
            // not overlap.
            const bool apart = left >= oleft + ow || oleft >= left + w || top >= otop + oh || otop >= top + h;
            if (!apart) {
                add(Severity::Warning, areaAt,
                    "answer area of " + name + " overlaps that of section " +
                        std::to_string(other.sectionId) + "; one tap there answers both");
            }
        }
    }
}

// `member` and `review` must name the same list, since one picks the JSON elements and the other
// the records the loader returns.
void Linter::checkCatalogue(const std::string& text, const std::string& member, bool review) {
    const JsonValue* stages = index_.find(index_.root(), member);
    if (!stages || stages->kind != Kind::Array) return;

    const LoadedCatalogue catalogue = loadCatalogue(text, review);
    const std::vector<StageManager::StageData>& loaded = catalogue.stages;
    // The report's totals describe "data" only; the review list is checked but not counted.
    if (!review) {
        report_.stageCount = static_cast<int>(loaded.size());
        for (const auto& stage : loaded) report_.sectionCount += static_cast<int>(stage.sections.size());
    }

    expectedStageId_ = 1;
    stageIdAt_.clear();
    // runGroup_ needs no reset, because it is not read until groupSeen_ is true again.
    groupSeen_ = false;
    closedGroups_.clear();
    size_t next = 0;
    for (size_t elementIndex : stages->elements) {
        const JsonValue& element = index_.at(elementIndex);
        if (!checkElement(element, "a stage", kStageRules)) continue;
        const JsonValue* id = index_.find(element, "stageId");
        // Only a written integer 0 marks the tutorial. It is kept apart from the numbered stages,
        // so it must not use up a place in `loaded`.
        const bool isTutorial = id && id->kind == Kind::Int32 && id->number == 0;
        if (isTutorial) {
            checkStage(element, catalogue.tutorial, true);
        } else if (next < loaded.size()) {
            checkStage(element, loaded[next++], false);
        }
    }
}

}  // namespace

// initStageData takes no arguments: the text reaches it through the saved document and the mode
// through the settings, so both have to be in place before the call.
LoadedCatalogue loadCatalogue(const std::string& text, bool review) {
    SavedDocument::inWritableDirectory().replace(text);
    RemoteSettings& settings = Singleton<RemoteSettings>::getInstance();
    // Reset comes before isReview is set, so that the mode chosen here is the one in force during
    // loading.
    settings.reset();
    settings.isReview = review;
    StageManager& manager = Singleton<StageManager>::getInstance();
    manager.clearCatalogue();
    manager.initStageData();
    LoadedCatalogue catalogue;
    // Stages and tutorial are stored in the result before clearCatalogue empties the manager
    // below.
    catalogue.stages = manager.getStages();
    catalogue.tutorial = manager.getStageData(0);
    // An absent tutorial comes back as an empty record carrying the asked id.
    catalogue.hasTutorial = !catalogue.tutorial.illust.empty() || !catalogue.tutorial.sections.empty();
    manager.clearCatalogue();
    settings.reset();
    return catalogue;
}

int Report::count(Finding::Severity severity) const {
    return static_cast<int>(std::count_if(findings.begin(), findings.end(),
                                          [&](const Finding& f) { return f.severity == severity; }));
}

// Stops at the first error only when the text does not parse or its root is not an object;
// otherwise it gathers what all the checks find.
Report lintDocument(const std::string& text) {
    Report report;
    JsonIndex index;
    // Asks the index for a position even after a failed parse, so parseForWriters has to leave it
    // able to turn offsets into lines in that case too. The report is returned as a copy.
    auto fail = [&](size_t offset, std::string message) {
        report.findings.push_back({Severity::Error, offset, index.position(offset), std::move(message)});
        return report;
    };
    TextProblem problem;
    if (!parseForWriters(text, index, problem)) return fail(problem.offset, problem.message);
    const JsonValue& root = index.root();
    if (root.kind != Kind::Object) {
        return fail(root.offset, std::string("the document must be an object ({ ... }), not ") +
                                     JsonIndex::describe(root.kind));
    }

    Linter linter(index, report);
    linter.checkMembers(root, kTopRules);
    if (const JsonValue* settings = index.find(root, "status_android"); settings && settings->kind == Kind::Object) {
        linter.checkSettings(*settings);
        // This check joins two separate parts of the document, which the rule tables cannot
        // express as they see one object at a time.
        const JsonValue* review = index.find(*settings, "isReview");
        const JsonValue* reviewStages = index.find(root, "data_review");
        if (review && review->kind == Kind::Int32 && review->number == 1 &&
            (!reviewStages || reviewStages->kind != Kind::Array)) {
            linter.add(Severity::Error, linter.at(*settings, "isReview"),
                       "\"isReview\" is 1 but the document has no \"data_review\"; the game shows no stages");
        }
    }
    if (const JsonValue* steps = index.find(root, "trap_android"); steps && steps->kind == Kind::Array) {
        linter.checkTrapTable(text, *steps);
    }
    // Only an absent "data" is reported here; one of the wrong type was found with the top
    // members.
    if (const JsonValue* stages = index.find(root, "data"); !stages) {
        linter.add(Severity::Error, root.offset, "the document has no \"data\"; the game shows no stages");
    }
    // Both lists are checked whatever isReview says, so mistakes in the list not in use show up as
    // well.
    linter.checkCatalogue(text, "data", false);
    linter.checkCatalogue(text, "data_review", true);

    // The top members are checked before anything inside them, so findings are made out of
    // document order. The stable sort keeps those at the same offset in the order they were made.
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
    return report;
}

std::string formatFinding(const std::string& file, const Finding& finding) {
    const char* severity = finding.severity == Severity::Error     ? "error"
                           : finding.severity == Severity::Warning ? "warning"
                                                                   : "note";
    return file + ":" + std::to_string(finding.position.line) + ":" + std::to_string(finding.position.column) +
           ": " + severity + ": " + finding.message;
}

}  // namespace lint
