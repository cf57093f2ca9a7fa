// contact_sheet.h — one picture per stage for a puzzle writer: the stage's illustration as the
// play scene draws it, every section's answer area drawn on it with the section id and name,
// and a legend of the sections below. Drawn by the engine's own headless renderer.
// Depends on the game's IllustrationView and labels, the engine's scene graph and harness.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "engine/testing/harness.h"
#include "tools/lint/catalogue_lint.h"

namespace lint {

// The file the sheet of a stage goes to: "sheet.png" and stage 3 give "sheet_03.png".
std::string sheetPath(const std::string& pattern, int stageId);

// Draws the sheet of every stage of the catalogue (the tutorial first) and names each file
// written on out. Returns false when a file could not be written.
bool drawContactSheets(const LoadedCatalogue& catalogue, const std::string& pattern,
                       engine::Harness& harness, std::ostream& out);

}  // namespace lint
