// lint_program.h — the enazo-lint command line: checks configuration documents and, on request,
// draws a contact sheet of every stage. Depends on catalogue_lint.h, contact_sheet.h and the
// engine's headless harness.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lint {

// The languages that have a string table in resources/localizable, the base language first:
// "jp" for Localizable.strings, CODE for Localizable_CODE.strings.
std::vector<std::string> tableLanguages(const std::string& resources);

// Runs enazo-lint with its arguments (without the program name). Findings and summaries go to
// out, usage errors to err. Returns 0 when no document has errors, 1 when one has, 2 on a
// usage error or an unreadable file.
int runLintProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace lint
