#include "catalogue/catalogue_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <rapidjson/reader.h>

#include "remote/config_document.h"

namespace {

using StageData = StageManager::StageData;
using SectionData = StageManager::SectionData;

// Height of the play scene's illustration view: the document measures y from the top edge,
// the scene from the bottom one.
constexpr double kIllustHeight = 800.0;

constexpr int kNoMember = -1;

// The members read from the document, a stage and a section (an index is a bit in MemberNames).
enum RootMember { CatalogueList };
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

constexpr MemberName kStageNames[] = {
    {"group", Group}, {"illust", Illust}, {"section", SectionList}, {"stageId", StageId}, {"stageName", StageName}};
constexpr MemberName kSectionNames[] = {
    {"answer", Answer},     {"sectionId", SectionId}, {"sectionName", SectionName}, {"question", Question},
    {"answer_image", AnswerImage}, {"hint", Hint},    {"answer_x", AnswerX},         {"answer_y", AnswerY},
    {"answer_w", AnswerW},  {"answer_h", AnswerH}};
constexpr NameTable kStageTable = nameTable(kStageNames);
constexpr NameTable kSectionTable = nameTable(kSectionNames);
static_assert(holdsAll(kStageTable, kStageNames) && holdsAll(kSectionTable, kSectionNames));

// The member a key names in that table, else kNoMember.
int memberOf(const NameTable& table, std::string_view key) {
    if (key.empty()) return kNoMember;
    const MemberName& slot = table[slotOf(key)];
    return key == slot.name ? slot.member : kNoMember;
}

// The text a section member fills, in SectionMember's order (none for the integers).
using SectionText = CatalogueText SectionData::*;
constexpr SectionText kSectionTexts[kSectionMembers] = {
    &SectionData::answer, nullptr, &SectionData::sectionName, &SectionData::question, &SectionData::answerImage,
    &SectionData::hint,   nullptr, nullptr,                   nullptr,                nullptr};

// The names already met in one object: only the first member of a name counts.
class MemberNames {
public:
    void clear() { met_ = 0; }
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

// The SAX handler: the containers on the way to a section are levels it stands on; any other
// object or array is skipped whole, however deep (a count, no stack). Each value is the value
// of the member whose key came just before it (`pending_`), when that member is read at all.
class CatalogueHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, CatalogueHandler> {
public:
    // The texts of the records point into `document`, the text being parsed in place.
    CatalogueHandler(std::string_view catalogueMember, const CatalogueDocument& document, CatalogueContents& contents,
                     int maxDepth)
        : catalogueMember_{catalogueMember}, document_(document), contents_(contents), maxDepth_(maxDepth) {}

    bool topLevelIsObject() const { return topLevelIsObject_; }
    // Whether the parse was stopped for nesting deeper than maxDepth.
    bool tooDeep() const { return tooDeep_; }

    bool StartObject() {
        if (!deeper()) return false;
        if (skipping()) return true;
        take();
        switch (level_) {
        case Level::Top:
            topLevelIsObject_ = true;
            level_ = Level::Root;
            break;
        case Level::Catalogue:
            startStage();
            break;
        case Level::Sections:
            startSection();
            break;
        default:
            skipped_ = 1;
        }
        return true;
    }

    bool StartArray() {
        if (!deeper()) return false;
        if (skipping()) return true;
        const int member = take();
        if (level_ == Level::Root && member == CatalogueList) {
            level_ = Level::Catalogue;
        } else if (level_ == Level::Stage && member == SectionList) {
            level_ = Level::Sections;
        } else {
            skipped_ = 1;
        }
        return true;
    }

    bool EndObject(rapidjson::SizeType) { return leave(); }
    bool EndArray(rapidjson::SizeType) { return leave(); }

    bool Key(const char* name, rapidjson::SizeType length, bool) {
        if (skipped_ > 0) return true;
        const std::string_view key(name, length);
        if (level_ == Level::Root) {
            pending_ = rootNames_.first(key == catalogueMember_ ? CatalogueList : kNoMember);
        } else if (level_ == Level::Stage) {
            pending_ = stageNames_.first(memberOf(kStageTable, key));
        } else if (level_ == Level::Section) {
            pending_ = sectionNames_.first(memberOf(kSectionTable, key));
        }
        return true;
    }

    bool String(const char* text, rapidjson::SizeType length, bool) {
        if (skipped_ > 0) return true;
        if (CatalogueText* field = textField(take())) *field = CatalogueText::borrowed(document_, std::string_view(text, length));
        return true;
    }

    // Integers, read as a lookup by name reads them: those that fit 32 bits. Others are
    // numbers of another kind, as 1.0 is.
    bool Int(int value) { return integer(value); }
    bool Uint(unsigned value) { return value <= unsigned(kIntMax) ? integer(static_cast<int32_t>(value)) : Default(); }
    bool Int64(int64_t value) {
        return value >= kIntMin && value <= kIntMax ? integer(static_cast<int32_t>(value)) : Default();
    }
    bool Uint64(uint64_t value) {
        return value <= uint64_t(kIntMax) ? integer(static_cast<int32_t>(value)) : Default();
    }
    // Null, booleans and numbers that are no integers: nothing reads them.
    bool Default() {
        if (skipped_ == 0) take();
        return true;
    }

private:
    enum class Level { Top, Root, Catalogue, Stage, Sections, Section };
    static constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
    static constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

    bool deeper() {
        if (++depth_ <= maxDepth_) return true;
        tooDeep_ = true;
        return false;
    }
    // Inside a skipped container, one more level of it.
    bool skipping() {
        if (skipped_ == 0) return false;
        ++skipped_;
        return true;
    }
    // The member the value now starting belongs to.
    int take() { return std::exchange(pending_, kNoMember); }

    bool leave() {
        --depth_;
        if (skipped_ > 0) {
            --skipped_;
            return true;
        }
        switch (level_) {
        case Level::Root:
            level_ = Level::Top;
            break;
        case Level::Catalogue:
            level_ = Level::Root;
            break;
        case Level::Stage:
            finishStage();
            level_ = Level::Catalogue;
            break;
        case Level::Sections:
            level_ = Level::Stage;
            break;
        case Level::Section:
            finishSection();
            level_ = Level::Sections;
            break;
        case Level::Top:
            break;
        }
        return true;
    }

    CatalogueText* textField(int member) {
        if (level_ == Level::Stage) {
            if (member == StageName) return &stage_.stageName;
            if (member == Illust) return &stage_.illust;
        } else if (level_ == Level::Section && member != kNoMember) {
            if (const SectionText text = kSectionTexts[member]) return &(stage_.sections.back().*text);
        }
        return nullptr;
    }

    bool integer(int32_t value) {
        if (skipped_ > 0) return true;
        const int member = take();
        if (level_ == Level::Stage) {
            if (member == StageId) stageId_ = value;
            if (member == Group) group_ = value;
        } else if (level_ == Level::Section && member != kNoMember) {
            // The slots of text members are never read.
            numbers_[member] = value;
        }
        return true;
    }

    void startStage() {
        level_ = Level::Stage;
        stage_ = StageData();
        // Stages mostly have as many sections as the one before.
        stage_.sections.reserve(sectionsBefore_);
        stageNames_.clear();
        stageId_.reset();
        group_.reset();
    }

    void startSection() {
        level_ = Level::Section;
        stage_.sections.emplace_back();
        sectionNames_.clear();
        std::fill(std::begin(numbers_), std::end(numbers_), 0);
    }

    void finishSection() {
        SectionData& section = stage_.sections.back();
        // A section whose "answer" is empty (or absent) is a placeholder and is left out; a
        // missing text reads as empty.
        if (section.answer.empty()) {
            stage_.sections.pop_back();
            return;
        }
        section.sectionId = numbers_[SectionId];
        // NOTE: computed in double: 800 - y overflows 32 bits for y near INT32_MIN.
        const double y = kIllustHeight - numbers_[AnswerY];
        section.answerCentre = engine::Vec2(static_cast<float>(numbers_[AnswerX]), static_cast<float>(y));
        section.answerSize =
            engine::Size(static_cast<float>(numbers_[AnswerW]), static_cast<float>(numbers_[AnswerH]));
    }

    void finishStage() {
        // The tutorial (a stage whose "stageId" is 0, played after the first consent) is kept
        // apart from the numbered list: it takes no part in groups, counts, previews or the
        // wrap-around of the last section, and it changes neither the carried-over id and
        // group nor the group runs.
        if (stageId_ == StageManager::kTutorialStageId) {
            stage_.stageId = StageManager::kTutorialStageId;
            stage_.groupIndex = -1;
            contents_.tutorial = std::move(stage_);
            contents_.hasTutorial = true;
            return;
        }
        sectionsBefore_ = stage_.sections.size();
        if (stageId_) carriedId_ = *stageId_;
        // Groups are runs of equal values, not distinct values: 1, 2, 1 is three groups.
        if (group_ && *group_ != previousGroup_) {
            ++groupIndex_;
            ++contents_.groupCount;
            previousGroup_ = *group_;
        }
        stage_.stageId = carriedId_;
        stage_.groupIndex = groupIndex_;
        contents_.stages.push_back(std::move(stage_));
    }

    const std::string_view catalogueMember_;
    const CatalogueDocument& document_;
    CatalogueContents& contents_;
    const int maxDepth_;
    int depth_ = 0;
    bool tooDeep_ = false;
    bool topLevelIsObject_ = false;
    Level level_ = Level::Top;
    int skipped_ = 0;  // depth inside a skipped container
    int pending_ = kNoMember;
    MemberNames rootNames_, stageNames_, sectionNames_;

    StageData stage_;                     // the stage being read
    std::optional<int32_t> stageId_;      // its "stageId" and "group", when integers
    std::optional<int32_t> group_;
    size_t sectionsBefore_ = 0;           // the number of sections of the stage before
    int32_t numbers_[kSectionMembers] = {};  // the integer members of the section being read

    // A stage's id and group carry over from the stage before it when it does not set them.
    // Before the first stage they stand at id 1 (the numbering starts there) and groupIndex -1
    // (no group yet), so a first stage without "stageId" is stage 1 and one without "group"
    // belongs to no group, exactly like a first stage whose "group" is -1.
    int32_t carriedId_ = 1;
    int32_t groupIndex_ = -1;
    int32_t previousGroup_ = -1;
};

}  // namespace

bool readCatalogue(const std::function<std::string()>& read, std::string_view member,
                   CatalogueContents& contents) {
    for (const bool recursive : {true, false}) {
        auto document = std::make_shared<CatalogueDocument>();
        document->text = read();
        contents = CatalogueContents();
        CatalogueHandler handler(member, *document, contents,
                                 recursive ? config_document::kMaxRecursiveDepth : std::numeric_limits<int>::max());
        const bool parsed = config_document::parseObjectInPlace(document->text, handler, recursive);
        contents.document = std::move(document);
        if (parsed) return true;
        if (!handler.tooDeep()) break;
    }
    config_document::reportParseError();
    return false;
}
