#include "catalogue/stage_manager.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

#include <rapidjson/document.h>

#include "catalogue/builtin_catalogue.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/key_value_store.h"
#include "remote/remote_settings.h"
#include "remote/config_document.h"
#include "util/localize.h"

namespace {

using config_document::readInt;
using config_document::readText;

constexpr int32_t kTutorialStageId = 0;
// Height of the play scene's illustration view: the document measures y from the top edge,
// the scene from the bottom one.
constexpr double kIllustHeight = 800.0;

engine::KeyValueStore& store() {
    return engine::Director::getInstance().getKeyValueStore();
}

std::string statusKey(int32_t stageId, int32_t sectionId) {
    char key[48];
    std::snprintf(key, sizeof key, "StageStatus%d-%d", stageId, sectionId);
    return key;
}

// The members a section is read from, found in one walk over its members. As with a lookup
// by name, the first member of a name is the one that counts, and a member of another JSON
// type reads as absent.
enum SectionMember { Answer, SectionId, SectionName, Question, AnswerImage, Hint, AnswerX, AnswerY, AnswerW, AnswerH,
                     kSectionMembers };
constexpr std::string_view kSectionMemberNames[kSectionMembers] = {
    "answer", "sectionId", "sectionName", "question", "answer_image", "hint",
    "answer_x", "answer_y", "answer_w", "answer_h"};

struct SectionMembers {
    const rapidjson::Value* found[kSectionMembers] = {};

    explicit SectionMembers(const rapidjson::Value& object) {
        if (!object.IsObject()) return;
        for (const auto& member : object.GetObject()) {
            const std::string_view name(member.name.GetString(), member.name.GetStringLength());
            for (int i = 0; i < kSectionMembers; ++i) {
                if (name == kSectionMemberNames[i]) {
                    if (!found[i]) found[i] = &member.value;
                    break;
                }
            }
        }
    }
    std::string text(SectionMember m) const {
        const rapidjson::Value* value = found[m];
        return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : std::string();
    }
    int32_t number(SectionMember m) const {
        const rapidjson::Value* value = found[m];
        return value && value->IsInt() ? value->GetInt() : 0;
    }
};

// A section whose "answer" is empty (or absent) is a placeholder and is left out; a missing
// text reads as empty.
bool readSection(const rapidjson::Value& object, StageManager::SectionData& section) {
    const SectionMembers members(object);
    section.answer = members.text(Answer);
    if (section.answer.empty()) return false;
    section.sectionId = members.number(SectionId);
    section.sectionName = members.text(SectionName);
    section.question = members.text(Question);
    section.answerImage = members.text(AnswerImage);
    section.hint = members.text(Hint);
    // NOTE: computed in double: 800 - y overflows 32 bits for y near INT32_MIN.
    const double y = kIllustHeight - members.number(AnswerY);
    section.answerCentre = engine::Vec2(static_cast<float>(members.number(AnswerX)), static_cast<float>(y));
    section.answerSize = engine::Size(static_cast<float>(members.number(AnswerW)),
                                      static_cast<float>(members.number(AnswerH)));
    return true;
}

void readSections(const rapidjson::Value& object, StageManager::StageData& stage) {
    const rapidjson::Value* sections = config_document::findArray(object, "section");
    if (!sections) return;
    stage.sections.reserve(sections->Size());
    for (const rapidjson::Value& element : sections->GetArray()) {
        StageManager::SectionData section;
        if (readSection(element, section)) stage.sections.push_back(std::move(section));
    }
}

}  // namespace

StageManager::SectionData StageManager::StageData::getSectionData(int32_t sectionId) const {
    for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
        if (it->sectionId == sectionId) return *it;
    }
    return SectionData();
}

// --- catalogue ------------------------------------------------------------------------------

void StageManager::initialize() {
    initStageData();
}

void StageManager::initStageData() {
    const engine::FileUtils& files = engine::Director::getInstance().getFileUtils();
    const std::string saved = files.getWritablePath() + "data.json";
    // Until a document has been fetched and saved once, the catalogue the game is built with.
    std::string text = files.isFileExist(saved) ? files.getStringFromFile(saved)
                                                    : builtinCatalogueDocument(Localize::getString("app_name"));
    rapidjson::Document doc;
    if (!config_document::parseObjectInPlace(text, doc)) return;

    const char* member = Singleton<RemoteSettings>::getInstance().isReview ? "data_review" : "data";
    const rapidjson::Value* array = config_document::findArray(doc, member);
    if (!array) return;

    // A stage's id and group carry over from the stage before it when it does not set them.
    // Before the first stage they stand at id 1 (the numbering starts there) and groupIndex -1
    // (no group yet), so a first stage without "stageId" is stage 1 and one without "group"
    // belongs to no group, exactly like a first stage whose "group" is -1.
    int32_t stageId = 1;
    int32_t groupIndex = -1;
    int32_t previousGroup = -1;
    for (const rapidjson::Value& element : array->GetArray()) {
        // Anything but an object would otherwise become a copy of the stage before it, empty,
        // and hide that stage from lookups by id.
        if (!element.IsObject()) continue;
        StageData stage;
        stage.stageName = readText(element, "stageName");
        stage.illust = readText(element, "illust");
        readSections(element, stage);

        // The tutorial (a stage whose "stageId" is 0, played after the first consent) is kept
        // apart from the numbered list: it takes no part in groups, counts, previews or the
        // wrap-around of the last section, and it changes neither the carried-over id and
        // group nor the group runs. getStageData(0) and getNextStage inside it still find it.
        const auto id = element.FindMember("stageId");
        const bool hasId = id != element.MemberEnd() && id->value.IsInt();
        if (hasId && id->value.GetInt() == kTutorialStageId) {
            stage.stageId = kTutorialStageId;
            stage.groupIndex = -1;
            tutorial = std::move(stage);
            hasTutorial = true;
            continue;
        }

        if (hasId) stageId = id->value.GetInt();
        const auto group = element.FindMember("group");
        if (group != element.MemberEnd() && group->value.IsInt()) {
            // Groups are runs of equal values, not distinct values: 1, 2, 1 is three groups.
            if (group->value.GetInt() != previousGroup) {
                ++groupIndex;
                ++groupCount;
                previousGroup = group->value.GetInt();
            }
        }
        stage.stageId = stageId;
        stage.groupIndex = groupIndex;
        appendStage(std::move(stage));
    }
}

void StageManager::appendStage(StageData stage) {
    const size_t position = stages.size();
    stageById[stage.stageId] = position;
    stagesByGroup[stage.groupIndex].push_back(position);
    groupReached.push_back(groupReached.empty() ? stage.groupIndex
                                                : std::max(groupReached.back(), stage.groupIndex));
    sectionCount += static_cast<int32_t>(stage.sections.size());
    stages.push_back(std::move(stage));
}

void StageManager::clearCatalogue() {
    stages.clear();
    hasTutorial = false;
    tutorial = StageData();
    groupCount = 0;
    stageById.clear();
    stagesByGroup.clear();
    groupReached.clear();
    sectionCount = 0;
}

// --- queries --------------------------------------------------------------------------------

const StageManager::StageData* StageManager::findStage(int32_t stageId) const {
    if (stageId == kTutorialStageId) return hasTutorial ? &tutorial : nullptr;
    auto it = stageById.find(stageId);
    return it == stageById.end() ? nullptr : &stages[it->second];
}

bool StageManager::hasSection(int32_t stageId, int32_t sectionId) const {
    const StageData* stage = findStage(stageId);
    return stage && std::any_of(stage->sections.begin(), stage->sections.end(),
                                [sectionId](const SectionData& section) { return section.sectionId == sectionId; });
}

StageManager::StageData StageManager::getStageData(int32_t stageId) const {
    if (const StageData* stage = findStage(stageId)) return *stage;
    StageData missing;
    missing.stageId = stageId;
    return missing;
}

std::vector<StageManager::StageData> StageManager::getStageDataByGroup(int32_t groupIndex) const {
    std::vector<StageData> result;
    auto it = stagesByGroup.find(groupIndex);
    if (it == stagesByGroup.end()) return result;
    result.reserve(it->second.size());
    for (size_t position : it->second) result.push_back(stages[position]);
    return result;
}

int32_t StageManager::getGroupStageCount(int32_t groupIndex) const {
    auto it = stagesByGroup.find(groupIndex);
    return it == stagesByGroup.end() ? 0 : static_cast<int32_t>(it->second.size());
}

int32_t StageManager::clearedSectionCount(const StageData& stage) const {
    int32_t cleared = 0;
    for (const SectionData& section : stage.sections) {
        if (getSectionStatus(stage.stageId, section.sectionId) == Cleared) ++cleared;
    }
    return cleared;
}

StageManager::StageStatus StageManager::getStageStatus(int32_t stageId) const {
    const StageData* stage = findStage(stageId);
    if (!stage) return Cleared;
    int32_t cleared = 0;
    bool started = false;
    for (const SectionData& section : stage->sections) {
        const int32_t status = getSectionStatus(stageId, section.sectionId);
        if (status == Cleared) ++cleared;
        if (status != Locked) started = true;
    }
    if (cleared == static_cast<int32_t>(stage->sections.size())) return Cleared;
    return started ? Open : Locked;
}

int32_t StageManager::getStageCountBeforeGroup(int32_t groupIndex) const {
    auto first = std::lower_bound(groupReached.begin(), groupReached.end(), groupIndex);
    return static_cast<int32_t>(first - groupReached.begin());
}

template <class CountSections>
int32_t StageManager::sumOverGroupStages(int32_t groupIndex, CountSections countSections) const {
    // The group's stages are taken by id, the ids following the earlier groups' stages.
    auto group = stagesByGroup.find(groupIndex);
    if (group == stagesByGroup.end()) return 0;
    const int64_t before = getStageCountBeforeGroup(groupIndex);
    const int64_t size = static_cast<int64_t>(group->second.size());
    int32_t count = 0;
    for (int64_t id = before + 1; id <= before + size; ++id) {
        if (const StageData* stage = findStage(static_cast<int32_t>(id))) count += countSections(*stage);
    }
    return count;
}

int32_t StageManager::getGroupSectionCount(int32_t groupIndex) const {
    return sumOverGroupStages(groupIndex, [](const StageData& stage) {
        return static_cast<int32_t>(stage.sections.size());
    });
}

int32_t StageManager::getGroupClearedSectionCount(int32_t groupIndex) const {
    return sumOverGroupStages(groupIndex,
                              [this](const StageData& stage) { return clearedSectionCount(stage); });
}

int32_t StageManager::getAllStageCount() const {
    return sectionCount;
}

int32_t StageManager::getStageCount(StageStatus status) const {
    int32_t count = 0;
    for (const StageData& stage : stages) {
        for (const SectionData& section : stage.sections) {
            if (getSectionStatus(stage.stageId, section.sectionId) == status) ++count;
        }
    }
    return count;
}

bool StageManager::isLastSection(int32_t stageId, int32_t sectionId) const {
    // Trailing stages without sections are passed over: the last section of the catalogue is
    // the one after which play wraps around to stage 1.
    for (auto it = stages.rbegin(); it != stages.rend(); ++it) {
        if (!it->sections.empty()) {
            return it->stageId == stageId && it->sections.back().sectionId == sectionId;
        }
    }
    return false;
}

std::map<std::string, int32_t> StageManager::getNextStage(int32_t stageId,
                                                          int32_t sectionId) const {
    if (isLastSection(stageId, sectionId)) return {{"stage", 1}, {"section", 1}};
    if (const StageData* stage = findStage(stageId)) {
        for (const SectionData& section : stage->sections) {
            if (static_cast<int64_t>(section.sectionId) == int64_t(sectionId) + 1) {
                return {{"stage", stageId}, {"section", section.sectionId}};
            }
        }
    }
    // Whether a stage with the next id exists is not looked at.
    if (stageId == std::numeric_limits<int32_t>::max()) return {{"stage", 1}, {"section", 1}};
    return {{"stage", stageId + 1}, {"section", 1}};
}

void StageManager::debugClearSections(int32_t count) {
    int32_t left = count;
    for (const StageData& stage : stages) {
        for (const SectionData& section : stage.sections) {
            if (left < 1) return;
            setSectionStatus(stage.stageId, section.sectionId, Cleared);
            --left;
        }
    }
}

// --- progress -------------------------------------------------------------------------------

int32_t StageManager::getSectionStatus(int32_t stageId, int32_t sectionId) const {
    return store().getInt(statusKey(stageId, sectionId), Locked);
}

void StageManager::setSectionStatus(int32_t stageId, int32_t sectionId, StageStatus status) {
    store().setInt(statusKey(stageId, sectionId), status);
}

void StageManager::setSectionStatuses(const std::vector<SectionRef>& sections, StageStatus status) {
    std::vector<std::pair<std::string, int>> values;
    values.reserve(sections.size());
    for (const auto& [stageId, sectionId] : sections) values.emplace_back(statusKey(stageId, sectionId), status);
    store().setInts(values);
}

int32_t StageManager::getLastPlayedStage() const {
    return store().getInt("last_stage", 0);
}

void StageManager::setLastPlayedStage(int32_t stageId) {
    store().setInt("last_stage", stageId);
}

int32_t StageManager::getLastPlayedSection() const {
    return store().getInt("last_section", 0);
}

void StageManager::setLastPlayedSection(int32_t sectionId) {
    store().setInt("last_section", sectionId);
}
