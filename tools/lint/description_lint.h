// description_lint.h — checks the files puzzle writers edit for the sample-content generator
// (tools/assets/data/): a stage description (stages/*.json: its picture, objects and the
// riddles of both editions), the review catalogue's choice of stages (review.json), and any
// other file there as JSON. Every finding names the line and column where the writer must act.
// Depends on json_advice.h, near_miss.h and catalogue_lint.h (for Finding and Report); reads
// the drawings folder beside the descriptions, and needs no engine.
#pragma once

#include <string>

#include "tools/lint/catalogue_lint.h"

namespace lint {

// True for a file the generator reads: one under a folder assets/data/ (as tools/assets/data/).
bool isDescriptionPath(const std::string& path);

// Lints one file of the generator's data folder. path says what kind of file it is (stages/...
// is a stage description) and where its drawings and sibling descriptions are. For a stage
// description, the report's counts are 1 stage and its Japanese sections.
Report lintDescription(const std::string& text, const std::string& path);

}  // namespace lint
