// stage_manager.h — the puzzle catalogue (stages and their sections, loaded once per launch
// from "data.json" in the writable directory), the queries over it, and the progress of each
// section in the settings store. Depends on the engine's file utilities and store, and on
// AppInfo (review mode).
//
// Catalogue records are values: every query hands out copies. Progress is never cached:
// each getter reads the store and each setter writes it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "util/singleton.h"

class StageManager {
public:
    enum StageStatus : int32_t { Locked = 0, Open = 1, Cleared = 2 };

    struct SectionData {
        int32_t sectionId = 0;
        std::string sectionName;
        std::string question;
        std::string answer;
        std::string answerImage;
        std::string hint;
        engine::Vec2 answerCentre;  // (answer_x, 800 - answer_y): bottom-up y
        engine::Size answerSize;    // (answer_w, answer_h)
    };

    struct StageData {
        int32_t stageId = 0;
        std::string stageName;
        std::string illust;
        int32_t groupIndex = 0;
        std::vector<SectionData> sections;

        // Copy of the section whose id matches (the last one when ids repeat), else a default
        // record.
        SectionData getSectionData(int32_t sectionId) const;
    };

    // --- catalogue ---------------------------------------------------------------------
    // Loads the catalogue (initStageData). Called once per launch by the configuration
    // continuation.
    void initialize();
    // Reads "data.json" from the writable directory and appends its stages.
    void initStageData();
    // Empties the catalogue (tests and tools that load several documents in one process).
    void clearCatalogue();
    // Number of group runs loaded; the stage list shows groups 0 .. groupCount - 1.
    int32_t getGroupCount() const { return groupCount; }
    // The numbered stages in file order (the tutorial stage, id 0, is kept apart).
    const std::vector<StageData>& getStages() const { return stages; }

    // --- queries -----------------------------------------------------------------------
    StageData getStageData(int32_t stageId) const;
    std::vector<StageData> getStageDataByGroup(int32_t groupIndex) const;
    StageStatus getStageStatus(int32_t stageId) const;
    int32_t getBeforGroupStageCount(int32_t groupIndex) const;
    int32_t getAllGloupCount(int32_t groupIndex) const;
    int32_t getAllGloupClearCount(int32_t groupIndex) const;
    int32_t getAllStageCount() const;
    int32_t getStageCount(StageStatus status) const;
    bool isLastSection(int32_t stageId, int32_t sectionId) const;
    // {"stage": id, "section": id} of the section after this one (wrapping to 1, 1).
    std::map<std::string, int32_t> getNextStage(int32_t stageId, int32_t sectionId) const;
    void debug_clearStage(int32_t count);

    // --- progress (settings store) -----------------------------------------------------
    int32_t getSectionStatus(int32_t stageId, int32_t sectionId) const;
    void setSectionStatus(int32_t stageId, int32_t sectionId, StageStatus status);
    int32_t getLastPlayedStage() const;
    void setLastPlayedStage(int32_t stageId);
    int32_t getLastPlayedSection() const;
    void setLastPlayedSection(int32_t sectionId);

private:
    friend class Singleton<StageManager>;
    StageManager() = default;
    // Implementation state of the catalogue (queries' indexes live beside it).
    std::vector<StageData> stages;
    bool hasTutorial = false;
    StageData tutorial;
    int32_t groupCount = 0;
};
