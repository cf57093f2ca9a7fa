#include "catalogue/stage_manager.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "catalogue/builtin_catalogue.h"
#include "catalogue/catalogue_reader.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/key_value_store.h"
#include "remote/remote_settings.h"
#include "util/localize.h"

namespace {

engine::KeyValueStore& store() {
    return engine::Director::getInstance().getKeyValueStore();
}

// "StageStatus<stage>-<section>", put together without printf: the stage list's counters read
// the status of every section of the catalogue.
std::string statusKey(int32_t stageId, int32_t sectionId) {
    char digits[16];
    std::string key = "StageStatus";
    key.reserve(40);
    key.append(digits, std::to_chars(digits, digits + sizeof digits, stageId).ptr);
    key.push_back('-');
    key.append(digits, std::to_chars(digits, digits + sizeof digits, sectionId).ptr);
    return key;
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
    const auto read = [&files, &saved] {
        return files.isFileExist(saved) ? files.getStringFromFile(saved)
                                        : builtinCatalogueDocument(Localize::getString("app_name"));
    };
    CatalogueContents contents;
    const char* member = Singleton<RemoteSettings>::getInstance().isReview ? "data_review" : "data";
    if (!readCatalogue(read, member, contents)) return;

    // The records borrow the document's texts.
    if (!contents.stages.empty() || contents.hasTutorial) documents.push_back(std::move(contents.document));
    stages.reserve(stages.size() + contents.stages.size());
    for (StageData& stage : contents.stages) appendStage(std::move(stage));
    // getStageData(0) and getNextSection inside the tutorial still find it.
    if (contents.hasTutorial) {
        tutorial = std::move(contents.tutorial);
        hasTutorial = true;
    }
    groupCount += contents.groupCount;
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
    documents.clear();  // after the records that borrow them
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

StageManager::SectionPosition StageManager::getNextSection(int32_t stageId, int32_t sectionId) const {
    if (isLastSection(stageId, sectionId)) return {1, 1};
    if (const StageData* stage = findStage(stageId)) {
        for (const SectionData& section : stage->sections) {
            if (static_cast<int64_t>(section.sectionId) == int64_t(sectionId) + 1) {
                return {stageId, section.sectionId};
            }
        }
    }
    // Whether a stage with the next id exists is not looked at.
    if (stageId == std::numeric_limits<int32_t>::max()) return {1, 1};
    return {stageId + 1, 1};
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

void StageManager::setSectionStatuses(const std::vector<StatusChange>& changes) {
    std::vector<std::pair<std::string, int>> values;
    values.reserve(changes.size());
    for (const StatusChange& change : changes) values.emplace_back(statusKey(change.stageId, change.sectionId), change.status);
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
