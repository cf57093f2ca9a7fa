// The configuration document's three parsers (simdjson's tree, simdjson's On-Demand parse and
// RapidJSON) read every document alike: the same settings, the same records, the same refusals.
// The On-Demand one checks by its own walk what it passes over, so the table leans on faults
// hidden in members no record reads.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "catalogue/catalogue_reader.h"
#include "engine/testing/harness.h"
#include "remote/config_document.h"

namespace {

// What a reading yields, written out so that a difference shows where it is.
std::string describe(bool read, const DocumentContents& contents) {
    if (!read) return "refused";
    rapidjson::StringBuffer settings;
    rapidjson::Writer<rapidjson::StringBuffer> writer(settings);
    contents.settings.Accept(writer);
    std::string s = std::string(settings.GetString()) + (contents.dataPlayable ? " playable" : " unplayable");
    const CatalogueContents& c = contents.catalogue;
    s += " groups " + std::to_string(c.groupCount);
    auto stage = [&s](const StageManager::StageData& st) {
        s += "\n" + std::to_string(st.stageId) + "/" + std::to_string(st.groupIndex) + " [" + st.stageName.str() + "] [" +
             st.illust.str() + "]";
        for (const StageManager::SectionData& x : st.sections) {
            s += "\n  " + std::to_string(x.sectionId) + " [" + x.sectionName.str() + "] [" + x.question.str() + "] [" +
                 x.answer.str() + "] [" + x.answerImage.str() + "] [" + x.hint.str() + "] " +
                 std::to_string(x.answerCentre.x) + "," + std::to_string(x.answerCentre.y) + " " +
                 std::to_string(x.answerSize.width) + "x" + std::to_string(x.answerSize.height);
        }
    };
    for (const StageManager::StageData& st : c.stages) stage(st);
    if (c.hasTutorial) {
        s += "\ntutorial:";
        stage(c.tutorial);
    }
    return s;
}

std::string readWith(const std::string& text, std::optional<bool> review, DocumentParser parser) {
    DocumentContents contents;
    const bool read = readDocument(text, review, contents, parser);
    EXPECT_TRUE(!read || contents.text() == text) << "the bytes stay as they were";
    // Only a reading whose texts point into the bytes keeps them with the catalogue for the session.
    if (read && (parser == DocumentParser::SimdjsonTree || parser == DocumentParser::RapidJson)) {
        EXPECT_TRUE(contents.catalogue.document->text.empty()) << "the bytes are kept for nothing";
    }
    return describe(read, contents);
}

const std::string kSection = R"("section":[{"sectionId":1,"answer":"a","answer_x":3,"answer_y":4}])";

TEST(DocumentParsers, ReadEveryDocumentAlike) {
    engine::Harness harness;
    const std::vector<std::string> documents = {
        // Read as the records want them.
        R"({"status_android":{"isReview":1,"version":"1.0","n":-0,"big":18446744073709551615,"f":1.5,"g":123456789012345678901234567.8,"o":{"x":[1]},)"
        R"("t":true,"z":null},"trap_android":[{"avarage":10,"appear":0.5},7,[]],"data":[{"stageId":1,)" +
            kSection + R"(}],"data_review":[{"stageId":8,)" + kSection + "}]}",
        R"({"data_review":[{"stageId":8,)" + kSection + R"(}],"data":[{"stageId":1,)" + kSection +
            R"(}],"status_android":{"isReview":1}})",
        R"({"status_android":7,"trap_android":{"a":1},"data":{}})",
        "\xEF\xBB\xBF{\"data\":[{\"stageId\":2," + kSection + "}]}",
        // Texts with escapes, blanks around tokens, names with escapes, repeated names.
        R"( { "data" : [ { "stageId" : 3 , "stageName" : "a\"b\\c\u3042\ud83d\ude00" , "st\u0061geId" : 9 ,)"
        R"( "illust" : "" , "section" : [ { "answer" : "x\ny" , "hint" : "  " } , 5 , {"answer":""} ] } ] } )",
        R"({"data":[{"stageId":1,"stageId":2,"illust":1,"illust":"i","section":[{"answer":"a","answer":"b",)"
        R"("answer_w":1.0,"answer_h":2147483648,"sectionId":-2147483648}]},{"stageId":0,"stageName":"tutorial"}]})",
        // Faults the records never read: each refused alike.
        R"({"other":[1,2,{"a":tru}],"data":[]})",
        R"({"other":"\q","data":[]})",
        R"({"other":01,"data":[]})",
        R"({"other":nul,"data":[]})",
        R"({"data":[{"stageId":1,"extra":{"a" 1}}]})",
        R"({"data":[{"stageId":0,"stageName":"x":6,"y":1},"z":[{"a":1}]}]})",
        R"({"data":[{"stageName":"x" "y","section":[]}]})",
        R"({"data":[{"stageId":1,"extra":[1 2]}]})",
        R"({"data":[{"stageId":1,"section":[{"answer":"a","note":[1,]}]}]})",
        R"({"data":[],"o\q":1})",
        R"({"data":[]}})",
        R"({"data":[]} 1)",
        R"({"data":[]]})",
        R"({"data":[{"stageId":1}],"status_android":{"x":-}})",
        std::string("{\"data\":[],\"x\":\"a\x01\"}"),
        std::string("{\"data\":[]}\0", 12),
        // Ones only RapidJSON takes.
        "{\"data\":[{\"stageId\":4,\"stageName\":\"caf\xe9\"," + kSection + "}]}",
        R"({"x":99999999999999999999999,"data":[{"stageId":4,)" + kSection + "}]}",
        "{\"x\":" + std::string(1500, '[') + std::string(1500, ']') + R"(,"data":[{"stageId":5,)" + kSection + "}]}",
        "{\"x\":" + std::string(1500, '{') + "}}",
    };
    for (const std::string& text : documents) {
        for (const std::optional<bool> review : {std::optional<bool>(), std::optional<bool>(false), std::optional<bool>(true)}) {
            SCOPED_TRACE(text.substr(0, 60) + (review ? (*review ? " (review)" : " (not review)") : ""));
            const std::string reference = readWith(text, review, DocumentParser::RapidJson);
            EXPECT_EQ(readWith(text, review, DocumentParser::SimdjsonTree), reference);
            EXPECT_EQ(readWith(text, review, DocumentParser::SimdjsonOnDemand), reference);
        }
    }
}

// The settings are the reading's own: they outlive the document that the records borrow, which
// goes with the catalogue (or at once, when no record was read).
TEST(DocumentParsers, SettingsOutliveTheDocument) {
    engine::Harness harness;
    // A byte that is no UTF-8 leaves the document to RapidJSON, whose texts are parsed in place.
    for (const std::string& text : {std::string(R"({"status_android":{"version":"1.0.0"},"data":[]})"),
                                   std::string("{\"status_android\":{\"version\":\"1.0.0\"},\"data\":[],\"x\":\"\xff\"}")}) {
        for (const DocumentParser parser : {DocumentParser::Fastest, DocumentParser::SimdjsonTree,
                                            DocumentParser::SimdjsonOnDemand, DocumentParser::RapidJson}) {
            DocumentContents contents;
            ASSERT_TRUE(readDocument(text, std::nullopt, contents, parser));
            contents.catalogue = CatalogueContents();
            const rapidjson::Value* status = config_document::findObject(contents.settings, "status_android");
            ASSERT_NE(status, nullptr);
            EXPECT_EQ(config_document::readText(*status, "version"), "1.0.0");
        }
    }
}

// A large document takes the On-Demand way and reads as the tree reads it.
TEST(DocumentParsers, LargeDocumentsReadAlike) {
    engine::Harness harness;
    std::string text = R"({"data":[)";
    for (int stage = 1; stage <= 9000; ++stage) {
        text += (stage > 1 ? ",{\"stageId\":" : "{\"stageId\":") + std::to_string(stage) + ",\"group\":" +
                std::to_string(stage / 10) + R"(,"stageName":"ステージ\u3042","section":[)";
        for (int section = 1; section <= 4; ++section) {
            text += (section > 1 ? "," : "") + std::string(R"({"sectionId":)") + std::to_string(section) +
                    R"(,"question":"このイラストの中に隠れている動物はどこにいるでしょう？","answer":"木の枝の影に猫が隠れていました。よく見ると尻尾が見えます。"})";
        }
        text += "]}";
    }
    text += "]}";
    ASSERT_GT(text.size(), 4u * 1024 * 1024);
    const std::string tree = readWith(text, std::nullopt, DocumentParser::SimdjsonTree);
    EXPECT_EQ(readWith(text, std::nullopt, DocumentParser::Fastest), tree);
    EXPECT_EQ(tree.find("refused"), std::string::npos);
    EXPECT_NE(tree.find("9000/900 [ステージあ]"), std::string::npos);
}

}  // namespace
