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

// simdjson's tree, as the walk below reads it.
struct SimdjsonTree {
    using Value = simdjson::dom::element;
    static bool isObject(Value v) { return v.type() == simdjson::dom::element_type::OBJECT; }
    static bool isArray(Value v) { return v.type() == simdjson::dom::element_type::ARRAY; }
    static size_t size(Value array) { return array.get_array().value_unsafe().size(); }
    template <class Visit>
    static void forEachMember(Value object, Visit visit) {
        simdjson::dom::object members;
        if (object.get_object().get(members)) return;
        for (const simdjson::dom::key_value_pair field : members) visit(field.key, field.value);
    }
    template <class Visit>
    static void forEachElement(Value array, Visit visit) {
        simdjson::dom::array elements;
        if (array.get_array().get(elements)) return;
        for (const simdjson::dom::element element : elements) visit(element);
    }
    static bool text(Value v, std::string_view& out) {
        if (v.type() != simdjson::dom::element_type::STRING) return false;
        out = v.get_string().value_unsafe();
        return true;
    }
    // Integers that fit 32 bits, as a lookup by name reads them (1.0 is no integer).
    static bool integer(Value v, int32_t& out) {
        if (v.type() != simdjson::dom::element_type::INT64) return false;
        const int64_t value = v.get_int64().value_unsafe();
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return false;
        out = static_cast<int32_t>(value);
        return true;
    }
    // A scalar as RapidJSON would have parsed it; a container as null.
    static void copyScalar(Value v, rapidjson::Value& out, Allocator& allocator) {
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
};

// RapidJSON's tree, for the texts simdjson refuses.
struct RapidJsonTree {
    using Value = const rapidjson::Value*;
    static bool isObject(Value v) { return v->IsObject(); }
    static bool isArray(Value v) { return v->IsArray(); }
    static size_t size(Value array) { return array->Size(); }
    template <class Visit>
    static void forEachMember(Value object, Visit visit) {
        for (const auto& field : object->GetObject()) {
            visit(std::string_view(field.name.GetString(), field.name.GetStringLength()), &field.value);
        }
    }
    template <class Visit>
    static void forEachElement(Value array, Visit visit) {
        for (const rapidjson::Value& element : array->GetArray()) visit(&element);
    }
    static bool text(Value v, std::string_view& out) {
        if (!v->IsString()) return false;
        out = std::string_view(v->GetString(), v->GetStringLength());
        return true;
    }
    static bool integer(Value v, int32_t& out) {
        if (!v->IsInt()) return false;
        out = v->GetInt();
        return true;
    }
    static void copyScalar(Value v, rapidjson::Value& out, Allocator& allocator) {
        if (v->IsObject() || v->IsArray()) {
            out.SetNull();
        } else {
            out.CopyFrom(*v, allocator);
        }
    }
};

// Reads one document's tree into `contents`; the texts borrow `document`.
template <class Tree>
class DocumentWalk {
public:
    using Value = typename Tree::Value;

    DocumentWalk(const CatalogueDocument& document, DocumentContents& contents)
        : document_(document), contents_(contents), catalogue_(contents.catalogue) {}

    void read(Value root, std::optional<bool> reviewMode) {
        Value members[4] = {};
        bool found[4] = {};
        MemberNames names;
        Tree::forEachMember(root, [&](std::string_view key, Value value) {
            const int member = names.first(memberOf(kRootTable, key));
            if (member == kNoMember) return;
            members[member] = value;
            found[member] = true;
        });
        readSettings(found[StatusSettings] ? &members[StatusSettings] : nullptr,
                     found[TrapSettings] ? &members[TrapSettings] : nullptr);
        const bool review = reviewMode ? *reviewMode : ownReviewMode();
        const int list = review ? ReviewList : DataList;
        if (found[list]) readList(members[list]);
        if (list == DataList) {
            contents_.dataPlayable = isPlayable(catalogue_);
        } else if (found[DataList]) {
            // Read for the one question, then dropped.
            DocumentContents data;
            DocumentWalk(document_, data).readList(members[DataList]);
            contents_.dataPlayable = isPlayable(data.catalogue);
        }
    }

private:
    void readList(Value list) {
        if (!Tree::isArray(list)) return;
        catalogue_.stages.reserve(Tree::size(list));
        Tree::forEachElement(list, [this](Value stage) {
            if (Tree::isObject(stage)) readStage(stage);
        });
    }

    void readSettings(const Value* status, const Value* traps) {
        rapidjson::Document& settings = contents_.settings;
        Allocator& allocator = settings.GetAllocator();
        settings.SetObject();
        if (status) {
            rapidjson::Value copy;
            if (Tree::isObject(*status)) copy = scalarMembers(*status);
            settings.AddMember("status_android", copy, allocator);
        }
        if (traps) {
            rapidjson::Value copy;
            if (Tree::isArray(*traps)) {
                copy.SetArray();
                Tree::forEachElement(*traps, [&](Value step) {
                    rapidjson::Value element;
                    if (Tree::isObject(step)) element = scalarMembers(step);
                    copy.PushBack(element, allocator);
                });
            }
            settings.AddMember("trap_android", copy, allocator);
        }
    }

    rapidjson::Value scalarMembers(Value object) {
        Allocator& allocator = contents_.settings.GetAllocator();
        rapidjson::Value copy(rapidjson::kObjectType);
        Tree::forEachMember(object, [&](std::string_view key, Value value) {
            rapidjson::Value name(key.data(), static_cast<rapidjson::SizeType>(key.size()), allocator);
            rapidjson::Value scalar;
            Tree::copyScalar(value, scalar, allocator);
            copy.AddMember(name, scalar, allocator);
        });
        return copy;
    }

    bool ownReviewMode() const {
        const rapidjson::Value* status = config_document::findObject(contents_.settings, "status_android");
        return status && config_document::readFlag(*status, "isReview");
    }

    CatalogueText borrowed(std::string_view text) const { return CatalogueText::borrowed(document_, text); }

    void readStage(Value object) {
        StageData stage;
        std::optional<int32_t> stageId;
        std::optional<int32_t> group;
        MemberNames names;
        Tree::forEachMember(object, [&](std::string_view key, Value value) {
            std::string_view text;
            int32_t number = 0;
            switch (names.first(memberOf(kStageTable, key))) {
            case StageName:
                if (Tree::text(value, text)) stage.stageName = borrowed(text);
                break;
            case Illust:
                if (Tree::text(value, text)) stage.illust = borrowed(text);
                break;
            case StageId:
                if (Tree::integer(value, number)) stageId = number;
                break;
            case Group:
                if (Tree::integer(value, number)) group = number;
                break;
            case SectionList:
                if (Tree::isArray(value)) readSections(value, stage);
                break;
            default:
                break;
            }
        });
        finishStage(std::move(stage), stageId, group);
    }

    void readSections(Value list, StageData& stage) {
        // Stages mostly have as many sections as the one before.
        stage.sections.reserve(sectionsBefore_);
        Tree::forEachElement(list, [&](Value object) {
            if (!Tree::isObject(object)) return;
            // Filled where it stays: most sections are kept.
            SectionData& section = stage.sections.emplace_back();
            int32_t numbers[kSectionMembers] = {};
            MemberNames names;
            Tree::forEachMember(object, [&](std::string_view key, Value value) {
                const int member = names.first(memberOf(kSectionTable, key));
                if (member == kNoMember) return;
                std::string_view text;
                if (const SectionText field = kSectionTexts[member]) {
                    if (Tree::text(value, text)) section.*field = borrowed(text);
                } else {
                    Tree::integer(value, numbers[member]);
                }
            });
            // A section whose "answer" is empty (or absent) is a placeholder and is left out; a
            // missing text reads as empty.
            if (section.answer.empty()) {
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

    const CatalogueDocument& document_;
    DocumentContents& contents_;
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

bool readWithSimdjson(std::string& text, std::optional<bool> reviewMode, DocumentContents& contents) {
    const size_t skip = config_document::byteOrderMarkLength(text);
    // simdjson reads a few bytes past the end: room for them, so the text is never copied.
    text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    simdjson::dom::parser parser;
    simdjson::dom::document tree;
    simdjson::dom::element root;
    if (parser.parse_into_document(tree, text.data() + skip, text.size() - skip, false).get(root) ||
        root.type() != simdjson::dom::element_type::OBJECT) {
        return false;
    }
    auto document = std::make_shared<CatalogueDocument>();
    DocumentWalk<SimdjsonTree>(*document, contents).read(root, reviewMode);
    // NOTE: the texts point into the tree's string buffer, so the records keep that buffer (and
    // only that: the tree's tape, as large again, goes with the tree).
    document->parsedStrings = std::move(tree.string_buf);
    contents.catalogue.document = std::move(document);
    return true;
}

bool readWithRapidJson(const std::string& text, std::optional<bool> reviewMode, DocumentContents& contents) {
    // Parsed in place, iteratively (any depth), from a copy: the caller's bytes stay as they were.
    auto document = std::make_shared<CatalogueDocument>();
    document->text = text;
    const size_t skip = config_document::byteOrderMarkLength(text);
    rapidjson::Document tree;
    rapidjson::InsituStringStream stream(document->text.data() + skip);
    tree.ParseStream<rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag>(stream);
    // The parse ends at the first zero byte, which must be the one after the text: a zero byte
    // inside it is refused.
    if (tree.HasParseError() || !tree.IsObject() || skip + stream.Tell() != text.size()) return false;
    DocumentWalk<RapidJsonTree>(*document, contents).read(&tree, reviewMode);
    contents.catalogue.document = std::move(document);
    return true;
}

}  // namespace

bool readDocument(std::string& text, std::optional<bool> reviewMode, DocumentContents& contents,
                  DocumentParser parser) {
    contents = DocumentContents();
    if (parser == DocumentParser::Fastest && readWithSimdjson(text, reviewMode, contents)) return true;
    contents = DocumentContents();
    if (readWithRapidJson(text, reviewMode, contents)) return true;
    contents = DocumentContents();
    config_document::reportParseError();
    return false;
}

bool isPlayable(const CatalogueContents& catalogue) {
    for (const StageData& stage : catalogue.stages) {
        if (!stage.sections.empty()) return true;
    }
    return false;
}
