// stage_manager.h — the puzzle catalogue (stages and their sections, loaded once per launch
// from "data.json" in the writable directory, or the built-in one before any is saved), the
// queries over it, and the progress of each section in the settings store. Depends on the engine's file utilities and store, on RemoteSettings
// (review mode) and on catalogue_reader.h (reading the JSON).
//
// Catalogue records are values: every query hands out copies (their texts share the document
// they were read from, so a copy costs no text copies; see catalogue_text.h). Progress is never cached:
// each getter reads the store and each setter writes it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue/catalogue_text.h"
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

    // --- catalogue ---------------------------------------------------------------------
    // Loads the catalogue (initStageData). Called once per launch by the configuration
    // continuation.
    void initialize();
    // Reads "data.json" from the writable directory and appends its stages; while there is no
    // such file, the built-in catalogue's (builtin_catalogue.h).
    void initStageData();
    // Empties the catalogue (tests and tools that load several documents in one process).
    void clearCatalogue();
    // Number of group runs loaded; the stage list shows groups 0 .. groupCount - 1.
    int32_t getGroupCount() const { return groupCount; }
    // The numbered stages in file order (the tutorial stage, id 0, is kept apart).
    const std::vector<StageData>& getStages() const { return stages; }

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
    // Number of Cleared sections in a group (same stages as getGroupSectionCount).
    int32_t getGroupClearedSectionCount(int32_t groupIndex) const;
    // Number of sections in the catalogue.
    int32_t getAllStageCount() const;
    // Number of sections in the catalogue whose stored status is `status`.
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
    // section winning.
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
    // Appends a loaded stage to the list and brings the indexes up to date.
    void appendStage(StageData stage);
    // The stage a scan for this id would copy (the last match; the tutorial for 0), or null.
    const StageData* findStage(int32_t stageId) const;
    // Sum of countSections over the stages of a group, found by id.
    template <class CountSections>
    int32_t sumOverGroupStages(int32_t groupIndex, CountSections countSections) const;
    // Number of sections of a stage whose stored status is Cleared.
    int32_t clearedSectionCount(const StageData& stage) const;

    // The documents the records were read from: their texts borrow them.
    std::vector<std::shared_ptr<const CatalogueDocument>> documents;
    std::vector<StageData> stages;
    bool hasTutorial = false;
    StageData tutorial;
    int32_t groupCount = 0;
    // Indexes over `stages`. They give exactly what a scan of the list gives (the last stage
    // wins when ids repeat); they exist so a stage list of a thousand stages builds in a frame.
    std::unordered_map<int32_t, size_t> stageById;         // id -> position of its last stage
    std::map<int32_t, std::vector<size_t>> stagesByGroup;  // groupIndex -> positions in order
    std::vector<int32_t> groupReached;  // [i]: the highest groupIndex among stages 0 .. i
    int32_t sectionCount = 0;
};
