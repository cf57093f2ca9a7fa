// The mistakes puzzle writers make by hand, in a document and in a stage description: each is
// named on the line where the writer must act, in words that say what to type.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/testing/harness.h"
#include "tests/support/scripted_host.h"
#include "tools/lint/catalogue_lint.h"
#include "tools/lint/description_lint.h"
#include "tools/lint/lint_program.h"

namespace {

// One row of both tables below. `name` also becomes the googletest case name and, for
// descriptions, the folder name, so it must stay distinct within its table after punctuation turns
// into underscores. An empty `expected` means that no finding at all may be reported, and the word
// DRAWINGS in it is replaced with the case's own folder before comparing.
struct Mistake {
    const char* name;
    std::string text;
    std::string expected;  // the first finding: "line:col: severity: message"
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Mistake. With it, a failing case prints its short name instead of a dump of the struct's bytes.
void PrintTo(const Mistake& m, std::ostream* os) { *os << m.name; }

// Widens ASCII to little-endian UTF-16 by putting a zero byte after each character: "{" becomes 7B
// 00. This holds for ASCII input only. The result contains zero bytes, so it must travel as a
// std::string and not as a C string.
std::string utf16(const std::string& ascii, bool byteOrderMark) {
    std::string out = byteOrderMark ? "\xFF\xFE" : "";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// One stage of the sample whose section carries `member` (a hint, a picture...) on line 4.
std::string stageWith(const std::string& member, const std::string& illust = "s01_living.png") {
    return "{\"data\": [\n"
           " {\"stageId\": 1, \"group\": 1, \"illust\": \"" + illust + "\", \"section\": [\n"
           "  {\"sectionId\": 1, \"sectionName\": \"n\", \"question\": \"q\", \"answer\": \"a\",\n"
           "   " + member + ",\n"
           "   \"answer_x\": 300, \"answer_y\": 400, \"answer_w\": 100, \"answer_h\": 100}]}]}\n";
}
// The hint cases put this in front of the hint, and since only the first finding is compared, the
// picture name itself must pass the lint. Its 34 characters fill columns 4 to 37, and ", " takes
// two more, so the hint key lands on column 40.
const std::string kPicture = R"("answer_image": "s01_living_1.png")";
const std::string kHint = R"("hint": "h")";

std::vector<Mistake> documentMistakes() {
    return {
        {"trailing comma after the last member",
         "{\"data\": [\n {\"stageId\": 1,\n  \"stageName\": \"リビング\",\n }]}\n",
         "3:22: error: remove the comma after \"リビング\": nothing follows it in this object"},
        {"trailing comma after the last element", "{\"data\": [\n 1,\n 2,\n]}\n",
         "3:3: error: remove the comma after 2: nothing follows it in this list"},
        {"missing comma at the end of a line", "{\"data\": [\n {\"stageId\": 1\n  \"stageName\": \"x\"}]}\n",
         "2:15: error: a comma is missing after 1: put a comma at the end of this line"},
        {"missing comma inside a line", "{\"data\": [{\"stageId\": 1 \"group\": 1}]}",
         "1:24: error: a comma is missing after 1: put a comma between it and what follows"},
        {"saved as UTF-16", utf16("{\"data\": []}", true),
         "1:1: error: the file is saved as UTF-16, which the game cannot read: save the file as UTF-8"},
        {"saved as UTF-16 without a byte order mark", utf16("{\"data\": []}", false),
         "1:1: error: the file is saved as UTF-16, which the game cannot read: save the file as UTF-8"},
        {"saved as Shift_JIS", "{\"data\": [],\n \"x\": \"\x82\xa0\"}",
         "2:8: error: this is not UTF-8 (the file may be saved as Shift_JIS): save the file as UTF-8"},
        {"full-width digit", "{\"data\": [\n {\"stageId\": \xEF\xBC\x93}]}", "2:14: error: full-width digit ３: type 3"},
        {"full-width digit after a digit", "{\"data\": [\n {\"stageId\": 1\xEF\xBC\x90}]}",
         "2:15: error: full-width digit ０: type 0"},
        {"full-width colon", "{\"data\"\xEF\xBC\x9A []}", "1:8: error: full-width ：: type : (half-width)"},
        {"full-width space between members", "{\"data\": [],\xE3\x80\x80\"x\": 1}",
         "1:13: error: full-width space: type an ordinary space"},
        {"a text broken over two lines", "{\"data\": [],\n \"x\": \"one\ntwo\"}",
         "2:11: error: a text cannot go on over a line break: close it with \" on this line (write \\n inside a "
         "text for a line break)"},
        {"a bracket never closed", "{\"data\": [\n {\"stageId\": 1,\n  \"group\": 1\n",
         "2:2: error: this { is never closed: put a } where its object ends"},
        {"a list closed by the wrong bracket", "{\"data\": [\n {\"stageId\": 1}\n}\n",
         "3:1: error: this } closes the [ of line 1: close it with ], or add the missing { earlier"},
        {"single quotes", "{\"data\": [], \"x\": 'a'}",
         "1:19: error: write texts in double quotes (\"), not single quotes (')"},
        {"picture name one letter off", stageWith(R"("answer_image": "s01_livng_1.png")" ",\n   " + kHint),
         "4:4: error: answer picture of section 1 \"s01_livng_1.png\" is missing: resources have no "
         "image/answer/s01_livng_1.png (did you mean \"s01_living_1.png\"?)"},
        {"illustration name one letter off", stageWith(kPicture + ",\n   " + kHint, "s01_livin.png"),
         "2:29: error: illustration of stage 1 \"s01_livin.png\" is missing: resources have no "
         "image/illust/s01_livin.png (did you mean \"s01_living.png\"?)"},
        {"hint address with a mistyped scheme", stageWith(kPicture + R"(, "hint": "htps://127.0.0.1:8443/hint/a.png")"),
         "4:40: error: hint of section 1 looks like a picture's address but starts with \"htps://\", so the game "
         "shows it as a text hint: type \"https://\""},
        {"hint address with one slash", stageWith(kPicture + R"(, "hint": "http:/127.0.0.1/a.png")"),
         "4:40: error: hint of section 1 looks like a picture's address but starts with \"http:/\", so the game "
         "tries to download it as a picture and fails: type \"http://\""},
        {"hint address with a space", stageWith(kPicture + R"(, "hint": "https://127.0.0.1/a b.png")"),
         "4:40: error: hint of section 1 holds \"http\", so the game downloads it as a picture, but it is not an "
         "http(s) address: remove the spaces and line breaks from the address"},
    };
}

// googletest builds a new fixture for every case, so no state passes from one document to the
// next. Members are destroyed in reverse order, which ends the host before the harness it was
// built after; keep this declaration order.
class WriterMistakeInDocument : public ::testing::TestWithParam<Mistake> {
protected:
    engine::Harness harness;
    ScriptedHost host;
};

TEST_P(WriterMistakeInDocument, IsNamedWhereTheWriterMustAct) {
    const lint::Report report = lint::lintDocument(GetParam().text);
    // front() needs at least one finding. The ASSERT form leaves the test here if the lint found
    // nothing, where an EXPECT would go on to read from an empty list.
    ASSERT_FALSE(report.findings.empty());
    // With an empty file name the formatted text starts with the colon that would follow it, as in
    // ":3:22: error: ...", and substr(1) drops that colon. Later findings are not compared, so a
    // mistake may cause further ones without failing its case.
    EXPECT_EQ(lint::formatFinding("", report.findings.front()).substr(1), GetParam().expected);
}

// googletest accepts only letters, digits and underscores in a case name, and wants each name once
// per suite. "saved as UTF-16" becomes "saved_as_UTF_16"; two names that differ only in
// punctuation would collide.
std::string testName(const ::testing::TestParamInfo<Mistake>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold for non-ASCII bytes.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Mistakes, WriterMistakeInDocument, ::testing::ValuesIn(documentMistakes()), testName);

// A stage description as the generator's data folder holds it, with the drawing it names.
class WriterMistakeInDescription : public ::testing::TestWithParam<Mistake> {
protected:
    void SetUp() override {
        // A folder of each case's own: ctest runs the cases side by side.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name of a parameterised test holds a slash, as in
        // "IsNamedWhereTheWriterMustAct/no_hint". Left in, it would split the folder name into two
        // levels.
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        root = std::filesystem::path(::testing::TempDir()) / ("writer_mistakes_" + name) / "assets" / "data";
        std::filesystem::create_directories(root / "stages");
        // The folder must exist before the stream below opens its file, because ofstream creates
        // no folders and would fail without a word. The explicit length of 24 is needed there too:
        // the header holds zero bytes, and the string would otherwise end at the first one.
        std::filesystem::create_directories(root / "drawings");
        // A PNG header is all the lint reads of a drawing: 600 x 800.
        std::ofstream(root / "drawings" / "s10_attic.png", std::ios::binary)
            << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x02\x58\0\0\x03\x20", 24);
    }
    // The case's assets/data folder, set by SetUp. The test builds the stage path from it and
    // expects drawings to be looked up in the folder beside stages.
    std::filesystem::path root;
};

std::string drawnStage(const std::string& top, const std::string& section) {
    return "{\n"
           " \"stageId\": 10, \"group\": 3, \"stageName\": \"やねうら\", \"illust\": \"s10_attic.png\",\n"
           " " + top + ",\n"
           " \"sections\": [\n"
           "  {\"sectionId\": 1, \"sectionName\": \"n\", \"question\": \"q\", \"answer\": \"a\",\n"
           "   " + section + "}\n"
           " ],\n"
           " \"en\": {\"stageName\": \"Attic\", \"sections\": []}\n"
           "}\n";
}
const std::string kDrawing = R"("drawing": "s10_attic.png")";
const std::string kSection = R"("hint": "h", "area": [10, 10, 100, 100])";
// The other way to give a picture: objects instead of a drawing. A section then names its answer
// by `target`, an object id, where a section of a drawn picture gives an `area`.
const std::string kScene = R"("backdrop": {"kind": "room"}, "objects": [{"id": "ball", "kind": "ball", "box": [1, 2, 3, 4]}])";

std::vector<Mistake> descriptionMistakes() {
    // The replace in the second case works by offset: "{" and the line break take 2 characters and
    // ` "stageId": ` another 12, so the 10 sits at offset 14. Changing the start of drawnStage
    // moves it. In the area case, 550 + 100 = 650 exceeds the width of 600.
    return {
        {"clean", drawnStage(kDrawing, kSection), ""},
        {"stage id in quotes", drawnStage(kDrawing, kSection).replace(14, 2, "\"10\""),
         "2:13: error: \"stageId\" must be a whole number, not a string: write 10 without the quotes"},
        {"drawing name one letter off", drawnStage(R"("drawing": "s10_atic.png")", kSection),
         "3:13: error: the drawing \"s10_atic.png\" is not in DRAWINGS (did you mean \"s10_attic.png\"?)"},
        {"target one letter off", drawnStage(kScene, R"("hint": "h", "target": "bal")"),
         "6:27: error: section 1 names \"bal\", which is no object of this picture (did you mean \"ball\"?)"},
        {"area off the picture", drawnStage(kDrawing, R"("hint": "h", "area": [550, 10, 100, 100])"),
         "6:25: error: answer area of section 1 [550, 10, 100, 100] is not inside the 600 x 800 picture: left + "
         "width at most 600, top + height at most 800"},
        {"no hint", drawnStage(kDrawing, R"("area": [10, 10, 100, 100])"),
         "5:3: error: section 1 has no hint: add \"hint\": \"...\" or \"hint_image\": true"},
        {"hint address with a mistyped scheme", drawnStage(kDrawing, R"("hint": "htps://a/b.png", "area": [1, 1, 9, 9])"),
         "6:12: error: hint of section 1 looks like a picture's address but starts with \"htps://\", so the game "
         "shows it as a text hint: type \"https://\""},
        {"trailing comma", drawnStage(kDrawing, kSection + ","),
         "6:43: error: remove the comma after ]: nothing follows it in this object"},
        {"misspelt member", drawnStage(kDrawing, kSection + R"(, "sectionname": "x")"),
         "6:45: warning: unknown member \"sectionname\" (did you mean \"sectionName\"?); the generator ignores it"},
    };
}

TEST_P(WriterMistakeInDescription, IsNamedWhereTheWriterMustAct) {
    const std::string path = (root / "stages" / "10_attic.json").string();
    // Checks that the path alone marks the file as a stage description, which a folder run depends
    // on to choose the right lint.
    ASSERT_TRUE(lint::isDescriptionPath(path));
    const lint::Report report = lint::lintDescription(GetParam().text, path);
    std::string expected = GetParam().expected;
    const std::string drawings = (root / "drawings").lexically_normal().string();
    // The drawings folder differs by machine and case, so the table holds a placeholder of 8
    // characters that is swapped here for the real path.
    if (const size_t at = expected.find("DRAWINGS"); at != std::string::npos) expected.replace(at, 8, drawings);
    if (expected.empty()) {
        // The streamed text is evaluated only when the expectation fails, that is, when there is a
        // finding, so front() is not called on an empty list.
        EXPECT_TRUE(report.findings.empty()) << lint::formatFinding("", report.findings.front());
        // Shows that the lint really read the section, since a lint that gave up early could also
        // report nothing.
        EXPECT_EQ(report.sectionCount, 1);
        return;
    }
    ASSERT_FALSE(report.findings.empty());
    EXPECT_EQ(lint::formatFinding("", report.findings.front()).substr(1), expected);
}

INSTANTIATE_TEST_SUITE_P(Mistakes, WriterMistakeInDescription, ::testing::ValuesIn(descriptionMistakes()), testName);

// A folder argument stands for its .json files, each linted as what it is.
TEST(LintProgram, LintsAFolderOfDescriptions) {
    const auto root = std::filesystem::path(::testing::TempDir()) / "lint_folder" / "assets" / "data";
    std::filesystem::create_directories(root / "stages");
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the lint reads it. This one is correct and the stage file below is not, which gives
    // the run one file of each outcome.
    std::ofstream(root / "settings.json") << "{\"hint_base_url\": \"https://127.0.0.1:8443/hint/\"}\n";
    std::ofstream(root / "stages" / "01_a.json") << "{\"stageId\": \"1\"}\n";
    std::ostringstream out, err;
    // One file with an error is enough for exit code 1, even though the settings file has none.
    EXPECT_EQ(lint::runLintProgram({root.string()}, out, err), 1);
    const std::string stage = (root / "stages" / "01_a.json").string();
    EXPECT_NE(out.str().find((root / "settings.json").string() + ": generator data, read as JSON; 0 errors"), std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find(stage + ":1:13: error: \"stageId\" must be a whole number, not a string: write 1 without "
                             "the quotes"),
              std::string::npos)
        << out.str();
    // The faulty stage still gets its summary line. The match stops after "0 sections; ", leaving
    // the counts that follow unchecked.
    EXPECT_NE(out.str().find(stage + ": stage description, 0 sections; "), std::string::npos) << out.str();
}

}  // namespace
