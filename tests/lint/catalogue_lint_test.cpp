// enazo-lint on small broken documents: each mistake a puzzle writer makes gives one finding,
// at the line and column of the member it is about, with the exact words the writer reads.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/platform/image.h"
#include "engine/testing/harness.h"
#include "tests/support/scripted_host.h"
#include "tools/lint/catalogue_lint.h"
#include "tools/lint/contact_sheet.h"
#include "tools/lint/lint_program.h"

namespace {

// One stage on line 1 (its "section" list opens there), then one section per line, then the
// closing line. The illustration and the answer picture exist in the sample resources.
std::string catalogue(const std::vector<std::string>& sections,
                      const std::string& stage = R"("stageId": 1, "illust": "s01_living.png", "group": 1)") {
    std::string text = "{\"data\": [{" + stage + ", \"section\": [\n";
    for (size_t i = 0; i < sections.size(); ++i) text += sections[i] + (i + 1 < sections.size() ? ",\n" : "\n");
    return text + "]}]}\n";
}

// A section that lints clean, with some of its members replaced or added.
std::string section(int id, const std::string& area = R"("answer_x": 300, "answer_y": 400, "answer_w": 100, "answer_h": 100)",
                    const std::string& hint = "h") {
    // With a one-digit id and a one-letter hint, "hint" starts at column 106 and the area at
    // column 119. The expected positions count on this, so a change to the order, names or values
    // of the members in front of them shifts those columns.
    return "{\"sectionId\": " + std::to_string(id) +
           R"(, "sectionName": "n", "question": "q", "answer": "a", "answer_image": "s01_living_1.png", "hint": ")" +
           hint + "\", " + area + "}";
}

struct Case {
    // Also becomes the name of the test, so two names must still differ once their punctuation is
    // replaced by underscores.
    const char* name;
    std::string document;
    std::vector<std::string> expected;  // "line:col: severity: message"
};

// GoogleTest finds this through the argument's namespace and uses it to print the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Findings are expected in document order, by line and then by column, whatever their severity: a
// note at 4:1 stands before an error at 4:2. The list must be complete as well, because the test
// compares whole vectors. Where one mistake leads to another, both are listed: answer_x 300.5 is
// read as 0, which moves the area to x -50 to 50 and so outside the illustration.
std::vector<Case> cases() {
    // answer_x and answer_y are the centre of the area: 580 with a width of 60 spans 550 to 610,
    // past the edge at 600. Section 4 spans 320 to 360 by 420 to 460 and so cuts into section 3,
    // at 250 to 350 by 350 to 450. Ids are judged by place in the list: in 1, 1, 3, 5 the repeated
    // 1 takes the second place, so 3 is in order and 5 stands where 4 belongs.
    return {
        {"clean", catalogue({section(1), section(2, R"("answer_x": 100, "answer_y": 100, "answer_w": 50, "answer_h": 50)")}), {}},
        {"syntax error", "{\n  \"data\": [\n    {\"stageId\": 1,}\n  ]\n}\n",
         {"3:18: error: remove the comma after 1: nothing follows it in this object"}},
        {"top level not an object", "[1, 2]", {"1:1: error: the document must be an object ({ ... }), not an array"}},
        {"byte order mark", "\xEF\xBB\xBF{}",
         {"1:1: error: the file starts with a byte order mark, which the game cannot read; save it as UTF-8 without one"}},
        {"no catalogue", "{\"status_android\": {}}", {"1:1: error: the document has no \"data\"; the game shows no stages"}},
        {"settings of the wrong type",
         "{\"data\": [],\n \"status_android\": {\"isReview\": true,\n  \"trap_on\": 2,\n  \"trap_count\": \"4\",\n  \"share_lnk\": \"x\"}}",
         {"2:21: error: \"isReview\" must be the integer 1 or 0, not true; the game reads it as off",
          "3:3: warning: \"trap_on\" is 2; only 1 turns it on, so the game reads it as off",
          "4:3: error: \"trap_count\" must be an integer, not a string; the game reads it as 0",
          "5:3: warning: unknown member \"share_lnk\" (did you mean \"share_link\"?); the game ignores it"}},
        {"review mode without a review catalogue", "{\"data\": [], \"status_android\": {\"isReview\": 1}}",
         {"1:33: error: \"isReview\" is 1 but the document has no \"data_review\"; the game shows no stages"}},
        {"stage members of the wrong type",
         catalogue({section(1)}, R"("stageId": "1", "illust": "s01_living.png", "group": 1, "stagename": "x")"),
         {"1:12: error: \"stageId\" must be an integer, not a string; the game reads it as the id of the stage before it",
          "1:68: warning: unknown member \"stagename\" (did you mean \"stageName\"?); the game ignores it"}},
        {"section members of the wrong type and twice",
         catalogue({section(1, R"("answer_x": 300.5, "answer_y": 400, "answer_w": 100, "answer_h": 100, "answer_y": 1)")}),
         {"2:119: error: \"answer_x\" must be an integer, not a number with a fraction; the game reads it as 0",
          "2:119: error: answer area of section 1 (x -50 to 50, y 350 to 450) reaches outside the illustration (600 x 800)",
          "2:189: warning: \"answer_y\" appears twice in this object; the game reads the first"}},
        {"skipped section and a stage left without sections",
         catalogue({R"({"sectionId": 1, "answer": ""})"}),
         {"1:11: note: stage 1 has no sections the game loads", "2:18: note: section is skipped: its \"answer\" is empty"}},
        {"section ids used twice and out of order", catalogue({section(1), section(1), section(3, R"("answer_x": 100, "answer_y": 100, "answer_w": 50, "answer_h": 50)"),
                    section(5, R"("answer_x": 500, "answer_y": 100, "answer_w": 50, "answer_h": 50)")}),
         {"3:2: error: section id 1 is already used in stage 1 (line 2); the game keeps only this later section",
          "5:2: error: section id 5 where 4 was expected; sections are numbered 1, 2, 3, ... in play order"}},
        {"stage ids out of order and a group that comes back",
         "{\"data\": [\n"
         "{\"stageId\": 1, \"illust\": \"s01_living.png\", \"group\": 1},\n"
         "{\"stageId\": 3, \"illust\": \"s01_living.png\", \"group\": 2},\n"
         "{\"stageId\": 3, \"illust\": \"s01_living.png\", \"group\": 1}]}",
         {"2:1: note: stage 1 has no sections the game loads", "3:1: note: stage 3 has no sections the game loads",
          "3:2: error: stage id 3 where 2 was expected; stages are numbered 1, 2, 3, ... in file order",
          "4:1: note: stage 3 has no sections the game loads",
          "4:2: error: stage id 3 is already used (line 3); the game finds only this later stage",
          "4:44: warning: group 1 comes back after group 2; the game opens a new chapter for it"}},
        {"a first stage without a group", catalogue({section(1)}, R"("stageId": 1, "illust": "s01_living.png")"),
         {"1:11: warning: stage 1 belongs to no chapter (no \"group\" yet); the stage list does not show it"}},
        {"answer areas outside, of zero size and overlapping",
         catalogue({section(1, R"("answer_x": 580, "answer_y": 100, "answer_w": 60, "answer_h": 40)"),
                    section(2, R"("answer_x": 300, "answer_y": 400, "answer_w": 0, "answer_h": 40)"),
                    section(3, R"("answer_x": 300, "answer_y": 400, "answer_w": 100, "answer_h": 100)"),
                    section(4, R"("answer_x": 340, "answer_y": 440, "answer_w": 40, "answer_h": 40)")}),
         {"2:119: error: answer area of section 1 (x 550 to 610, y 80 to 120) reaches outside the illustration (600 x 800)",
          "3:153: error: answer area of section 2 has zero size (answer_w 0, answer_h 40); no tap can hit it",
          "5:119: warning: answer area of section 4 overlaps that of section 3; one tap there answers both"}},
        {"pictures missing from resources",
         catalogue({R"({"sectionId": 1, "sectionName": "n", "question": "q", "answer": "a", "answer_image": "nope.png", "hint": "h", "answer_x": 300, "answer_y": 400, "answer_w": 100, "answer_h": 100})"},
                   R"("stageId": 1, "illust": "gone.png", "group": 1)"),
         {"1:26: error: illustration of stage 1 \"gone.png\" is missing: resources have no image/illust/gone.png",
          "2:70: error: answer picture of section 1 \"nope.png\" is missing: resources have no image/answer/nope.png"}},
        {"a hint that names http but is no address",
         catalogue({section(1, R"("answer_x": 300, "answer_y": 400, "answer_w": 100, "answer_h": 100)", "see http://"),
                    section(2, R"("answer_x": 100, "answer_y": 100, "answer_w": 50, "answer_h": 50)",
                            "https://127.0.0.1:8443/hint/s01_living_4.png")}),
         {"2:106: error: hint of section 1 holds \"http\", so the game downloads it as a picture, but it is not an http(s) "
          "address: reword the hint without \"http\", or give only the address"}},
        {"trap timing not from the highest threshold down",
         "{\"data\": [], \"trap_android\": [\n{\"avarage\": 3, \"appear\": 1},\n{\"avarage\": 6, \"appear\": 2},\n"
         "{\"avarage\": 1, \"appear\": 0.5}, 7]}",
         {"3:2: error: timing step 2 (\"avarage\" 6) is never used: an earlier step's \"avarage\" (3) is not above it; "
          "list the steps from the highest \"avarage\" down",
          "4:32: error: a timing step must be an object, not an integer; the game skips it"}},
    };
}

// These cases call lintDocument() directly, so the fixture brings up the engine and a host for it;
// the runLintProgram() tests below create neither.
class CatalogueLint : public ::testing::TestWithParam<Case> {
protected:
    engine::Harness harness;
    ScriptedHost host;
};

TEST_P(CatalogueLint, ReportsEachMistakeWhereItIs) {
    std::vector<std::string> got;
    for (const lint::Finding& finding : lint::lintDocument(GetParam().document).findings) {
        // A finding is written as file, colon, position. With an empty file name only the colon is
        // left in front, and substr(1) drops it.
        got.push_back(lint::formatFinding("", finding).substr(1));
    }
    // Comparing the whole list also fails on a finding too many, which is what the clean case with
    // its empty list is for.
    EXPECT_EQ(got, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Documents, CatalogueLint, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name, so "syntax error" becomes syntax_error.
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char may hold.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

// The program: findings prefixed by the file, a summary, and an exit status that a script
// (and make test) can rely on.
TEST(LintProgram, ExitStatusFollowsErrors) {
    const std::string dir = ::testing::TempDir();
    // The names are joined on directly, which relies on TempDir() ending in a separator.
    const std::string good = dir + "lint_good.json", bad = dir + "lint_bad.json";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program reads it.
    std::ofstream(good) << catalogue({section(1)});
    std::ofstream(bad) << catalogue({section(1), section(1)});

    std::ostringstream out, err;
    EXPECT_EQ(lint::runLintProgram({good}, out, err), 0);
    // The whole output is compared, so a clean file must print its summary and nothing else.
    // Without --lang the pictures are those of jp.
    EXPECT_EQ(out.str(), good + ": 1 stages, 1 sections (jp pictures); 0 errors, 0 warnings, 0 notes\n");

    // Empties the output for the next run. The error stream gathers text from all the runs and is
    // not compared.
    out.str("");
    // One file with an error is enough for status 1, even when another file in the same run is
    // clean.
    EXPECT_EQ(lint::runLintProgram({good, bad}, out, err), 1);
    EXPECT_NE(out.str().find(bad + ":3:2: error: section id 1 is already used"), std::string::npos) << out.str();

    // Status 2 is kept apart from 1: it means that nothing could be checked, because a file could
    // not be read or, as below, none was named.
    EXPECT_EQ(lint::runLintProgram({dir + "absent.json"}, out, err), 2);
    EXPECT_EQ(lint::runLintProgram({}, out, err), 2);
}

// Pictures are checked in the folder of the document's language.
TEST(LintProgram, ChecksThePicturesOfTheLanguageAsked) {
    const std::string path = ::testing::TempDir() + "lint_lang.json";
    std::ofstream(path) << catalogue({section(1)});
    std::ostringstream out, err;
    // The document is clean for the default language, so the status of 1 comes from the language
    // alone: its pictures are looked up in image_xx instead of image.
    EXPECT_EQ(lint::runLintProgram({"--lang", "xx", path}, out, err), 1);
    EXPECT_NE(out.str().find("resources have no image_xx/illust/s01_living.png"), std::string::npos) << out.str();
}

}  // namespace

namespace {

// The contact sheet: one file per stage, the answer area outlined where the play scene would
// judge a tap, and the picture itself around it.
TEST(ContactSheet, OutlinesEachAnswerAreaWhereTheGameJudgesTaps) {
    const std::string dir = ::testing::TempDir();
    const std::string document = dir + "sheet_doc.json";
    // One clean section with the default area: centre 300, 400 and size 100 x 100.
    std::ofstream(document) << catalogue({section(1)});
    std::ostringstream out, err;
    ASSERT_EQ(lint::runLintProgram({"--sheet", dir + "sheet.png", document}, out, err), 0) << out.str();
    // The stage number goes in front of the extension with two digits, so sheet.png becomes
    // sheet_01.png for stage 1.
    EXPECT_NE(out.str().find("wrote " + dir + "sheet_01.png"), std::string::npos) << out.str();

    const auto sheet = engine::loadImageFile(dir + "sheet_01.png");
    // The pixel lookups below go through this value, so the test stops here if the sheet was not
    // written.
    ASSERT_TRUE(sheet);
    auto pixel = [&](int x, int y) {
        // Rows lie one after another with four bytes to a pixel, so a pixel starts at (y * width +
        // x) * 4. The cast makes the product a size_t before it can overflow an int. Alpha is left
        // out of the comparison.
        const uint8_t* p = &sheet->rgba[(size_t(y) * sheet->width + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // The area spans x 250..350 and y 350..450 (from the top) of the picture, which the sheet
    // shows 20 units from the left and 76 from the top: its left outline runs at x 267..269.
    const std::vector<int> firstColour = {230, 57, 70};
    // Height 76 + 400 is the middle of the area, away from the top and bottom outlines, and 268 is
    // the middle of the three outline columns. The area itself starts at 20 + 250 = 270, so the
    // outline lies just outside it.
    EXPECT_EQ(pixel(268, 76 + 400), firstColour);
    // The right edge is at 20 + 350 = 370, and the outline is found one column further out, at
    // 371.
    EXPECT_EQ(pixel(20 + 350 + 1, 76 + 400), firstColour);
    // Picture column 200 is 50 to the left of the area, so the colour there must be the picture's
    // own.
    EXPECT_NE(pixel(20 + 200, 76 + 400), firstColour);
    // A name without an extension gets .png added, and the number is padded to two digits even for
    // 0.
    EXPECT_EQ(lint::sheetPath("out/sheet", 0), "out/sheet_00.png");
}

}  // namespace
