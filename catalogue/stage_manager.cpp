/*
 * Keeps the loaded stages with their indexes, and the play status of each section in the key-value
 * store. A catalogue is filled by append, which indexes each stage by id and by group, and then
 * goes live through install. Install raises the generation, so that a reading begun earlier can
 * tell it is outdated, and recounts the stored statuses. From then on the running totals follow
 * the store: setSectionStatuses writes first, reads back, and moves the totals by the difference.
 * Queries for totals therefore need no store reads, while the status of one section or stage is
 * read from the store each time.
 */
#include "catalogue/stage_manager.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>

#include "catalogue/catalogue_reader.h"
#include "catalogue/launch_document.h"
#include "engine/core/director.h"
#include "engine/platform/key_value_store.h"
#include "remote/remote_settings.h"
#include "util/localize.h"

namespace {

engine::KeyValueStore& store() {
    return engine::Director::getInstance().getKeyValueStore();
}

// Frees large catalogues on a thread of its own, one at a time; the last is joined at exit.
class CatalogueDisposal {
public:
    // Destroying a std::thread that is still joinable ends the program, so the last disposal is
    // waited for.
    ~CatalogueDisposal() { join(); }
    // Waits for the previous disposal first, so a second large catalogue soon after the first can
    // hold up the caller.
    void take(StageManager::Catalogue catalogue) {
        join();
        // The thread's function is empty on purpose: the closure owns the catalogue, and its
        // destruction on the new thread is the work.
        thread_ = std::thread([catalogue = std::move(catalogue)] {});
    }

private:
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    std::thread thread_;
};

// Freeing or installing a catalogue takes about a millisecond for each few thousand stages.
constexpr size_t kLargeCatalogueStages = 5000;

// Must stay an array: parseStatusKey takes the prefix length from sizeof. Players' stored rows
// carry this text, so changing it would leave their progress unread.
constexpr char kStatusKeyPrefix[] = "StageStatus";

// "StageStatus<stage>-<section>", put together without printf: a stage list reads the status
// of every section it shows.
std::string statusKey(int32_t stageId, int32_t sectionId) {
    // The longest int32_t, "-2147483648", has 11 characters, so to_chars cannot run out of room
    // and its error code needs no check. Stage 12, section 3 gives "StageStatus12-3".
    char digits[16];
    std::string key = kStatusKeyPrefix;
    // The longest key has 11 + 11 + 1 + 11 = 34 characters, so one reservation covers it.
    key.reserve(40);
    key.append(digits, std::to_chars(digits, digits + sizeof digits, stageId).ptr);
    key.push_back('-');
    key.append(digits, std::to_chars(digits, digits + sizeof digits, sectionId).ptr);
    return key;
}

// One number of a status key as statusKey writes it: no leading zero, no "-0", in range.
bool parseKeyNumber(const char*& at, const char* end, int32_t& number) {
    // Steps over a minus sign, so that the checks below look at the first digit.
    const char* digits = at + (at != end && *at == '-');
    if (digits == end || *digits < '0' || *digits > '9') return false;
    // from_chars would accept "07" and "-0" as numbers, and two different keys would then count
    // for one section. A zero passes only as a lone "0" without a sign.
    if (*digits == '0' && (digits != at || (digits + 1 != end && digits[1] >= '0' && digits[1] <= '9'))) return false;
    // Also reports a number beyond int32_t, such as 2147483648. The position moves on only after
    // success.
    const auto parsed = std::from_chars(at, end, number);
    if (parsed.ec != std::errc()) return false;
    at = parsed.ptr;
    return true;
}

// The section a stored key is the status of, when it is exactly what statusKey would write
// ("StageStatus01-1" is some other key).
bool parseStatusKey(const std::string& key, int32_t& stageId, int32_t& sectionId) {
    // The key must begin with the prefix, which is not checked here; countStatuses lists the rows
    // by that prefix. The - 1 leaves out the array's terminating null.
    const char* at = key.data() + sizeof kStatusKeyPrefix - 1;
    const char* const end = key.data() + key.size();
    // Only the first dash after the stage number separates; one after it is a sign.
    // "StageStatus3--4" is stage 3, section -4.
    if (!parseKeyNumber(at, end, stageId) || at == end || *at != '-') return false;
    ++at;
    return parseKeyNumber(at, end, sectionId) && at == end;
}

}  // namespace

// Searches from the end, so of several sections with one id the last is returned. An id that is
// not there gives a default record.
StageManager::SectionData StageManager::StageData::getSectionData(int32_t sectionId) const {
    for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
        if (it->sectionId == sectionId) return *it;
    }
    return SectionData();
}

// --- catalogue ------------------------------------------------------------------------------

void StageManager::Catalogue::append(CatalogueContents contents) {
    // The records borrow the document's texts.
    if (!contents.stages.empty() || contents.hasTutorial) documents.push_back(std::move(contents.document));
    sectionIdsBegin.reserve(sectionIdsBegin.size() + contents.stages.size());
    groupReached.reserve(groupReached.size() + contents.stages.size());
    if (stages.empty()) {
        // The usual case, a launch's one document: the list is taken whole and indexed in place.
        stages = std::move(contents.stages);
        // Positions must be indexed in ascending order, since index appends to vectors that run
        // parallel to the stages.
        for (size_t position = 0; position < stages.size(); ++position) index(position);
    } else {
        stages.reserve(stages.size() + contents.stages.size());
        for (StageData& stage : contents.stages) appendStage(std::move(stage));
    }
    // getStageData(0) and getNextSection inside the tutorial still find it.
    if (contents.hasTutorial) {
        // A later document's tutorial replaces an earlier one. It stays outside the stage list and
        // so outside the indexes and the totals.
        tutorial = std::move(contents.tutorial);
        hasTutorial = true;
    }
    groupCount += contents.groupCount;
}

void StageManager::Catalogue::appendStage(StageData stage) {
    stages.push_back(std::move(stage));
    index(stages.size() - 1);
}

// Enters the stage at this position into the lookups; call it once for each position, in order,
// with the stage already in the list.
void StageManager::Catalogue::index(size_t position) {
    const StageData& stage = stages[position];
    // Has to be asked before the tables below are written: it finds the earlier stage with the
    // same id, which this one then hides from lookup.
    const int64_t before = positionOf(stage.stageId);
    if (before >= 0) {
        // Lists the positions of an id that occurs more than once. An id at positions 3, 7 and 9
        // gives {3, 7} at the second and {3, 7, 9} at the third; count needs them all.
        std::vector<size_t>& positions = repeatedIds[stage.stageId];
        if (positions.empty()) positions.push_back(size_t(before));
        positions.push_back(position);
    }
    const int64_t dense = stage.stageId;
    // Ids up to a limit that grows with the list go into a flat table, the others, with zero and
    // negatives, into a map. With 10 stages the limit is 1064, so one huge id cannot blow up the
    // table. The sum is done in 64 bits.
    if (dense >= 1 && dense <= int64_t(stages.size()) * 4 + 1024) {
        if (size_t(dense) >= positionByDenseId.size()) positionByDenseId.resize(size_t(dense) + 1, -1);
        positionByDenseId[size_t(dense)] = int64_t(position);
    } else {
        positionBySparseId[stage.stageId] = position;
    }
    for (const SectionData& section : stage.sections) sectionIds.push_back(section.sectionId);
    // Stores where this stage's ids end. The count method reads a position's ids between entries
    // position and position + 1, so this vector needs a leading 0 before the first stage's end.
    sectionIdsBegin.push_back(static_cast<uint32_t>(sectionIds.size()));
    stagesByGroup[stage.groupIndex].push_back(position);
    // The highest group index so far, not the stage's own: groups 1, 1, 3, 2 give 1, 1, 3, 3. This
    // keeps the vector sorted for the binary search in getStageCountBeforeGroup.
    groupReached.push_back(groupReached.empty() ? stage.groupIndex
                                                : std::max(groupReached.back(), stage.groupIndex));
    sectionCount += static_cast<int32_t>(stage.sections.size());
    if (!stage.sections.empty()) lastPlayableStage = static_cast<int64_t>(position);
}

int64_t StageManager::Catalogue::positionOf(int32_t stageId) const {
    // The table is asked before the map. The dense limit only grows with the list, so an id found
    // in both has its later stage in the table. An entry of -1 means no stage and falls through to
    // the map.
    if (stageId >= 1 && size_t(stageId) < positionByDenseId.size() && positionByDenseId[size_t(stageId)] >= 0) {
        return positionByDenseId[size_t(stageId)];
    }
    auto found = positionBySparseId.find(stageId);
    return found == positionBySparseId.end() ? -1 : int64_t(found->second);
}

void StageManager::initStageData() {
    CatalogueContents contents;
    readSavedCatalogue(SavedDocument::inWritableDirectory(), Singleton<RemoteSettings>::getInstance().isReview,
                       Localize::getString("app_name"), contents);
    Catalogue catalogue;
    catalogue.append(std::move(contents));
    install(std::move(catalogue));
}

// Adds to what is loaded rather than replacing it; to replace, call clearCatalogue first, as
// reloadLaunchDocument does.
void StageManager::install(Catalogue catalogue) {
    if (catalogue_.empty()) {
        catalogue_ = std::move(catalogue);
    } else {
        // Moved texts go on pointing into their documents, so the documents must come along with
        // the stages.
        for (auto& document : catalogue.documents) catalogue_.documents.push_back(std::move(document));
        // The incoming indexes hold positions in their own list, which no longer apply after the
        // loaded stages, so each stage is indexed anew.
        for (StageData& stage : catalogue.stages) catalogue_.appendStage(std::move(stage));
        if (catalogue.hasTutorial) {
            catalogue_.tutorial = std::move(catalogue.tutorial);
            catalogue_.hasTutorial = true;
        }
        catalogue_.groupCount += catalogue.groupCount;
    }
    ++generation_;
    // Comes after the merge, since it sizes clearedInStage_ to the final list.
    countStatuses();
}

void StageManager::clearCatalogue() {
    discard(std::exchange(catalogue_, Catalogue()));
    // A reading still under way compares this number on its return and drops its result.
    ++generation_;
    clearedCount_ = openCount_ = otherStatusCount_ = 0;
    clearedInStage_.clear();
}

void StageManager::discard(Catalogue catalogue) {
    // A small catalogue is simply destroyed with the parameter, which costs less than starting a
    // thread.
    if (catalogue.stages.size() < kLargeCatalogueStages) return;
    static CatalogueDisposal disposal;
    disposal.take(std::move(catalogue));
}

bool StageManager::isLarge() const {
    return catalogue_.stages.size() >= kLargeCatalogueStages;
}

// Adds (sign 1) or takes back (sign -1) one section. Locked ones are not counted, because
// getStageCount derives them; a stored value that is no known status goes into a total of its own
// to keep that subtraction right.
void StageManager::countAt(size_t position, int32_t status, int32_t sign) {
    if (status == Cleared) {
        clearedCount_ += sign;
        clearedInStage_[position] += sign;
    } else if (status == Open) {
        openCount_ += sign;
    } else if (status != Locked) {
        otherStatusCount_ += sign;
    }
}

void StageManager::count(int32_t stageId, int32_t sectionId, int32_t status, int32_t sign) {
    if (status == Locked) return;
    const int64_t last = catalogue_.positionOf(stageId);
    // The store may hold statuses of stages this catalogue does not have; they count for nothing.
    if (last < 0) return;
    const auto countIn = [&](size_t position) {
        for (uint32_t i = catalogue_.sectionIdsBegin[position]; i < catalogue_.sectionIdsBegin[position + 1]; ++i) {
            // No early exit: a section id listed twice in a stage shares one stored status and
            // counts twice, just as it does in sectionCount.
            if (catalogue_.sectionIds[i] == sectionId) countAt(position, status, sign);
        }
    };
    auto repeated = catalogue_.repeatedIds.find(stageId);
    if (repeated == catalogue_.repeatedIds.end()) {
        countIn(size_t(last));
    } else {
        for (size_t position : repeated->second) countIn(position);
    }
}

void StageManager::countStatuses() {
    clearedCount_ = openCount_ = otherStatusCount_ = 0;
    clearedInStage_.assign(catalogue_.stages.size(), 0);
    // The store's rows, not the catalogue's sections: a player has written a few hundred
    // statuses, a large catalogue has a few hundred thousand sections.
    const bool listed = store().forEachInt(kStatusKeyPrefix, [this](const std::string& key, int status) {
        int32_t stageId = 0;
        int32_t sectionId = 0;
        if (parseStatusKey(key, stageId, sectionId)) count(stageId, sectionId, status, 1);
    });
    if (listed) return;
    // Reached when the store did not list its rows: each section's status is then read by its key.
    // Repeated stages are visited at their own positions, so countAt is called directly.
    for (size_t position = 0; position < catalogue_.stages.size(); ++position) {
        const StageData& stage = catalogue_.stages[position];
        for (const SectionData& section : stage.sections) {
            countAt(position, getSectionStatus(stage.stageId, section.sectionId), 1);
        }
    }
}

// --- queries --------------------------------------------------------------------------------

const StageManager::StageData* StageManager::findStage(int32_t stageId) const {
    // The result points into the loaded catalogue and is good only until the next install or
    // clearCatalogue.
    if (stageId == kTutorialStageId) return catalogue_.hasTutorial ? &catalogue_.tutorial : nullptr;
    const int64_t position = catalogue_.positionOf(stageId);
    return position < 0 ? nullptr : &catalogue_.stages[size_t(position)];
}

bool StageManager::hasSection(int32_t stageId, int32_t sectionId) const {
    const StageData* stage = findStage(stageId);
    return stage && std::any_of(stage->sections.begin(), stage->sections.end(),
                                [sectionId](const SectionData& section) { return section.sectionId == sectionId; });
}

StageManager::StageData StageManager::getStageData(int32_t stageId) const {
    if (const StageData* stage = findStage(stageId)) return *stage;
    // An unknown stage comes back as a record with its id set and no other data.
    StageData missing;
    missing.stageId = stageId;
    return missing;
}

std::vector<StageManager::StageData> StageManager::getStageDataByGroup(int32_t groupIndex) const {
    std::vector<StageData> result;
    auto it = catalogue_.stagesByGroup.find(groupIndex);
    if (it == catalogue_.stagesByGroup.end()) return result;
    result.reserve(it->second.size());
    for (size_t position : it->second) result.push_back(catalogue_.stages[position]);
    return result;
}

StageManager::StageData StageManager::getGroupStage(int32_t groupIndex, int32_t k) const {
    auto it = catalogue_.stagesByGroup.find(groupIndex);
    // k counts from 0 in catalogue order; an unknown group or a k out of range gives a default
    // record.
    if (it == catalogue_.stagesByGroup.end() || k < 0 || size_t(k) >= it->second.size()) return StageData();
    return catalogue_.stages[it->second[size_t(k)]];
}

int32_t StageManager::getGroupStageCount(int32_t groupIndex) const {
    auto it = catalogue_.stagesByGroup.find(groupIndex);
    return it == catalogue_.stagesByGroup.end() ? 0 : static_cast<int32_t>(it->second.size());
}

StageManager::StageStatus StageManager::getStageStatus(int32_t stageId) const {
    const StageData* stage = findStage(stageId);
    // An unknown stage counts as Cleared, and so does one without sections, where 0 of 0 are
    // cleared below.
    if (!stage) return Cleared;
    int32_t cleared = 0;
    bool started = false;
    for (const SectionData& section : stage->sections) {
        const int32_t status = getSectionStatus(stageId, section.sectionId);
        if (status == Cleared) ++cleared;
        if (status != Locked) started = true;
    }
    if (cleared == static_cast<int32_t>(stage->sections.size())) return Cleared;
    // With three sections, one Cleared and two Locked gives Open, since any status other than
    // Locked marks the stage as started.
    return started ? Open : Locked;
}

int32_t StageManager::getStageCountBeforeGroup(int32_t groupIndex) const {
    const std::vector<int32_t>& reached = catalogue_.groupReached;
    // Finds the first stage that reaches this group or a higher one. For groups 1, 1, 2, 2, 3,
    // asking for group 3 gives 4; a group above them all gives the whole stage count.
    auto first = std::lower_bound(reached.begin(), reached.end(), groupIndex);
    return static_cast<int32_t>(first - reached.begin());
}

template <class CountStage>
int32_t StageManager::sumOverGroupStages(int32_t groupIndex, CountStage countStage) const {
    // The group's stages are taken by id, the ids following the earlier groups' stages.
    auto group = catalogue_.stagesByGroup.find(groupIndex);
    if (group == catalogue_.stagesByGroup.end()) return 0;
    const int64_t before = getStageCountBeforeGroup(groupIndex);
    const int64_t size = static_cast<int64_t>(group->second.size());
    int32_t count = 0;
    // With 4 stages before a group of 3, the ids 5, 6 and 7 are summed. An id without a stage adds
    // nothing.
    for (int64_t id = before + 1; id <= before + size; ++id) {
        const int32_t stageId = static_cast<int32_t>(id);
        if (stageId == kTutorialStageId) continue;
        const int64_t position = catalogue_.positionOf(stageId);
        if (position >= 0) count += countStage(size_t(position));
    }
    return count;
}

int32_t StageManager::getGroupSectionCount(int32_t groupIndex) const {
    return sumOverGroupStages(groupIndex, [this](size_t position) {
        return static_cast<int32_t>(catalogue_.stages[position].sections.size());
    });
}

int32_t StageManager::getGroupClearedSectionCount(int32_t groupIndex) const {
    return sumOverGroupStages(groupIndex, [this](size_t position) { return clearedInStage_[position]; });
}

// The total is of sections, not stages: two stages of three sections each give 6.
int32_t StageManager::getAllStageCount() const {
    return catalogue_.sectionCount;
}

int32_t StageManager::getStageCount(StageStatus status) const {
    switch (status) {
    case Cleared: return clearedCount_;
    case Open: return openCount_;
    // Derived from the other totals: of 10 sections with 4 cleared, 1 open and 1 of an unknown
    // status, 4 are locked.
    case Locked: return catalogue_.sectionCount - clearedCount_ - openCount_ - otherStatusCount_;
    }
    // A value that is no status: the few callers that ask for one get a scan.
    int32_t count = 0;
    for (const StageData& stage : catalogue_.stages) {
        for (const SectionData& section : stage.sections) {
            if (getSectionStatus(stage.stageId, section.sectionId) == status) ++count;
        }
    }
    return count;
}

bool StageManager::isLastSection(int32_t stageId, int32_t sectionId) const {
    // Trailing stages without sections are passed over: the last section of the catalogue is
    // the one after which play wraps around to stage 1.
    if (catalogue_.lastPlayableStage < 0) return false;
    const StageData& last = catalogue_.stages[size_t(catalogue_.lastPlayableStage)];
    // There is a last section to read, because index records only stages that have sections as
    // lastPlayableStage.
    return last.stageId == stageId && last.sections.back().sectionId == sectionId;
}

StageManager::SectionPosition StageManager::getNextSection(int32_t stageId, int32_t sectionId) const {
    if (isLastSection(stageId, sectionId)) return {1, 1};
    if (const StageData* stage = findStage(stageId)) {
        for (const SectionData& section : stage->sections) {
            // Compared in 64 bits, as adding 1 to the largest int32_t would overflow. In a stage
            // with sections 1 to 3, section 2 leads to 3, and 3 leads to section 1 of the next
            // stage id.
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
    std::vector<StatusChange> changes;
    for (const StageData& stage : catalogue_.stages) {
        for (const SectionData& section : stage.sections) {
            // Leaves only the inner loop; later stages meet the same test before adding anything.
            // The first sections in catalogue order are taken, whatever their status.
            if (int32_t(changes.size()) >= count) break;
            changes.push_back({stage.stageId, section.sectionId, Cleared});
        }
    }
    setSectionStatuses(changes);
}

// --- progress -------------------------------------------------------------------------------

int32_t StageManager::getSectionStatus(int32_t stageId, int32_t sectionId) const {
    // A section without a stored row reads as Locked, so a new player needs no rows written.
    return store().getInt(statusKey(stageId, sectionId), Locked);
}

void StageManager::setSectionStatus(int32_t stageId, int32_t sectionId, StageStatus status) {
    setSectionStatuses({{stageId, sectionId, status}});
}

void StageManager::setSectionStatuses(const std::vector<StatusChange>& changes) {
    std::vector<std::pair<std::string, int>> values;
    std::unordered_map<uint64_t, int32_t> before;  // each section's stored status before the write
    values.reserve(changes.size());
    for (const StatusChange& change : changes) {
        // Both ids share one 64-bit key: stage 2, section 3 is 0x0000000200000003. Without the
        // cast to uint32_t a negative section id would spread its sign over the stage's half.
        const uint64_t key = (uint64_t(uint32_t(change.stageId)) << 32) | uint32_t(change.sectionId);
        // Must be read before the write below. A section changed twice in one batch has one entry
        // here, so the totals move once, from its old status to its final one.
        if (before.count(key) == 0) before.emplace(key, getSectionStatus(change.stageId, change.sectionId));
        values.emplace_back(statusKey(change.stageId, change.sectionId), change.status);
    }
    if (values.size() == 1) {
        store().setInt(values[0].first, values[0].second);
    } else {
        store().setInts(values);
    }
    // What the store now reads, whatever it did with the write (a closed store drops it).
    for (const auto& [key, status] : before) {
        const auto stageId = static_cast<int32_t>(static_cast<uint32_t>(key >> 32));
        const auto sectionId = static_cast<int32_t>(static_cast<uint32_t>(key));
        const int32_t now = getSectionStatus(stageId, sectionId);
        if (now == status) continue;
        // Takes the section out under its old status and puts it in under the new: Open to Cleared
        // lowers openCount_ and raises clearedCount_. The old status has to be the one counted
        // before, or the totals drift.
        count(stageId, sectionId, status, -1);
        count(stageId, sectionId, now, 1);
    }
}

int32_t StageManager::getLastPlayedStage() const {
    // Gives 0 when no stage has been stored yet.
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
