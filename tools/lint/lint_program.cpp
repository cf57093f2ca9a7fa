/*
 * Runs the whole check: reads the options, starts the engine harness, turns folders into files,
 * then checks each document and prints its findings and a summary. Descriptions and configuration
 * documents take separate paths, and only the latter need a language and can have contact sheets.
 * The current language in Localize is shared state: languageOf() changes it while searching, so
 * the run sets the chosen one before it checks a document. The exit status keeps the worst result
 * seen.
 */
#include "tools/lint/lint_program.h"

#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/testing/harness.h"
#include "tools/lint/catalogue_lint.h"
#include "tools/lint/contact_sheet.h"
#include "tools/lint/description_lint.h"
#include "util/localize.h"

namespace lint {

namespace {

const char* const kUsage =
    "usage: enazo-lint [--lang CODE] [--resources DIR] [--sheet OUT.png] FILE|FOLDER...\n"
    "  Checks configuration documents (settings and catalogue) as the game reads them, and\n"
    "  the generator's descriptions (tools/assets/data/), and prints one line per finding:\n"
    "  FILE:LINE:COLUMN: error|warning|note: message. A folder stands for its .json files.\n"
    "  --lang CODE      language whose pictures are checked (jp: resources/image, en:\n"
    "                   resources/image_en, ...); by default the language whose string table\n"
    "                   names the document (its \"app_category\"/\"app_name\"), else jp\n"
    "  --resources DIR  the resources folder (default: the repository's resources/)\n"
    "  --sheet OUT.png  also draw one contact sheet per stage (OUT_00.png for the tutorial,\n"
    "                   OUT_01.png, ...): the illustration with every answer area, its\n"
    "                   section id and name, as the game places them\n"
    "Exit status: 0 without errors, 1 when a document has errors, 2 on bad usage.\n";

struct Options {
    // Empty means that languageOf() chooses for each document separately.
    std::string language;
    // ENAZO_SOURCE_DIR is a macro that the build has to define as a string literal.
    std::string resources = std::string(ENAZO_SOURCE_DIR) + "/resources";
    // Empty means that no sheets are drawn.
    std::string sheet;
    std::vector<std::string> documents;
};

// 0 to go on, else the exit code.
int parseArguments(const std::vector<std::string>& args, Options& options, std::ostream& out,
                   std::ostream& err) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            // Help ends the run successfully, but 0 already means "go on"; runLintProgram turns
            // this negative code into exit status 0.
            return -1;
        }
        if (arg == "--lang" || arg == "--resources" || arg == "--sheet") {
            // The next argument is taken as the value whatever it looks like, even with a leading
            // '-', and the loop does not see it again. When an option is repeated, the last value
            // wins.
            if (i + 1 >= args.size()) {
                err << "enazo-lint: " << arg << " needs a value\n";
                return 2;
            }
            (arg == "--lang" ? options.language : arg == "--sheet" ? options.sheet : options.resources) = args[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            err << "enazo-lint: unknown option " << arg << "\n" << kUsage;
            return 2;
        } else {
            // A lone "-" is too short to be an option and lands here as a path.
            options.documents.push_back(arg);
        }
    }
    // Options alone are not enough: "--lang jp" without a document prints the usage and returns 2.
    if (options.documents.empty()) {
        err << kUsage;
        return 2;
    }
    return 0;
}

// The language whose string table names this document ("<app_category>/<app_name>.json").
std::string languageOf(const std::string& document, const std::string& resources) {
    // The first match wins, and tableLanguages puts jp first. Each try switches Localize to that
    // language and nothing switches it back, so the caller must set the language afterwards.
    for (const std::string& code : tableLanguages(resources)) {
        Localize::setLanguage(code);
        const std::string name = "/" + Localize::getString("app_category") + "/" + Localize::getString("app_name") + ".json";
        // The slash in front makes the match begin at a whole folder name: for "/cat/game.json",
        // the document "cat/game.json" fits and "mycat/game.json" does not. It also lets a
        // relative path without leading folders match.
        const std::string path = "/" + document;
        // Without the size test the subtraction would wrap around for a short path, and compare
        // would throw.
        if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0) {
            return code;
        }
    }
    return "jp";
}

// The files a command-line argument stands for: itself, or a folder's .json files (in its
// subfolders too), sorted.
std::vector<std::string> expandArgument(const std::string& argument) {
    std::error_code error;
    // With an error code this does not throw. A path that does not exist is no directory, so it is
    // returned as it stands and left to the caller's read.
    if (!std::filesystem::is_directory(argument, error)) return {argument};
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(argument, error)) {
        // The extension is compared with case, so "A.JSON" is passed over in a folder, while a
        // file named on the command line is taken whatever its extension.
        if (entry.is_regular_file(error) && entry.path().extension() == ".json") files.push_back(entry.path().string());
    }
    // Directory order is unspecified; sorting keeps the output the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

void printSummary(std::ostream& out, const std::string& file, const Report& report, const std::string& what) {
    // Gives, for example, "a.json: 3 stages, 12 sections (jp pictures); 0 errors, 2 warnings, 0
    // notes".
    out << file << ": " << what << "; " << report.count(Finding::Severity::Error) << " errors, "
        << report.count(Finding::Severity::Warning) << " warnings, " << report.count(Finding::Severity::Note)
        << " notes\n";
}

}  // namespace

std::vector<std::string> tableLanguages(const std::string& resources) {
    std::vector<std::string> codes;
    const std::string prefix = "Localizable_", suffix = ".strings";
    // A folder that cannot be opened gives an empty list, and languageOf() then falls back to
    // "jp".
    if (DIR* dir = opendir((resources + "/localizable").c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "Localizable.strings") {
                codes.push_back("jp");
            } else if (name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
                       name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                // What stands between prefix and suffix: "Localizable_en.strings" has 22
                // characters, less 12 and 8 leaves "en". The strict size test above keeps out
                // "Localizable_.strings", whose code would be empty.
                codes.push_back(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
            }
        }
        closedir(dir);
    }
    // The base language first: while two tables name the same document, it is the base's.
    std::sort(codes.begin(), codes.end(), [](const std::string& a, const std::string& b) {
        // If exactly one of the two is "jp" it goes first, otherwise they sort by code: de, en, jp
        // becomes jp, de, en.
        return (a == "jp") != (b == "jp") ? a == "jp" : a < b;
    });
    return codes;
}

int runLintProgram(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Options options;
    if (int code = parseArguments(args, options, out, err)) return code < 0 ? 0 : code;

    engine::Harness::Options bootOptions;
    bootOptions.resourceRoot = options.resources;
    // Lives until the function returns, since drawing the sheets needs it for each document.
    engine::Harness harness(bootOptions);
    // Where the game finds its string tables (and so its font).
    engine::Director::getInstance().getFileUtils().addSearchPath("localizable");

    std::vector<std::string> documents;
    for (const std::string& argument : options.documents) {
        // Duplicates stay: a file named both directly and through its folder is checked twice.
        for (const std::string& file : expandArgument(argument)) documents.push_back(file);
    }
    int status = 0;
    for (const std::string& document : documents) {
        std::string text;
        if (!engine::readFileBytes(document, text)) {
            err << "enazo-lint: cannot read " << document << "\n";
            // An unreadable file does not stop the run; the remaining documents are still checked.
            status = 2;
            continue;
        }
        Report report;
        std::string what;
        const bool description = isDescriptionPath(document);
        if (description) {
            report = lintDescription(text, document);
            const std::filesystem::path path(document);
            // The folder is tested first, so a review.json inside "stages" counts as a stage
            // description.
            what = path.parent_path().filename() == "stages"
                       ? "stage description, " + std::to_string(report.sectionCount) + " sections"
                   : path.filename() == "review.json" ? "review catalogue, " + std::to_string(report.stageCount) + " stages"
                                                      : "generator data, read as JSON";
        } else {
            const std::string language =
                options.language.empty() ? languageOf(document, options.resources) : options.language;
            // Needed even when languageOf() found the language, because a search without a match
            // leaves the last table's language set.
            Localize::setLanguage(language);
            report = lintDocument(text);
            what = std::to_string(report.stageCount) + " stages, " + std::to_string(report.sectionCount) +
                   " sections (" + language + " pictures)";
        }
        for (const Finding& finding : report.findings) out << formatFinding(document, finding) << "\n";
        printSummary(out, document, report, what);
        // Only a status of 0 becomes 1, so an earlier 2 is not lowered by a document with errors.
        if (report.count(Finding::Severity::Error) > 0 && status == 0) status = 1;
        // Sheets are attempted even for a document with errors; a failure to draw them gives
        // status 2.
        if (!description && !options.sheet.empty() &&
            !drawContactSheets(loadCatalogue(text, false), options.sheet, harness, out)) {
            status = 2;
        }
    }
    Localize::clearCache();
    return status;
}

}  // namespace lint
