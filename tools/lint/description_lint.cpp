/*
 * Checks one hand-edited file of the generator's data folder and collects findings that each carry
 * a text offset and its line and column. lintDescription first has parseForWriters turn the text
 * into a JsonIndex, and stops with a single finding when that fails. It then picks the checks from
 * the file's place on disk and hands the root to a DescriptionLinter, which adds to the shared
 * Report. Members are compared with the tables below, and rules that depend on several members or
 * on other files are coded in the check methods. Findings arise in the order of the checks, so
 * they are sorted by offset at the end.
 */
#include "tools/lint/description_lint.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "play/illustration_view.h"
#include "tools/lint/json_advice.h"
#include "tools/lint/near_miss.h"

namespace lint {

namespace {

using Kind = JsonValue::Kind;
using Severity = Finding::Severity;
namespace fs = std::filesystem;

// The picture every illustration is drawn at (the play scene's frame); answer areas are given
// in its pixels.
constexpr int kIllustWidth = static_cast<int>(IllustrationView::FRAME_WIDTH);
// The cast gives whole pixels, because the picture is compared with PNG sizes and with answer
// areas made of whole numbers.
constexpr int kIllustHeight = static_cast<int>(IllustrationView::FRAME_HEIGHT);

// The types a member can be asked to have. Box is an Array with exactly four whole numbers, which
// is why isBox tests it and not the value's kind alone.
enum class Want { Int, Text, Flag, Object, Array, Box };
// One row of a member table, read by checkMembers. The key doubles as a candidate for spelling
// suggestions, so a new member needs only a new row to be accepted and suggested.
struct Member {
    const char* key;
    Want want;
    bool required;
    // It completes the sentence "add "key" with ...". Optional members leave it empty, since their
    // absence is not reported from the table.
    const char* meaning;  // what to add when it is missing
};

// "backdrop", "objects" and "drawing" are optional here because a stage needs either the first two
// or the last one. A table row cannot express that, so checkStage does.
const std::vector<Member> kStageMembers = {
    {"stageId", Want::Int, true, "the stage's number"},
    {"group", Want::Int, true, "its chapter's number"},
    {"stageName", Want::Text, true, "the title in the stage list"},
    {"illust", Want::Text, true, "the illustration's file name, such as \"s10_attic.png\""},
    {"tutorial", Want::Flag, false, ""},
    {"seed", Want::Int, false, ""},
    {"backdrop", Want::Object, false, ""},
    {"objects", Want::Array, false, ""},
    {"drawing", Want::Text, false, ""},
    {"sections", Want::Array, true, "the riddles"},
    {"en", Want::Object, true, "the English edition's \"stageName\" and \"sections\""},
};
const std::vector<Member> kEnglishMembers = {
    {"stageName", Want::Text, true, "the English title"},
    {"sections", Want::Array, true, "the English riddles"},
};
// "target" and "area" are optional here because which one is needed depends on the kind of stage,
// and "hint" because "hint_image": true can replace it. checkSections applies these rules.
const std::vector<Member> kSectionMembers = {
    {"sectionId", Want::Int, true, "the riddle's number"},
    {"sectionName", Want::Text, true, "its title in the section list"},
    {"question", Want::Text, true, "the question"},
    {"answer", Want::Text, true, "the explanation shown after a right tap"},
    {"hint", Want::Text, false, ""},
    {"hint_image", Want::Flag, false, ""},
    {"target", Want::Text, false, ""},
    {"area", Want::Box, false, ""},
    {"margin", Want::Int, false, ""},
};
// Used with open set, so this lists the members common to objects and not the complete set
// allowed.
const std::vector<Member> kObjectMembers = {
    {"id", Want::Text, true, "a name that sections use as their \"target\""},
    {"kind", Want::Text, true, "what is drawn, such as \"cat\""},
    {"box", Want::Box, true, "[left, top, width, height]"},
    {"hit", Want::Box, false, ""},
};
const std::vector<Member> kReviewMembers = {
    {"comment", Want::Text, false, ""},
    {"group", Want::Int, true, "the review catalogue's chapter"},
    {"stages", Want::Array, true, "the stages shown during review"},
};
const std::vector<Member> kReviewStageMembers = {
    {"from", Want::Text, true, "a stage description's file name"},
    {"sections", Want::Array, true, "the section ids to show"},
};

// The phrase follows "must be " in checkMembers' message, so each one has to read on from there.
const char* wantName(Want want) {
    switch (want) {
        case Want::Int: return "a whole number";
        case Want::Text: return "a text in double quotes";
        case Want::Flag: return "true or false";
        case Want::Object: return "an object { ... }";
        case Want::Array: return "a list [ ... ]";
        case Want::Box: return "four whole numbers [left, top, width, height]";
    }
    // Each enumerator returns above; this line only gives the function a value on its last path.
    return "";
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// File names with the given extension, used as candidates for closestName. A folder that cannot be
// opened gives an empty list and no exception from opening it, so the caller still reports its
// finding, just without near names to offer. The extension must match exactly, including upper and
// lower case.
std::vector<std::string> namesIn(const fs::path& folder, const char* extension) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() == extension) {
            names.push_back(entry.path().filename().string());
        }
    }
    // A directory is read in no particular order; sorting makes the list the same on each run.
    std::sort(names.begin(), names.end());
    return names;
}

// (width, height) from a PNG file's header; false when the file is no PNG.
bool pngSize(const fs::path& path, int& width, int& height) {
    // Binary mode matters: the signature contains line-break bytes that a text-mode read could
    // translate on some platforms.
    std::ifstream file(path, std::ios::binary);
    unsigned char head[24] = {};
    // These 24 bytes are the 8-byte signature, the first chunk's 4-byte length and 4-byte type,
    // then width and height with 4 bytes each. A shorter file fails the read and counts as no PNG.
    if (!file.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!std::equal(kSignature, kSignature + 8, head) || std::string(head + 12, head + 16) != "IHDR") return false;
    // PNG stores numbers with the highest byte first. The bytes 00 00 02 58 give 2 * 256 + 88 =
    // 600. Each byte is widened to uint32_t before the shift, because a byte of 0x80 or more
    // shifted by 24 would not fit a signed int.
    const auto word = [&](int at) {
        return int((uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) | (uint32_t(head[at + 2]) << 8) |
                   uint32_t(head[at + 3]));
    };
    width = word(16);
    height = word(20);
    return true;
}

// Walks one parsed file and appends to the report. It keeps references to the index and the
// report, so both must outlive it. One instance serves one file, since folder_ is where
// neighbouring files are looked up.
class DescriptionLinter {
public:
    DescriptionLinter(const JsonIndex& index, Report& report, fs::path folder)
        : index_(index), report_(report), folder_(std::move(folder)) {}

    void checkStage(const JsonValue& root);
    void checkReview(const JsonValue& root);

private:
    // Turns the offset into a line and column at once, so a Finding can be read without the index;
    // the offset stays in it for the final sort.
    void add(Severity severity, size_t offset, std::string message) {
        report_.findings.push_back({severity, offset, index_.position(offset), std::move(message)});
    }
    size_t at(const JsonValue& object, const char* key) const {
        const JsonValue::Member* member = index_.findMember(object, key);
        return member ? member->keyOffset : object.offset;
    }
    bool isObject(const JsonValue& value, const std::string& what);
    // Reports unknown, repeated, missing and mistyped members; true when every required member
    // is there with the right type.
    // Members outside the list are reported unless the object is open (a drawn object takes
    // settings of its own kind: "colour", "pose", ...).
    bool checkMembers(const JsonValue& object, const std::vector<Member>& members, const std::string& what,
                      bool open = false);
    bool isBox(const JsonValue& value) const;
    void checkObjects(const JsonValue& list, std::vector<std::string>& ids);
    void checkDrawing(const JsonValue& root);
    // One edition's riddles; counts them into sections.
    void checkSections(const JsonValue& list, const std::string& edition, const std::vector<std::string>* ids,
                       int& sections);

    const JsonIndex& index_;
    Report& report_;
    // For a stage this is the "stages" folder itself, for review.json it is the folder above that
    // one. checkDrawing therefore goes up one level, while checkReview goes down into "stages".
    fs::path folder_;  // the folder of the file being checked
};

// Guards the member checks: a caller that gets false skips the element, so a list entry such as 5
// yields this one finding and no row of missing members.
bool DescriptionLinter::isObject(const JsonValue& value, const std::string& what) {
    if (value.kind == Kind::Object) return true;
    add(Severity::Error, value.offset, what + " must be an object { ... }, not " + JsonIndex::describe(value.kind));
    return false;
}

// Elements are indices into the index, not values, hence the lookup. One fraction among the four
// numbers is enough to refuse the box.
bool DescriptionLinter::isBox(const JsonValue& value) const {
    if (value.kind != Kind::Array || value.elements.size() != 4) return false;
    return std::all_of(value.elements.begin(), value.elements.end(),
                       [&](size_t i) { return index_.at(i).kind == Kind::Int32; });
}

// Two passes: the first goes through the members written in the file, the second through the table
// to find what is absent. Callers that go on to dereference required members depend on the result
// being true. Unknown or repeated members and mistyped optional ones are reported but leave it
// true.
bool DescriptionLinter::checkMembers(const JsonValue& object, const std::vector<Member>& members,
                                     const std::string& what, bool open) {
    bool complete = true;
    std::set<std::string> seen;
    std::vector<std::string> known;
    for (const Member& m : members) known.push_back(m.key);
    for (const JsonValue::Member& member : object.members) {
        // insert reports whether the key is new. For a repeat, only the first occurrence goes on
        // to the name and type checks.
        if (!seen.insert(member.key).second) {
            add(Severity::Error, member.keyOffset,
                quoted(member.key) + " appears twice in " + what + ": keep one of them");
            continue;
        }
        const auto rule = std::find_if(members.begin(), members.end(), [&](const Member& m) { return member.key == m.key; });
        if (rule == members.end()) {
            // An open object keeps its extra settings without a finding, which also means that a
            // misspelt optional member such as "hti" for "hit" passes silently.
            if (open) continue;
            const std::string meant = closestName(member.key, known);
            // A warning and not an error, because the generator can still work without the member.
            add(Severity::Warning, member.keyOffset,
                "unknown member " + quoted(member.key) + (meant.empty() ? "" : " (did you mean " + quoted(meant) + "?)") +
                    "; the generator ignores it");
            continue;
        }
        const JsonValue& value = index_.at(member.value);
        // The last branch is Want::Box. A new enumerator needs its own test here, or it would be
        // checked as a box.
        const bool fits = rule->want == Want::Int    ? value.kind == Kind::Int32
                          : rule->want == Want::Text ? value.kind == Kind::String
                          : rule->want == Want::Flag ? value.kind == Kind::True || value.kind == Kind::False
                          : rule->want == Want::Object ? value.kind == Kind::Object
                          : rule->want == Want::Array  ? value.kind == Kind::Array
                                                       : isBox(value);
        if (fits) continue;
        std::string advice;
        // The text must not be empty because all_of is true for an empty range. With it, "12" gets
        // the advice to write 12 without the quotes, while "" and "-3" get only the plain message.
        if (rule->want == Want::Int && value.kind == Kind::String && !value.text.empty() &&
            std::all_of(value.text.begin(), value.text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            advice = ": write " + value.text + " without the quotes";
        } else if (rule->want == Want::Int && value.kind == Kind::Fraction) {
            advice = ": leave out the fraction";
        }
        // Points at the value, which has to change, while the findings about names above point at
        // the key.
        add(Severity::Error, value.offset,
            quoted(member.key) + " must be " + wantName(rule->want) + ", not " + JsonIndex::describe(value.kind) + advice);
        if (rule->required) complete = false;
    }
    for (const Member& m : members) {
        // A missing member has no place of its own, so the finding goes to the start of the object
        // that lacks it. A mistyped one counts as present here and is not reported a second time.
        if (m.required && !index_.findMember(object, m.key)) {
            add(Severity::Error, object.offset,
                what + " has no " + quoted(m.key) + ": add " + quoted(m.key) + " with " + m.meaning);
            complete = false;
        }
    }
    return complete;
}

// Fills ids with the names that sections may target, so it has to run before checkSections. An
// object that is not usable is left out of ids, and a section that targets it is then reported
// too.
void DescriptionLinter::checkObjects(const JsonValue& list, std::vector<std::string>& ids) {
    std::map<std::string, size_t> idAt;
    for (size_t element : list.elements) {
        const JsonValue& object = index_.at(element);
        if (!isObject(object, "an object of the picture") || !checkMembers(object, kObjectMembers, "this object", true)) continue;
        // The dereference holds because checkMembers returned true just above, which means that
        // "id" is there and is a text.
        const JsonValue& id = *index_.find(object, "id");
        const auto earlier = idAt.find(id.text);
        // The first object keeps the id, and the later one is reported with the line of the first.
        // Skipping the rest of the loop keeps ids free of duplicates.
        if (earlier != idAt.end()) {
            add(Severity::Error, id.offset,
                "object id " + quoted(id.text) + " is already used on line " +
                    std::to_string(index_.position(earlier->second).line) + ": give each object its own id");
            continue;
        }
        idAt[id.text] = id.offset;
        ids.push_back(id.text);
    }
}

void DescriptionLinter::checkDrawing(const JsonValue& root) {
    const JsonValue* drawing = index_.find(root, "drawing");
    // Without a text there is no file name to look up; a value of another type has already been
    // reported through the stage's table.
    if (!drawing || drawing->kind != Kind::String) return;
    // The description lies in data/stages, so its parent folder is data and the picture is sought
    // in data/drawings.
    const fs::path drawings = folder_.parent_path() / "drawings";
    const fs::path path = drawings / drawing->text;
    int width = 0, height = 0;
    std::error_code error;
    // The three tests go from existence to format to size, and only the first that fails is
    // reported. pngSize fills width and height before the size test reads them.
    if (!fs::is_regular_file(path, error)) {
        const std::string meant = closestName(drawing->text, namesIn(drawings, ".png"));
        add(Severity::Error, drawing->offset,
            "the drawing " + quoted(drawing->text) + " is not in " + drawings.lexically_normal().string() +
                (meant.empty() ? ": put the PNG there" : " (did you mean " + quoted(meant) + "?)"));
    } else if (!pngSize(path, width, height)) {
        add(Severity::Error, drawing->offset, "the drawing " + quoted(drawing->text) + " is not a PNG picture: save it as PNG");
    } else if (width != kIllustWidth || height != kIllustHeight) {
        add(Severity::Error, drawing->offset,
            "the drawing " + quoted(drawing->text) + " is " + std::to_string(width) + " x " + std::to_string(height) +
                "; draw it at 600 x 800 pixels");
    }
}

// Called once for each edition. A non-null ids means a drawn scene, whose sections name a target,
// and a null ids means a hand-drawn stage, whose sections carry an area. An empty list is not the
// same as null: it makes every text target an unknown one.
void DescriptionLinter::checkSections(const JsonValue& list, const std::string& edition,
                                      const std::vector<std::string>* ids, int& sections) {
    int expected = 1;
    for (size_t element : list.elements) {
        const JsonValue& section = index_.at(element);
        if (!isObject(section, "a section")) continue;
        // The result is not needed, because each member below is looked up again and tested for
        // presence and kind before use.
        checkMembers(section, kSectionMembers, "this section");
        ++sections;
        const JsonValue* id = index_.find(section, "sectionId");
        // Gives messages a recognisable subject, such as "section 3 (en)" for the English edition,
        // or "this section" when there is no whole-number id.
        const std::string name = (id && id->kind == Kind::Int32 ? "section " + std::to_string(int(id->number)) : "this section") +
                                 (edition.empty() ? "" : " (" + edition + ")");
        if (id && id->kind == Kind::Int32) {
            if (id->number != expected) {
                add(Severity::Error, id->offset,
                    "section id " + std::to_string(int(id->number)) + " where " + std::to_string(expected) +
                        " was expected; sections are numbered 1, 2, 3, ... in play order");
            }
            // Counting goes on from the id found, not from the one expected, so one gap gives one
            // finding: with ids 1, 3, 4 only the 3 is reported, where 2 was expected. A section
            // without a whole-number id leaves the count where it was.
            expected = int(id->number) + 1;
        }
        const JsonValue* answer = index_.find(section, "answer");
        // An absent or mistyped answer is an error from the table. An empty one has the right type
        // and passes there, so it is caught here.
        if (answer && answer->kind == Kind::String && answer->text.empty()) {
            add(Severity::Warning, answer->offset, name + " has an empty \"answer\"; the game leaves it out");
        }
        const JsonValue* hint = index_.find(section, "hint");
        const JsonValue* hintImage = index_.find(section, "hint_image");
        // Either member is enough. "hint_image": false counts as no hint, and a hint of the wrong
        // type counts as present because its type has already been reported.
        if (!hint && !(hintImage && hintImage->kind == Kind::True)) {
            add(Severity::Error, section.offset, name + " has no hint: add \"hint\": \"...\" or \"hint_image\": true");
        }
        if (hint && hint->kind == Kind::String) {
            // hintAddressProblem returns the rest of a sentence, or an empty string when it has
            // nothing to report.
            if (const std::string problem = hintAddressProblem(hint->text); !problem.empty()) {
                add(Severity::Error, hint->offset, "hint of " + name + " " + problem);
            }
        }
        if (ids) {  // a drawn scene: the target names one of its objects
            const JsonValue* target = index_.find(section, "target");
            if (!target) {
                add(Severity::Error, section.offset,
                    name + " has no \"target\": name the object that answers it (its \"id\")");
            } else if (target->kind == Kind::String && std::find(ids->begin(), ids->end(), target->text) == ids->end()) {
                const std::string meant = closestName(target->text, *ids);
                add(Severity::Error, target->offset,
                    name + " names " + quoted(target->text) + ", which is no object of this picture" +
                        (meant.empty() ? ": use one of the objects' \"id\"" : " (did you mean " + quoted(meant) + "?)"));
            }
            // In a drawn scene the object supplies the place to tap, so the area checks below do
            // not apply.
            continue;
        }
        const JsonValue* area = index_.find(section, "area");  // a hand-drawn stage: the area itself
        if (!area) {
            // Only absence is reported here. An area that is no box falls through both branches,
            // as checkMembers has already named it.
            add(Severity::Error, section.offset,
                name + " has no \"area\": give its answer area as [left, top, width, height] in the drawing's pixels");
        } else if (isBox(*area)) {
            int v[4];
            for (int i = 0; i < 4; ++i) v[i] = int(index_.at(area->elements[i]).number);
            // A box may touch the right and bottom edges. In the 600 x 800 picture, [480, 700,
            // 120, 100] ends at 600 and 800 and passes, while [500, 10, 120, 50] ends at 620 and
            // is reported. A width or height of zero is refused because nothing could be tapped.
            if (v[2] <= 0 || v[3] <= 0 || v[0] < 0 || v[1] < 0 || v[0] + v[2] > kIllustWidth || v[1] + v[3] > kIllustHeight) {
                add(Severity::Error, area->offset,
                    "answer area of " + name + " [" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " +
                        std::to_string(v[2]) + ", " + std::to_string(v[3]) +
                        "] is not inside the 600 x 800 picture: left + width at most 600, top + height at most 800");
            }
        }
    }
}

// Goes on after each finding, so that the writer sees the problems of the whole file in one run.
// The objects come before the sections, which need the collected ids.
void DescriptionLinter::checkStage(const JsonValue& root) {
    checkMembers(root, kStageMembers, "the stage");
    const JsonValue* illust = index_.find(root, "illust");
    // At least five characters means at least one before the ending, so ".png" alone is refused.
    // The length test also comes first because substr would throw if the start lay beyond a
    // shorter name.
    if (illust && illust->kind == Kind::String && (illust->text.size() < 5 || illust->text.substr(illust->text.size() - 4) != ".png")) {
        add(Severity::Error, illust->offset, "the illustration's name must end in .png, such as \"s10_attic.png\"");
    }
    std::vector<std::string> ids;
    // The mere presence of "drawing" decides the kind of stage, whatever its type. A mistyped one
    // then gives its own finding and no demand for a backdrop as well.
    const bool drawn = index_.find(root, "drawing") != nullptr;
    const JsonValue* objects = index_.find(root, "objects");
    if (drawn) {
        checkDrawing(root);
    } else if (!objects || !index_.find(root, "backdrop")) {
        add(Severity::Error, root.offset,
            "the stage needs \"backdrop\" and \"objects\" (a drawn scene) or \"drawing\" (a hand-drawn PNG)");
    }
    if (!drawn && objects && objects->kind == Kind::Array) checkObjects(*objects, ids);

    int sections = 0, englishSections = 0;
    // Drawn stages pass null in place of ids, which is how checkSections learns which of the two
    // rules to apply.
    if (const JsonValue* list = index_.find(root, "sections"); list && list->kind == Kind::Array) {
        checkSections(*list, "", drawn ? nullptr : &ids, sections);
    }
    if (const JsonValue* english = index_.find(root, "en"); english && english->kind == Kind::Object) {
        checkMembers(*english, kEnglishMembers, "the English edition (\"en\")");
        if (const JsonValue* list = index_.find(*english, "sections"); list && list->kind == Kind::Array) {
            checkSections(*list, "en", drawn ? nullptr : &ids, englishSections);
        }
    }
    report_.stageCount = 1;
    report_.sectionCount = sections;
}

// The file names are read once before the loop and serve both as the test for existence and as the
// candidates for suggestions.
void DescriptionLinter::checkReview(const JsonValue& root) {
    checkMembers(root, kReviewMembers, "the review catalogue");
    const JsonValue* stages = index_.find(root, "stages");
    if (!stages || stages->kind != Kind::Array) return;
    const std::vector<std::string> files = namesIn(folder_ / "stages", ".json");
    for (size_t element : stages->elements) {
        const JsonValue& stage = index_.at(element);
        if (!isObject(stage, "a review stage") || !checkMembers(stage, kReviewStageMembers, "this review stage")) continue;
        const JsonValue& from = *index_.find(stage, "from");
        if (std::find(files.begin(), files.end(), from.text) == files.end()) {
            const std::string meant = closestName(from.text, files);
            add(Severity::Error, from.offset,
                quoted(from.text) + " is no stage description in stages/" +
                    (meant.empty() ? "" : " (did you mean " + quoted(meant) + "?)"));
        }
        // Counts well-formed entries, including those whose file was not found; entries skipped
        // above are not counted.
        ++report_.stageCount;
    }
}

}  // namespace

// Accepts files directly in assets/data or directly in assets/data/stages, and nothing deeper,
// such as a file in a subfolder of stages. The path is made absolute and normalised first, so a
// relative path such as "stages/../review.json" is judged by where it leads.
bool isDescriptionPath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::weakly_canonical(fs::absolute(path, error), error);
    const fs::path parent = absolute.parent_path();
    const auto named = [](const fs::path& p, const char* name) { return p.filename() == name; };
    return (named(parent, "data") && named(parent.parent_path(), "assets")) ||
           (named(parent, "stages") && named(parent.parent_path(), "data") &&
            named(parent.parent_path().parent_path(), "assets"));
}

Report lintDescription(const std::string& text, const std::string& path) {
    Report report;
    JsonIndex index;
    TextProblem problem;
    // After a syntax error there is no complete tree to check, so the report holds this one
    // finding.
    if (!parseForWriters(text, index, problem)) {
        report.findings.push_back({Severity::Error, problem.offset, index.position(problem.offset), problem.message});
        return report;
    }
    std::error_code error;
    // A bare file name has no parent folder. Making the path absolute supplies it, and both the
    // choice of checks and the search for drawings depend on that folder.
    const fs::path file = fs::weakly_canonical(fs::absolute(path, error), error);
    DescriptionLinter linter(index, report, file.parent_path());
    const JsonValue& root = index.root();
    // The folder wins over the name: a file called review.json inside stages is checked as a
    // stage.
    const bool stage = file.parent_path().filename() == "stages";
    if (!stage && file.filename() != "review.json") return report;  // read as JSON only
    if (root.kind != Kind::Object) {
        report.findings.push_back({Severity::Error, root.offset, index.position(root.offset),
                                   std::string("the file must hold an object ({ ... }), not ") + JsonIndex::describe(root.kind)});
        return report;
    }
    if (stage) {
        linter.checkStage(root);
    } else {
        linter.checkReview(root);
    }
    // Sorted by place in the file so that the writer can work from top to bottom. The stable sort
    // matters when offsets are equal, as with several missing members of one object: they keep the
    // order of the table.
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
    return report;
}

}  // namespace lint
