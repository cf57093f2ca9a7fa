// catalogue_lint.h — checks a configuration document (settings and catalogue) the way the game
// will read it: the document is loaded with the game's own loader (StageManager, RemoteSettings)
// and every finding points at the line and column of the member it is about.
// Depends on the game's catalogue, remote settings and localization, the engine's file utilities
// and sprites (the engine must be booted, e.g. by engine::Harness, on the resources to check),
// and json_index.h for positions.
#pragma once

#include <string>
#include <vector>

#include "catalogue/stage_manager.h"
#include "tools/lint/json_index.h"

namespace lint {

struct Finding {
    // Error: the game will not do what the author meant. Warning: probably a mistake.
    // Note: worth knowing, nothing wrong.
    enum class Severity { Error, Warning, Note };
    Severity severity = Severity::Error;
    size_t offset = 0;
    Position position;
    std::string message;
};

struct Report {
    std::vector<Finding> findings;  // in document order
    int stageCount = 0;             // stages the game loads from "data"
    int sectionCount = 0;           // and their sections
    int count(Finding::Severity severity) const;
};

// The catalogue of a document exactly as the game loads it ("data", or "data_review" in review
// mode). The game's catalogue is left empty afterwards.
struct LoadedCatalogue {
    std::vector<StageManager::StageData> stages;  // the numbered stages, in file order
    bool hasTutorial = false;
    StageManager::StageData tutorial;  // stage 0, when the document has one
};
LoadedCatalogue loadCatalogue(const std::string& text, bool review);

// Lints the document text. Pictures are looked up as the game looks them up, in the image
// folder of the language the host reports (NativeManager::getLanguageCode).
Report lintDocument(const std::string& text);

// "file:line:col: error: message".
std::string formatFinding(const std::string& file, const Finding& finding);

}  // namespace lint
