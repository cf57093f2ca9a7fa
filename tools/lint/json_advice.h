// json_advice.h — reads a JSON text as the game's parser does and, when it cannot be read, says
// in a puzzle writer's words what to change and where: the comma to remove or to add (on the
// line where the writer must act, not where the parser noticed), a file saved as UTF-16 or
// Shift_JIS, a full-width digit or colon left by a Japanese input method, a bracket or a text
// left open. Depends on json_index.h.
#pragma once

#include <cstddef>
#include <string>

#include "tools/lint/json_index.h"

namespace lint {

struct TextProblem {
    size_t offset = 0;  // where the writer must act
    std::string message;
};

// Parses text into index. False when the game could not read the text; problem then says why
// and index still gives positions in the text.
bool parseForWriters(const std::string& text, JsonIndex& index, TextProblem& problem);

}  // namespace lint
