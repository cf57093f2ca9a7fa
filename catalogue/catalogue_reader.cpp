#include "catalogue/catalogue_reader.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include <rapidjson/stream.h>
#include <simdjson.h>

#include "remote/config_document.h"

namespace {

using StageData = StageManager::StageData;
using SectionData = StageManager::SectionData;

// Height of the play scene's illustration view: the document measures y from the top edge,
// the scene from the bottom one.
constexpr double kIllustHeight = 800.0;

constexpr int kNoMember = -1;

// The members read from the document, a stage and a section (an index is a bit in MemberNames).
enum RootMember { DataList, ReviewList, StatusSettings, TrapSettings };
enum StageMember { StageName, Illust, SectionList, StageId, Group };
enum SectionMember { Answer, SectionId, SectionName, Question, AnswerImage, Hint, AnswerX, AnswerY, AnswerW, AnswerH,
                     kSectionMembers };

// A member's name and its index (kNoMember in an empty slot).
struct MemberName {
    std::string_view name;
    int member = kNoMember;
};
using NameTable = std::array<MemberName, 32>;

// A key's slot in a name table: its length and last letter tell the names of a stage apart, and
// those of a section. NOTE: a switch on the length would do as well but for speed: it becomes a
// jump table, and the jump, whose target changes from one key to the next, is mispredicted
// almost every time; a hundred thousand keys in a large catalogue.
constexpr size_t slotOf(std::string_view key) {
    return (key.size() * 8 + static_cast<unsigned char>(key.back())) & 31;
}

template <size_t N>
constexpr NameTable nameTable(const MemberName (&names)[N]) {
    NameTable table{};
    for (const MemberName& n : names) table[slotOf(n.name)] = n;
    return table;
}

// No two names share a slot.
template <size_t N>
constexpr bool holdsAll(const NameTable& table, const MemberName (&names)[N]) {
    for (const MemberName& n : names) {
        if (table[slotOf(n.name)].name != n.name) return false;
    }
    return true;
}

constexpr MemberName kRootNames[] = {
    {"data", DataList}, {"data_review", ReviewList}, {"status_android", StatusSettings}, {"trap_android", TrapSettings}};
constexpr MemberName kStageNames[] = {
    {"group", Group}, {"illust", Illust}, {"section", SectionList}, {"stageId", StageId}, {"stageName", StageName}};
constexpr MemberName kSectionNames[] = {
    {"answer", Answer},     {"sectionId", SectionId}, {"sectionName", SectionName}, {"question", Question},
    {"answer_image", AnswerImage}, {"hint", Hint},    {"answer_x", AnswerX},         {"answer_y", AnswerY},
    {"answer_w", AnswerW},  {"answer_h", AnswerH}};
constexpr NameTable kRootTable = nameTable(kRootNames);
constexpr NameTable kStageTable = nameTable(kStageNames);
constexpr NameTable kSectionTable = nameTable(kSectionNames);
static_assert(holdsAll(kRootTable, kRootNames) && holdsAll(kStageTable, kStageNames) &&
              holdsAll(kSectionTable, kSectionNames));

template <class Word>
Word load(const char* bytes) {
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Two names of the same length, 4 to 16 bytes, compared by two overlapping words each: half the
// cost of reading a large catalogue's keys went to calls of memcmp.
bool sameName(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n >= 8) {
        return load<uint64_t>(a.data()) == load<uint64_t>(b.data()) &&
               load<uint64_t>(a.data() + n - 8) == load<uint64_t>(b.data() + n - 8);
    }
    return load<uint32_t>(a.data()) == load<uint32_t>(b.data()) &&
           load<uint32_t>(a.data() + n - 4) == load<uint32_t>(b.data() + n - 4);
}

template <size_t N>
constexpr bool namesFitTheComparison(const MemberName (&names)[N]) {
    for (const MemberName& n : names) {
        if (n.name.size() < 4 || n.name.size() > 16) return false;
    }
    return true;
}

static_assert(namesFitTheComparison(kRootNames) && namesFitTheComparison(kStageNames) &&
              namesFitTheComparison(kSectionNames));

// The member a key names in that table, else kNoMember.
inline int memberOf(const NameTable& table, std::string_view key) {
    if (key.empty()) return kNoMember;
    const MemberName& slot = table[slotOf(key)];
    return key.size() == slot.name.size() && sameName(key, slot.name) ? slot.member : kNoMember;
}

// The text a section member fills, in SectionMember's order (none for the integers).
using SectionText = CatalogueText SectionData::*;
constexpr SectionText kSectionTexts[kSectionMembers] = {
    &SectionData::answer, nullptr, &SectionData::sectionName, &SectionData::question, &SectionData::answerImage,
    &SectionData::hint,   nullptr, nullptr,                   nullptr,                nullptr};

// The names already met in one object: only the first member of a name counts.
class MemberNames {
public:
    // `member` when this is the first member of its name, else kNoMember.
    int first(int member) {
        if (member == kNoMember) return kNoMember;
        const uint32_t bit = 1u << member;
        if (met_ & bit) return kNoMember;
        met_ |= bit;
        return member;
    }

private:
    uint32_t met_ = 0;
};

using Allocator = rapidjson::Document::AllocatorType;
namespace ondemand = simdjson::ondemand;

// Containers nested deeper than this are left to RapidJSON, as simdjson's own tree leaves them.
constexpr int kDeepestNesting = 1024;

// What stands between a text token's quotes; the token runs on to the next one, over blanks.
bool insideQuotes(std::string_view token, std::string_view& inside) {
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r')) {
        token.remove_suffix(1);
    }
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
    inside = token.substr(1, token.size() - 2);
    return true;
}

// simdjson's tree, as the walk reads it: the parse has checked every value.
class SimdjsonTree {
public:
    using Value = simdjson::dom::element;
    using Ref = Value;

    explicit SimdjsonTree(Value root) : root_(root) {}
    bool failed() const { return false; }

    template <class Visit>
    void forEachRootMember(Visit visit) {
        forEachMember(root_, visit);
    }
    template <class Visit>
    bool forEachMember(Value object, Visit visit) {
        simdjson::dom::object members;
        if (object.get_object().get(members)) return false;
        for (const simdjson::dom::key_value_pair field : members) visit(field.key, field.value);
        return true;
    }
    template <class Visit>
    bool forEachElement(Value array, Visit visit) {
        simdjson::dom::array elements;
        if (array.get_array().get(elements)) return false;
        for (const simdjson::dom::element element : elements) visit(element);
        return true;
    }
    bool text(Value v, std::string_view& out) {
        if (v.type() != simdjson::dom::element_type::STRING) return false;
        out = v.get_string().value_unsafe();
        return true;
    }
    // Integers that fit 32 bits, as a lookup by name reads them (1.0 is no integer).
    bool integer(Value v, int32_t& out) {
        if (v.type() != simdjson::dom::element_type::INT64) return false;
        const int64_t value = v.get_int64().value_unsafe();
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return false;
        out = static_cast<int32_t>(value);
        return true;
    }
    void skip(Value) {}
    // A scalar as RapidJSON would have parsed it; a container as null.
    void copyScalar(Value v, rapidjson::Value& out, Allocator& allocator) {
        switch (v.type()) {
        case simdjson::dom::element_type::INT64: out.SetInt64(v.get_int64().value_unsafe()); break;
        case simdjson::dom::element_type::UINT64: out.SetUint64(v.get_uint64().value_unsafe()); break;
        case simdjson::dom::element_type::DOUBLE: out.SetDouble(v.get_double().value_unsafe()); break;
        case simdjson::dom::element_type::BOOL: out.SetBool(v.get_bool().value_unsafe()); break;
        case simdjson::dom::element_type::STRING: {
            const std::string_view s = v.get_string().value_unsafe();
            out.SetString(s.data(), static_cast<rapidjson::SizeType>(s.size()), allocator);
            break;
        }
        default: out.SetNull();
        }
    }

private:
    Value root_;
};

// simdjson's On-Demand parse, as the walk reads it. Each value is read once, in document order,
// and every value is read or checked whole: the parse itself only found the tokens (and checked
// the UTF-8 and the texts' characters), so a value passed over unread would be taken unchecked.
// The first fault ends the walk; the document is then left to RapidJSON.
class SimdjsonOnDemandTree {
public:
    using Value = ondemand::value;
    // NOTE: values are handed on by reference: a copy costs a stall, as a field's does.
    using Ref = Value&;

    SimdjsonOnDemandTree(ondemand::document& tree, CatalogueDocument& document) : tree_(tree), document_(document) {}
    bool failed() const { return failed_; }

    // The members of the document's top-level object, then nothing after it.
    template <class Visit>
    void forEachRootMember(Visit visit) {
        ondemand::object members;
        if (fail(tree_.get_object().get(members))) return;
        forEachMemberOf(members, visit);
        if (!failed_ && tree_.current_location().error() != simdjson::OUT_OF_BOUNDS) failed_ = true;
    }
    // Visits an object's members (key, value) and returns true; false, the value checked, for
    // any other value.
    template <class Visit>
    bool forEachMember(Value& value, Visit visit) {
        if (!is(value, ondemand::json_type::object)) return false;
        ondemand::object members;
        if (fail(value.get_object().get(members))) return true;
        forEachMemberOf(members, visit);
        return true;
    }
    // Visits an array's elements and returns true; false, the value checked, for any other.
    template <class Visit>
    bool forEachElement(Value& value, Visit visit) {
        if (!is(value, ondemand::json_type::array)) return false;
        ondemand::array elements;
        if (fail(value.get_array().get(elements))) return true;
        for (auto result : elements) {
            Value element;
            if (fail(std::move(result).get(element))) return true;
            visit(element);
            if (failed_) return true;
        }
        return true;
    }
    // A text, where it stands in the document when it has no escapes, else unescaped beside it.
    bool text(Value& value, std::string_view& out) {
        if (!is(value, ondemand::json_type::string)) return false;
        std::string_view inside;
        if (!insideQuotes(value.raw_json_token(), inside)) {
            failed_ = true;
            return false;
        }
        if (std::memchr(inside.data(), '\\', inside.size()) == nullptr) {
            // NOTE: the text is taken as read all the same: a value left unread is passed over
            // by a skip that checks nothing, and a fault after it would go unseen.
            ondemand::raw_json_string read;
            if (fail(value.get_raw_json_string().get(read))) return false;
            out = inside;
            return true;
        }
        std::string_view unescaped;
        if (fail(value.get_string().get(unescaped))) return false;
        out = keepUnescaped(unescaped);
        return !failed_;
    }
    // Integers that fit 32 bits, as a lookup by name reads them (1.0 is no integer).
    bool integer(Value& value, int32_t& out) {
        if (!is(value, ondemand::json_type::number)) return false;
        rapidjson::Value number;
        if (!readNumber(value, number) || !number.IsInt64()) return false;
        const int64_t whole = number.GetInt64();
        if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) return false;
        out = static_cast<int32_t>(whole);
        return true;
    }
    // Checks a value the walk does not read.
    void skip(Value& value) { check(value, 0); }
    // A scalar as RapidJSON would have parsed it; a container (checked) as null.
    void copyScalar(Value& value, rapidjson::Value& out, Allocator& allocator) {
        ondemand::json_type type;
        if (fail(value.type().get(type))) return;
        switch (type) {
        case ondemand::json_type::number:
            readNumber(value, out);
            break;
        case ondemand::json_type::string: {
            std::string_view s;
            if (fail(value.get_string().get(s))) return;
            out.SetString(s.data(), static_cast<rapidjson::SizeType>(s.size()), allocator);
            break;
        }
        case ondemand::json_type::boolean: {
            bool flag = false;
            if (fail(value.get_bool().get(flag))) return;
            out.SetBool(flag);
            break;
        }
        default:
            check(value, 0);
            out.SetNull();
        }
    }

private:
    // True for an error, which ends the walk.
    bool fail(simdjson::error_code error) {
        if (error) failed_ = true;
        return failed_;
    }

    // True when the value is of that type; else the value is checked and false.
    bool is(Value& value, ondemand::json_type wanted) {
        ondemand::json_type type;
        if (fail(value.type().get(type))) return false;
        if (type == wanted) return true;
        check(value, 0);
        return false;
    }

    template <class Visit>
    void forEachMemberOf(ondemand::object& members, Visit& visit) {
        for (auto result : members) {
            // NOTE: the field is used where the iterator made it; a copy costs a stall on every
            // member (its halves are stored separately and loaded back whole).
            if (fail(result.error())) return;
            ondemand::field&& field = std::move(result).value_unsafe();
            std::string_view key;
            if (!keyOf(field, key)) return;
            visit(key, field.value());
            if (failed_) return;
        }
    }

    // A member's name: where it stands when it has no escapes (names are short), else unescaped.
    bool keyOf(ondemand::field& field, std::string_view& key) {
        const char* const start = field.key().raw();
        const char* end = start;
        while (*end != '"') {
            if (*end == '\\') return !fail(field.unescaped_key().get(key));
            ++end;
        }
        key = std::string_view(start, static_cast<size_t>(end - start));
        return true;
    }

    // A number as simdjson's tree reads it: a 64-bit integer (signed when it fits), else a double;
    // false after a fault. NOTE: the kind is asked first and the number read by its own getter:
    // get_number reads a double with many digits before the point as 0.
    bool readNumber(Value& value, rapidjson::Value& out) {
        ondemand::number_type kind;
        if (fail(value.get_number_type().get(kind))) return false;
        switch (kind) {
        case ondemand::number_type::signed_integer: {
            int64_t whole = 0;
            if (fail(value.get_int64().get(whole))) return false;
            out.SetInt64(whole);
            return true;
        }
        case ondemand::number_type::unsigned_integer: {
            uint64_t whole = 0;
            if (fail(value.get_uint64().get(whole))) return false;
            out.SetUint64(whole);
            return true;
        }
        default: {
            double real = 0;
            if (fail(value.get_double().get(real))) return false;
            out.SetDouble(real);
            return true;
        }
        }
    }

    // Reads a value whole, to its last token, or fails.
    void check(Value& value, int depth) {
        ondemand::json_type type;
        if (fail(value.type().get(type))) return;
        switch (type) {
        case ondemand::json_type::object: {
            if (depth >= kDeepestNesting) {
                failed_ = true;
                return;
            }
            ondemand::object members;
            if (fail(value.get_object().get(members))) return;
            for (auto result : members) {
                ondemand::field field;
                std::string_view key;
                if (fail(std::move(result).get(field)) || !keyOf(field, key)) return;
                check(field.value(), depth + 1);
                if (failed_) return;
            }
            break;
        }
        case ondemand::json_type::array: {
            if (depth >= kDeepestNesting) {
                failed_ = true;
                return;
            }
            ondemand::array elements;
            if (fail(value.get_array().get(elements))) return;
            for (auto result : elements) {
                Value element;
                if (fail(std::move(result).get(element))) return;
                check(element, depth + 1);
                if (failed_) return;
            }
            break;
        }
        case ondemand::json_type::string: {
            std::string_view ignored;
            fail(value.get_string().get(ignored));
            break;
        }
        case ondemand::json_type::number: {
            rapidjson::Value ignored;
            readNumber(value, ignored);
            break;
        }
        case ondemand::json_type::boolean: {
            bool ignored = false;
            fail(value.get_bool().get(ignored));
            break;
        }
        case ondemand::json_type::null: {
            bool isNull = false;
            if (!fail(value.is_null().get(isNull)) && !isNull) failed_ = true;
            break;
        }
        }
    }

    // A copy of an unescaped text in the document's store of them, which never moves.
    std::string_view keepUnescaped(std::string_view text) {
        CatalogueDocument& d = document_;
        // Unescaping never lengthens a text, so the document's length is room for them all.
        if (!d.unescaped) d.unescaped.reset(new char[d.text.size()]);
        if (text.size() > d.text.size() - d.unescapedSize) {
            failed_ = true;
            return {};
        }
        char* const at = d.unescaped.get() + d.unescapedSize;
        std::memcpy(at, text.data(), text.size());
        d.unescapedSize += text.size();
        return std::string_view(at, text.size());
    }

    ondemand::document& tree_;
    CatalogueDocument& document_;
    bool failed_ = false;
};

// RapidJSON's tree, for the texts simdjson refuses.
class RapidJsonTree {
public:
    using Value = const rapidjson::Value*;
    using Ref = Value;

    explicit RapidJsonTree(const rapidjson::Value& root) : root_(root) {}
    bool failed() const { return false; }

    template <class Visit>
    void forEachRootMember(Visit visit) {
        forEachMember(&root_, visit);
    }
    template <class Visit>
    bool forEachMember(Value object, Visit visit) {
        if (!object->IsObject()) return false;
        for (const auto& field : object->GetObject()) {
            visit(std::string_view(field.name.GetString(), field.name.GetStringLength()), &field.value);
        }
        return true;
    }
    template <class Visit>
    bool forEachElement(Value array, Visit visit) {
        if (!array->IsArray()) return false;
        for (const rapidjson::Value& element : array->GetArray()) visit(&element);
        return true;
    }
    bool text(Value v, std::string_view& out) {
        if (!v->IsString()) return false;
        out = std::string_view(v->GetString(), v->GetStringLength());
        return true;
    }
    bool integer(Value v, int32_t& out) {
        if (!v->IsInt()) return false;
        out = v->GetInt();
        return true;
    }
    void skip(Value) {}
    // NOTE: a text is copied by hand: CopyFrom leaves a text parsed in place pointing into the
    // parse's copy of the document, which goes when no record keeps the document.
    void copyScalar(Value v, rapidjson::Value& out, Allocator& allocator) {
        if (v->IsObject() || v->IsArray()) {
            out.SetNull();
        } else if (v->IsString()) {
            out.SetString(v->GetString(), v->GetStringLength(), allocator);
        } else {
            out.CopyFrom(*v, allocator);
        }
    }

private:
    const rapidjson::Value& root_;
};

// Reads one catalogue list ("data" or "data_review") into stage records; the texts borrow
// `document`.
template <class Tree>
class CatalogueWalk {
public:
    using Value = typename Tree::Ref;

    CatalogueWalk(Tree& tree, const CatalogueDocument& document, CatalogueContents& catalogue)
        : tree_(tree), document_(document), catalogue_(catalogue) {}

    // A list that is no array is no catalogue.
    void read(Value list) {
        tree_.forEachElement(list, [this](Value stage) { readStage(stage); });
    }

private:
    CatalogueText borrowed(std::string_view text) const { return CatalogueText::borrowed(document_, text); }

    // Elements that are no objects are passed over.
    void readStage(Value object) {
        StageData stage;
        std::optional<int32_t> stageId;
        std::optional<int32_t> group;
        MemberNames names;
        const bool isStage = tree_.forEachMember(object, [&](std::string_view key, Value value) {
            std::string_view text;
            int32_t number = 0;
            switch (names.first(memberOf(kStageTable, key))) {
            case StageName:
                if (tree_.text(value, text)) stage.stageName = borrowed(text);
                break;
            case Illust:
                if (tree_.text(value, text)) stage.illust = borrowed(text);
                break;
            case StageId:
                if (tree_.integer(value, number)) stageId = number;
                break;
            case Group:
                if (tree_.integer(value, number)) group = number;
                break;
            case SectionList:
                readSections(value, stage);
                break;
            default:
                tree_.skip(value);
                break;
            }
        });
        if (isStage) finishStage(std::move(stage), stageId, group);
    }

    void readSections(Value list, StageData& stage) {
        // Stages mostly have as many sections as the one before.
        stage.sections.reserve(sectionsBefore_);
        tree_.forEachElement(list, [&](Value object) {
            // Filled where it stays: most sections are kept.
            SectionData& section = stage.sections.emplace_back();
            int32_t numbers[kSectionMembers] = {};
            MemberNames names;
            const bool isSection = tree_.forEachMember(object, [&](std::string_view key, Value value) {
                const int member = names.first(memberOf(kSectionTable, key));
                if (member == kNoMember) {
                    tree_.skip(value);
                    return;
                }
                std::string_view text;
                if (const SectionText field = kSectionTexts[member]) {
                    if (tree_.text(value, text)) section.*field = borrowed(text);
                } else {
                    tree_.integer(value, numbers[member]);
                }
            });
            // A section whose "answer" is empty (or absent) is a placeholder and is left out; a
            // missing text reads as empty.
            if (!isSection || section.answer.empty()) {
                stage.sections.pop_back();
                return;
            }
            section.sectionId = numbers[SectionId];
            // NOTE: computed in double: 800 - y overflows 32 bits for y near INT32_MIN.
            const double y = kIllustHeight - numbers[AnswerY];
            section.answerCentre = engine::Vec2(static_cast<float>(numbers[AnswerX]), static_cast<float>(y));
            section.answerSize = engine::Size(static_cast<float>(numbers[AnswerW]), static_cast<float>(numbers[AnswerH]));
        });
    }

    void finishStage(StageData stage, std::optional<int32_t> stageId, std::optional<int32_t> group) {
        // The tutorial (a stage whose "stageId" is 0, played after the first consent) is kept
        // apart from the numbered list: it takes no part in groups, counts, previews or the
        // wrap-around of the last section, and it changes neither the carried-over id and
        // group nor the group runs.
        if (stageId == StageManager::kTutorialStageId) {
            stage.stageId = StageManager::kTutorialStageId;
            stage.groupIndex = -1;
            catalogue_.tutorial = std::move(stage);
            catalogue_.hasTutorial = true;
            return;
        }
        sectionsBefore_ = stage.sections.size();
        if (stageId) carriedId_ = *stageId;
        // Groups are runs of equal values, not distinct values: 1, 2, 1 is three groups.
        if (group && *group != previousGroup_) {
            ++groupIndex_;
            ++catalogue_.groupCount;
            previousGroup_ = *group;
        }
        stage.stageId = carriedId_;
        stage.groupIndex = groupIndex_;
        catalogue_.stages.push_back(std::move(stage));
    }

    Tree& tree_;
    const CatalogueDocument& document_;
    CatalogueContents& catalogue_;
    size_t sectionsBefore_ = 0;  // the number of sections of the stage before

    // A stage's id and group carry over from the stage before it when it does not set them.
    // Before the first stage they stand at id 1 (the numbering starts there) and groupIndex -1
    // (no group yet), so a first stage without "stageId" is stage 1 and one without "group"
    // belongs to no group, exactly like a first stage whose "group" is -1.
    int32_t carriedId_ = 1;
    int32_t groupIndex_ = -1;
    int32_t previousGroup_ = -1;
};

// Reads one document's tree into `contents` in one pass over its members: the settings, "data"
// and, unless review mode is known to be off, "data_review" (whether it is the catalogue may
// rest on a setting that comes after it).
template <class Tree>
class DocumentWalk {
public:
    using Value = typename Tree::Ref;

    DocumentWalk(Tree& tree, const CatalogueDocument& document, DocumentContents& contents)
        : tree_(tree), document_(document), contents_(contents) {}

    void read(std::optional<bool> reviewMode) {
        Allocator& allocator = contents_.settings.GetAllocator();
        rapidjson::Value status;
        rapidjson::Value traps;
        bool hasStatus = false;
        bool hasTraps = false;
        CatalogueContents data;
        CatalogueContents review;
        MemberNames names;
        tree_.forEachRootMember([&](std::string_view key, Value value) {
            switch (names.first(memberOf(kRootTable, key))) {
            case DataList:
                CatalogueWalk<Tree>(tree_, document_, data).read(value);
                break;
            case ReviewList:
                if (reviewMode == false) {
                    tree_.skip(value);
                } else {
                    CatalogueWalk<Tree>(tree_, document_, review).read(value);
                }
                break;
            case StatusSettings:
                hasStatus = true;
                status = scalarMembers(value);
                break;
            case TrapSettings: {
                hasTraps = true;
                rapidjson::Value steps(rapidjson::kArrayType);
                const bool isList = tree_.forEachElement(
                    value, [&](Value step) { steps.PushBack(scalarMembers(step), allocator); });
                if (isList) traps = steps;
                break;
            }
            default:
                tree_.skip(value);
                break;
            }
        });
        if (tree_.failed()) return;
        rapidjson::Document& settings = contents_.settings;
        settings.SetObject();
        if (hasStatus) settings.AddMember("status_android", status, allocator);
        if (hasTraps) settings.AddMember("trap_android", traps, allocator);
        const bool inReview = reviewMode ? *reviewMode : ownReviewMode();
        contents_.dataPlayable = isPlayable(data);
        contents_.catalogue = std::move(inReview ? review : data);
    }

private:
    // An object's scalar members (containers as null); null for any other value.
    rapidjson::Value scalarMembers(Value object) {
        Allocator& allocator = contents_.settings.GetAllocator();
        rapidjson::Value copy(rapidjson::kObjectType);
        if (!tree_.forEachMember(object, [&](std::string_view key, Value value) {
                rapidjson::Value name(key.data(), static_cast<rapidjson::SizeType>(key.size()), allocator);
                rapidjson::Value scalar;
                tree_.copyScalar(value, scalar, allocator);
                copy.AddMember(name, scalar, allocator);
            })) {
            copy.SetNull();
        }
        return copy;
    }

    bool ownReviewMode() const {
        const rapidjson::Value* status = config_document::findObject(contents_.settings, "status_android");
        return status && config_document::readFlag(*status, "isReview");
    }

    Tree& tree_;
    const CatalogueDocument& document_;
    DocumentContents& contents_;
};

// Up to this size simdjson's tree is the quicker way: its tape and strings stay in the cache, in
// memory the allocator has handed out before. Past it, writing them pages in two bytes of fresh
// memory for every byte of text, and the On-Demand parse, which writes no tree, wins.
constexpr size_t kBytesReadOnDemand = 4 * 1024 * 1024;

bool readWithSimdjsonTree(CatalogueDocument& document, std::optional<bool> reviewMode, DocumentContents& contents) {
    std::string& text = document.text;
    const size_t skip = config_document::byteOrderMarkLength(text);
    simdjson::dom::parser parser;
    simdjson::dom::document tree;
    simdjson::dom::element root;
    if (parser.parse_into_document(tree, text.data() + skip, text.size() - skip, false).get(root) ||
        root.type() != simdjson::dom::element_type::OBJECT) {
        return false;
    }
    SimdjsonTree walked(root);
    DocumentWalk<SimdjsonTree>(walked, document, contents).read(reviewMode);
    // NOTE: the texts point into the tree's string buffer, so the document keeps that buffer (and
    // only that: the tree's tape, as large again, goes with the tree).
    document.parsedStrings = std::move(tree.string_buf);
    return true;
}

// NOTE: the document's bytes are parsed where they stand and never changed: the texts borrow
// them, and a fetched document is saved from them after the reading.
bool readWithSimdjsonOnDemand(CatalogueDocument& document, std::optional<bool> reviewMode, DocumentContents& contents) {
    std::string& text = document.text;
    const size_t skip = config_document::byteOrderMarkLength(text);
    ondemand::parser parser;
    ondemand::document tree;
    if (parser.iterate(text.data() + skip, text.size() - skip, text.capacity() - skip).get(tree)) return false;
    SimdjsonOnDemandTree walked(tree, document);
    DocumentWalk<SimdjsonOnDemandTree>(walked, document, contents).read(reviewMode);
    return !walked.failed();
}

// `borrowsText` says whether the records read point into the document's bytes.
bool readWithSimdjson(CatalogueDocument& document, std::optional<bool> reviewMode, DocumentContents& contents,
                      DocumentParser parser, bool& borrowsText) {
    // simdjson reads a few bytes past the end: room for them, so the text is copied only when the
    // one who read it left none.
    document.text.reserve(document.text.size() + simdjson::SIMDJSON_PADDING);
    const bool onDemand = parser == DocumentParser::SimdjsonOnDemand ||
                          (parser == DocumentParser::Fastest && document.text.size() > kBytesReadOnDemand);
    borrowsText = onDemand;
    return onDemand ? readWithSimdjsonOnDemand(document, reviewMode, contents)
                    : readWithSimdjsonTree(document, reviewMode, contents);
}

bool readWithRapidJson(CatalogueDocument& document, std::optional<bool> reviewMode, DocumentContents& contents) {
    // Parsed in place, iteratively (any depth), from a copy: the document's bytes stay as they were.
    const std::string& text = document.text;
    document.parsedStrings.reset(new uint8_t[text.size() + 1]);
    char* const copy = reinterpret_cast<char*>(document.parsedStrings.get());
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    const size_t skip = config_document::byteOrderMarkLength(text);
    rapidjson::Document tree;
    rapidjson::InsituStringStream stream(copy + skip);
    tree.ParseStream<rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag>(stream);
    // The parse ends at the first zero byte, which must be the one after the text: a zero byte
    // inside it is refused.
    if (tree.HasParseError() || !tree.IsObject() || skip + stream.Tell() != text.size()) return false;
    RapidJsonTree walked(tree);
    DocumentWalk<RapidJsonTree>(walked, document, contents).read(reviewMode);
    return true;
}

}  // namespace

bool readDocument(std::string text, std::optional<bool> reviewMode, DocumentContents& contents,
                  DocumentParser parser) {
    auto document = std::make_shared<CatalogueDocument>();
    document->text = std::move(text);
    contents = DocumentContents();
    bool borrowsText = false;
    bool read =
        parser != DocumentParser::RapidJson && readWithSimdjson(*document, reviewMode, contents, parser, borrowsText);
    if (!read) {
        borrowsText = false;
        contents = DocumentContents();
        document->unescaped.reset();
        document->unescapedSize = 0;
        read = readWithRapidJson(*document, reviewMode, contents);
    }
    if (!read) {
        contents = DocumentContents();
        config_document::reportParseError();
        return false;
    }
    // Bytes no record points into are not kept for the session (a tree's texts are copies).
    if (!borrowsText) contents.unborrowedText = std::move(document->text);
    contents.catalogue.document = std::move(document);
    return true;
}

const std::string& DocumentContents::text() const {
    return catalogue.document && unborrowedText.empty() ? catalogue.document->text : unborrowedText;
}

bool isPlayable(const CatalogueContents& catalogue) {
    for (const StageData& stage : catalogue.stages) {
        if (!stage.sections.empty()) return true;
    }
    return false;
}
