// stage_manager.h — the puzzle catalogue (stages and their sections, installed once per launch
// from the configuration document, the saved one or the built-in one), the queries over it, and
// the progress of each section in the settings store. Depends on the engine's file utilities
// and store, on RemoteSettings (review mode), saved_document.h and catalogue_reader.h.
//
// Catalogue records are values: every query hands out copies (their texts share the document
// they were read from, so a copy costs no text copies; see catalogue_text.h). Progress is never
// cached: each getter reads the store and each setter writes it. Only the counts of sections by
// status are kept, counted once when a catalogue is installed and moved with every write.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalogue/catalogue_text.h"

struct CatalogueContents;
#include "engine/core/geometry.h"
#include "util/singleton.h"

class StageManager {
public:
    enum StageStatus : int32_t { Locked = 0, Open = 1, Cleared = 2 };
    // The "stageId" of the tutorial stage.
    static constexpr int32_t kTutorialStageId = 0;

    // The texts of the records share the document they were read from (catalogue_text.h).
    struct SectionData {
        int32_t sectionId = 0;
        CatalogueText sectionName;
        CatalogueText question;
        CatalogueText answer;
        CatalogueText answerImage;
        CatalogueText hint;
        engine::Vec2 answerCentre;  // (answer_x, 800 - answer_y): bottom-up y
        engine::Size answerSize;    // (answer_w, answer_h)
    };

    struct StageData {
        int32_t stageId = 0;
        CatalogueText stageName;
        CatalogueText illust;
        int32_t groupIndex = 0;
        std::vector<SectionData> sections;

        // Copy of the section whose id matches (the last one when ids repeat), else a default
        // record (id 0, empty texts, zero centre and size).
        SectionData getSectionData(int32_t sectionId) const;
    };

    // The stages of one document with the indexes the queries use, built whole (off the
    // engine thread at launch) and then installed in one move.
    class Catalogue {
    public:
        // Appends the stages of a document read by the catalogue reader.
        void append(CatalogueContents contents);
        bool empty() const { return stages.empty() && !hasTutorial; }

    private:
        friend class StageManager;
        void appendStage(StageData stage);
        // Brings the indexes up to date with the stage at `position`, the last one indexed.
        void index(size_t position);
        // The position of the last stage with this id, or -1.
        int64_t positionOf(int32_t stageId) const;

        // The documents the records were read from: their texts borrow them.
        std::vector<std::shared_ptr<const CatalogueDocument>> documents;
        std::vector<StageData> stages;
        bool hasTutorial = false;
        StageData tutorial;
        int32_t groupCount = 0;
        // Indexes over `stages`. They give exactly what a scan of the list gives (the last stage
        // wins when ids repeat); they keep every query within a frame at 50,000 stages.
        // id -> position of its last stage: ids 1 .. a few times the stage count in a vector (a
        // document numbers its stages 1, 2, 3, ...), any other in a map.
        std::vector<int64_t> positionByDenseId;
        std::unordered_map<int32_t, size_t> positionBySparseId;
        // The section ids of the stage at position p: sectionIds[sectionIdsBegin[p] ..
        // sectionIdsBegin[p + 1]), side by side, for counting a stored status without reading
        // the records.
        std::vector<int32_t> sectionIds;
        std::vector<uint32_t> sectionIdsBegin{0};
        std::map<int32_t, std::vector<size_t>> stagesByGroup;  // groupIndex -> positions in order
        std::vector<int32_t> groupReached;  // [i]: the highest groupIndex among stages 0 .. i
        int32_t sectionCount = 0;
        // The last stage that has sections (the wrap-around of play), or -1.
        int64_t lastPlayableStage = -1;
        // Every position of each id that more than one stage has (a scan meets them all).
        std::unordered_map<int32_t, std::vector<size_t>> repeatedIds;
    };

    // --- catalogue ---------------------------------------------------------------------
    // Reads "data.json" from the writable directory and appends its stages; while there is no
    // such file, the built-in catalogue's (builtin_catalogue.h). Parses on the calling thread.
    void initStageData();
    // Appends a catalogue built elsewhere (the launch reads it off the engine thread) and counts
    // the stored statuses of its sections once; from then on the counts are kept as statuses
    // are written.
    void install(Catalogue catalogue);
    // Empties the catalogue (an author's reload, tests and tools that load several documents in
    // one process).
    void clearCatalogue();
    // Frees a catalogue no one will install; a large one off the engine thread, where freeing
    // 50,000 stages would take a whole frame.
    static void discard(Catalogue catalogue);
    // True for a catalogue large enough that installing or freeing it takes milliseconds.
    bool isLarge() const;
    // Number of group runs loaded; the stage list shows groups 0 .. groupCount - 1.
    int32_t getGroupCount() const { return catalogue_.groupCount; }
    // The numbered stages in file order (the tutorial stage, id 0, is kept apart).
    const std::vector<StageData>& getStages() const { return catalogue_.stages; }
    // Changes each time the catalogue is emptied or replaced: work begun for one catalogue
    // checks it before it touches another.
    uint64_t getCatalogueGeneration() const { return generation_; }

    // --- queries -----------------------------------------------------------------------
    // NOTE: the queries find stages by id arithmetic; documents number their stages 1, 2, 3,
    // ... in file order and the sections of each stage 1, 2, 3, ... in play order.
    // Copy of the stage with this id (the last one when ids repeat; id 0 is the tutorial);
    // an empty record carrying the asked id when no stage has it.
    StageData getStageData(int32_t stageId) const;
    // True when the catalogue has this section of this stage (the tutorial's too, for id 0).
    bool hasSection(int32_t stageId, int32_t sectionId) const;
    // Copies of the stages of a group (0-based groupIndex), in file order.
    std::vector<StageData> getStageDataByGroup(int32_t groupIndex) const;
    // Copy of the k-th stage (0-based) of a group in file order, for a list that makes its rows
    // as they come into view; an empty record when the group has no such stage.
    StageData getGroupStage(int32_t groupIndex, int32_t k) const;
    // Cleared when every section is (also for a stage without sections or an unknown id),
    // else Open when any section is not Locked, else Locked.
    StageStatus getStageStatus(int32_t stageId) const;
    // Number of stages in a group: the size of getStageDataByGroup, without copying them.
    // NOTE: summing this over the earlier groups is what a stage list wants for the stages
    // before a group; summing the sizes of getStageDataByGroup copies the whole catalogue.
    int32_t getGroupStageCount(int32_t groupIndex) const;
    // Number of stages before the first stage whose groupIndex reaches groupIndex.
    int32_t getStageCountBeforeGroup(int32_t groupIndex) const;
    // Number of sections in a group (its stages taken by id after the earlier groups').
    int32_t getGroupSectionCount(int32_t groupIndex) const;
    // Number of Cleared sections in a group (same stages as getGroupSectionCount), from the
    // kept counts: no store read.
    int32_t getGroupClearedSectionCount(int32_t groupIndex) const;
    // Number of sections in the catalogue.
    int32_t getAllStageCount() const;
    // Number of sections in the catalogue whose stored status is `status`; kept for Locked,
    // Open and Cleared, so the stage list's header costs no store read.
    int32_t getStageCount(StageStatus status) const;
    // True for the last section of the catalogue: the last section of the last stage that has
    // sections. False on an empty catalogue.
    bool isLastSection(int32_t stageId, int32_t sectionId) const;
    // Where a section sits: its stage and its number in that stage.
    struct SectionPosition {
        int32_t stageId = 0;
        int32_t sectionId = 0;
        bool operator==(const SectionPosition& other) const {
            return stageId == other.stageId && sectionId == other.sectionId;
        }
    };
    // The section after this one (wrapping to stage 1, section 1).
    SectionPosition getNextSection(int32_t stageId, int32_t sectionId) const;
    // Marks the first `count` sections of the catalogue Cleared, in catalogue order.
    void debugClearSections(int32_t count);

    // --- progress (settings store) -----------------------------------------------------
    // Stored status of a section ("StageStatus<stage>-<section>"), Locked (0) when unwritten.
    int32_t getSectionStatus(int32_t stageId, int32_t sectionId) const;
    // Stores the status of a section.
    void setSectionStatus(int32_t stageId, int32_t sectionId, StageStatus status);
    // A status to store for one section of one stage.
    struct StatusChange {
        int32_t stageId;
        int32_t sectionId;
        StageStatus status;
    };
    // Stores these statuses in one durable write (all or none), a later change of the same
    // section winning. Every status write goes through here or setSectionStatus, which keep
    // the counts.
    void setSectionStatuses(const std::vector<StatusChange>& changes);
    // Stage of the section last shown in the play scene ("last_stage", default 0).
    int32_t getLastPlayedStage() const;
    // Stores "last_stage".
    void setLastPlayedStage(int32_t stageId);
    // Id of the section last shown in the play scene ("last_section", default 0).
    int32_t getLastPlayedSection() const;
    // Stores "last_section".
    void setLastPlayedSection(int32_t sectionId);

private:
    friend class Singleton<StageManager>;
    StageManager() = default;
    // The stage a scan for this id would copy (the last match; the tutorial for 0), or null.
    const StageData* findStage(int32_t stageId) const;
    // Sum of countStage(position) over the stages of a group, found by id.
    template <class CountStage>
    int32_t sumOverGroupStages(int32_t groupIndex, CountStage countStage) const;
    // Counts the stored statuses of every section, once.
    void countStatuses();
    // Counts a stored status (`sign` 1) or takes it back (-1) for every section of the list
    // under this stage and section id.
    void count(int32_t stageId, int32_t sectionId, int32_t status, int32_t sign);
    // What counting one section of the stage at `position` with this status adds or takes away.
    void countAt(size_t position, int32_t status, int32_t sign);

    Catalogue catalogue_;
    uint64_t generation_ = 0;
    // Sections by stored status over the whole list (Locked is what the others leave), and the
    // Cleared sections of each stage by its position. NOTE: they hold while statuses are
    // written only through this class, as they are: no one else writes a status key.
    int32_t clearedCount_ = 0;
    int32_t openCount_ = 0;
    int32_t otherStatusCount_ = 0;  // stored values that are no status
    std::vector<int32_t> clearedInStage_;
};
