// Loading "data.json" into the stage list: group runs, carried-over ids, skipped placeholder
// sections, the answer-area conversion, review mode, the tutorial stage and malformed input.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/testing/harness.h"
#include "remote/remote_settings.h"
#include "tests/support/sanitizer_lines.h"

namespace {

// Tests the loader through a real file: load() writes the document, lets the manager read it and
// returns the error output, and the tests then inspect the manager. The manager and the remote
// settings are process-wide singletons, so they are emptied before and after a test to keep one
// test's stages or review mode out of the next.
class CatalogueLoad : public ::testing::Test {
protected:
    void SetUp() override {
        manager.clearCatalogue();
        Singleton<RemoteSettings>::getInstance().reset();
    }
    void TearDown() override {
        manager.clearCatalogue();
        Singleton<RemoteSettings>::getInstance().reset();
    }

    // Kept apart from load() because a fatal assertion can only be used in a function returning
    // void, and load() returns a string.
    void writeDocument(const std::string& text) {
        ASSERT_TRUE(engine::Director::getInstance().getFileUtils().writeStringToFile(
            text, harness.writablePath() + "data.json"));
    }
    // Saves the document and loads it; returns what the loader wrote to stderr.
    std::string load(const std::string& text) {
        writeDocument(text);
        ::testing::internal::CaptureStderr();
        // The capture begins after the file is written, so the returned text holds the loader's
        // output and nothing from the writing.
        manager.initStageData();
        // Sanitizer lines are dropped so that the exact comparisons with an empty string or one
        // error line also hold in builds that print them.
        return test_support::withoutSanitizerLines(::testing::internal::GetCapturedStderr());
    }

    engine::Harness harness;
    // A reference to the shared instance, not a manager of the test's own; what is loaded here
    // stays until clearCatalogue().
    StageManager& manager = Singleton<StageManager>::getInstance();
};

// A stage object with optional "stageId" and "group" and one loadable section.
std::string stageJson(std::optional<std::string> id, std::optional<std::string> group) {
    // Both values are inserted as raw JSON, which lets a caller choose the type: 2 gives a number,
    // while a 2 with escaped quotes gives a string. A nullopt leaves the member out altogether,
    // which is a different case from a wrong type.
    std::string s = "{";
    if (id) s += "\"stageId\":" + *id + ",";
    if (group) s += "\"group\":" + *group + ",";
    return s + "\"section\":[{\"sectionId\":1,\"answer\":\"a\"}]}";
}

std::string documentOf(const std::vector<std::string>& stages, const char* member = "data") {
    std::string s = std::string("{\"") + member + "\":[";
    for (size_t i = 0; i < stages.size(); ++i) s += (i ? "," : "") + stages[i];
    return s + "]}";
}

struct GroupCase {
    const char* name;
    std::vector<std::optional<std::string>> groups;  // nullopt: no "group" member
    // The expected index per stage, in file order, where -1 stands for no group.
    std::vector<int32_t> groupIndex;
    int32_t groupCount;
};

TEST_F(CatalogueLoad, GroupsAreRunsOfEqualValues) {
    // The index numbers the runs and not the values: 1, 2, 1 gives 0, 1, 2 because the returning 1
    // differs from the stage just before it. In the last case the string, the 1.0 and the true all
    // count as absent and keep the first stage's group, so the 2 opens only the second run.
    const std::vector<GroupCase> cases = {
        {"runs", {"1", "1", "2", "2", "2", "5"}, {0, 0, 1, 1, 1, 2}, 3},
        {"a value coming back opens a new run", {"1", "2", "1"}, {0, 1, 2}, 3},
        {"-1 first opens no group", {"-1", "-1", "4"}, {-1, -1, 0}, 1},
        {"absent joins the stage before", {"3", std::nullopt, std::nullopt, "4"}, {0, 0, 0, 1}, 2},
        {"absent on the first stage is no group", {std::nullopt, "2"}, {-1, 0}, 1},
        {"wrong types read as absent", {"1", "\"1\"", "1.0", "true", "2"}, {0, 0, 0, 0, 1}, 2},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        manager.clearCatalogue();
        std::vector<std::string> stages;
        for (size_t i = 0; i < c.groups.size(); ++i) {
            // Ids start at 1 because a stage with id 0 is kept apart as the tutorial and would be
            // missing from getStages(), shifting the indexes compared below.
            stages.push_back(stageJson(std::to_string(i + 1), c.groups[i]));
        }
        load(documentOf(stages));
        // Fatal, since the loop below indexes the stages by the size of the case.
        ASSERT_EQ(manager.getStages().size(), c.groups.size());
        for (size_t i = 0; i < c.groups.size(); ++i) {
            EXPECT_EQ(manager.getStages()[i].groupIndex, c.groupIndex[i]) << "stage " << i;
        }
        EXPECT_EQ(manager.getGroupCount(), c.groupCount);
    }
}

TEST_F(CatalogueLoad, StageIdCarriesOverWhenAbsentOrNotAnInteger) {
    // The ids go in as absent, 2, absent, the string 7, 5.0 and 9. With nothing to carry over the
    // first stage gets 1; after the 2, the next three keep it, as neither a string nor a number
    // written with a decimal point is an integer; 9 then takes over.
    load(documentOf({stageJson(std::nullopt, "1"), stageJson("2", "1"),
                     stageJson(std::nullopt, "1"), stageJson("\"7\"", "1"),
                     stageJson("5.0", "1"), stageJson("9", "1")}));
    std::vector<int32_t> ids;
    for (const auto& stage : manager.getStages()) ids.push_back(stage.stageId);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 2, 2, 2, 9}));
}

TEST_F(CatalogueLoad, SectionsKeepFileOrderWithoutPlaceholders) {
    // Of the seven entries three survive: 1, 4 and 6. A section needs a non-empty text as its
    // answer, so the empty one, the missing one and the number 7 are dropped, along with the entry
    // that is no object.
    load(R"({"data":[{"stageId":1,"group":1,"stageName":"Park","illust":"park.png","section":[
        {"sectionId":1,"answer":"first","sectionName":"n1","question":"q1",
         "answer_image":"i1.png","hint":"h1","answer_x":120,"answer_y":300,
         "answer_w":40,"answer_h":60},
        {"sectionId":2,"answer":""},
        {"sectionId":3,"sectionName":"no answer at all"},
        "not a section",
        {"sectionId":4,"answer":"fourth"},
        {"sectionId":"5","answer":7,"hint":"only a hint"},
        {"sectionId":6,"answer":"sixth","question":false,"answer_x":1.5,"answer_y":"9"}
    ]}]})");
    ASSERT_EQ(manager.getStages().size(), 1u);
    const StageManager::StageData& stage = manager.getStages()[0];
    EXPECT_EQ(stage.stageName, "Park");
    EXPECT_EQ(stage.illust, "park.png");
    ASSERT_EQ(stage.sections.size(), 3u);

    const StageManager::SectionData& first = stage.sections[0];
    EXPECT_EQ(first.sectionId, 1);
    EXPECT_EQ(first.answer, "first");
    EXPECT_EQ(first.sectionName, "n1");
    EXPECT_EQ(first.question, "q1");
    EXPECT_EQ(first.answerImage, "i1.png");
    EXPECT_EQ(first.hint, "h1");
    // The file measures y from the top of an area 800 high, so 300 becomes 800 - 300 = 500, while
    // x stays as it is.
    EXPECT_EQ(first.answerCentre, engine::Vec2(120, 500));  // y measured from the bottom
    EXPECT_EQ(first.answerSize, engine::Size(40, 60));

    // Missing texts read as empty, wrong types as absent (numbers 0, y therefore 800).
    const StageManager::SectionData& fourth = stage.sections[1];
    EXPECT_EQ(fourth.sectionId, 4);
    EXPECT_EQ(fourth.answer, "fourth");
    EXPECT_EQ(fourth.sectionName, "");
    EXPECT_EQ(fourth.hint, "");
    EXPECT_EQ(fourth.answerCentre, engine::Vec2(0, 800));
    EXPECT_EQ(fourth.answerSize, engine::Size(0, 0));
    // A wrong type in an optional member does not cost the section its place: the false question
    // reads as empty, and 1.5 and the string 9 both read as 0, which puts the centre at (0, 800).
    EXPECT_EQ(stage.sections[2].sectionId, 6);
    EXPECT_EQ(stage.sections[2].question, "");
    EXPECT_EQ(stage.sections[2].answerCentre, engine::Vec2(0, 800));
}

// Of members sharing a name only the first is read, also when it is of the wrong type.
TEST_F(CatalogueLoad, TheFirstMemberOfANameCounts) {
    load(R"({"data":[{"stageId":4,"stageId":9,"group":1,"group":2,"stageName":"first","stageName":"second",
        "illust":7,"illust":"late.png",
        "section":[{"sectionId":1,"answer":"a","answer":"b","hint":null,"hint":"late","answer_x":5,"answer_x":6}],
        "section":[{"sectionId":2,"answer":"other"}]}],
      "data":[{"stageId":20}]})");
    ASSERT_EQ(manager.getStages().size(), 1u);
    const StageManager::StageData& stage = manager.getStages()[0];
    EXPECT_EQ(stage.stageId, 4);
    // The second group value must not open a run of its own, so there is one group with index 0.
    EXPECT_EQ(stage.groupIndex, 0);
    EXPECT_EQ(manager.getGroupCount(), 1);
    EXPECT_EQ(stage.stageName, "first");
    // The number in the first member makes the picture empty; the valid text after it is not used
    // as a substitute. The null hint below behaves the same way.
    EXPECT_EQ(stage.illust, "");
    ASSERT_EQ(stage.sections.size(), 1u);
    EXPECT_EQ(stage.sections[0].sectionId, 1);
    EXPECT_EQ(stage.sections[0].answer, "a");
    EXPECT_EQ(stage.sections[0].hint, "");
    EXPECT_EQ(stage.sections[0].answerCentre.x, 5);

    manager.clearCatalogue();
    load(R"({"data":{},"data":[{"stageId":1}]})");  // a first "data" that is no array hides the next
    EXPECT_TRUE(manager.getStages().empty());
}

// Nesting far deeper than a catalogue's, in members nothing reads, parses and is passed over.
TEST_F(CatalogueLoad, DeeplyNestedMembersAreSkipped) {
    // 5000 arrays around an object that looks like a section. If the loader searched inside
    // members it does not know, that inner answer would turn up as a section.
    const std::string deep = std::string(5000, '[') + "{\"answer\":\"no\"}" + std::string(5000, ']');
    // The nested value is placed at four levels: in the document, in a stage, in a section, and as
    // an entry of the section list itself, where it is passed over because it is an array and not
    // an object.
    EXPECT_EQ(load("{\"x\":" + deep + ",\"data\":[{\"stageId\":3,\"extra\":" + deep +
                   ",\"section\":[{\"answer\":\"a\",\"more\":" + deep + "}," + deep + "]}]}"),
              "");
    ASSERT_EQ(manager.getStages().size(), 1u);
    EXPECT_EQ(manager.getStages()[0].stageId, 3);
    ASSERT_EQ(manager.getStages()[0].sections.size(), 1u);
    EXPECT_EQ(manager.getStages()[0].sections[0].answer, "a");
}

TEST_F(CatalogueLoad, ExtremeCoordinatesConvertWithoutOverflow) {
    // Turning y over gives 800 + 2147483648 = 2147484448, which is beyond the largest 32-bit
    // integer, 2147483647. The subtraction therefore has to be done in a wider type or in floating
    // point.
    load(R"({"data":[{"stageId":1,"section":[{"answer":"a",
        "answer_x":-2147483648,"answer_y":-2147483648}]}]})");
    ASSERT_EQ(manager.getStages().size(), 1u);
    const engine::Vec2 centre = manager.getStages()[0].sections[0].answerCentre;
    EXPECT_FLOAT_EQ(centre.x, -2147483648.0f);
    EXPECT_FLOAT_EQ(centre.y, 2147484448.0f);
}

TEST_F(CatalogueLoad, ReviewModeReadsTheReviewCatalogue) {
    struct Case {
        bool review;
        const char* document;
        std::vector<int32_t> ids;
    };
    // Review mode reads "data_review" and the normal mode "data", with no falling back from one to
    // the other: the third and fourth cases hold just the other list and load nothing. A "data"
    // that is an object counts as no list.
    const std::vector<Case> cases = {
        {false, R"({"data":[{"stageId":1}],"data_review":[{"stageId":8}]})", {1}},
        {true, R"({"data":[{"stageId":1}],"data_review":[{"stageId":8}]})", {8}},
        {true, R"({"data":[{"stageId":1}]})", {}},
        {false, R"({"data_review":[{"stageId":8}]})", {}},
        {false, R"({"data":{"stageId":1}})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        manager.clearCatalogue();
        // Set before load(), because the mode decides which list is read during loading.
        Singleton<RemoteSettings>::getInstance().isReview = c.review;
        EXPECT_EQ(load(c.document), "");  // a missing catalogue is no parse error
        std::vector<int32_t> ids;
        for (const auto& stage : manager.getStages()) ids.push_back(stage.stageId);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(CatalogueLoad, UnreadableDocumentsLogAndLoadNothing) {
    // The last text is built with its length, 13: eleven characters of a valid document, the zero
    // byte and a brace. Without the length the string would end at the zero byte and the document
    // would load. The long row of brackets has to end as a parse error and not as a stack
    // overflow.
    const std::vector<std::string> texts = {
        "",
        "{",
        R"({"data":[{"stageId":1}],})",  // trailing comma: strict syntax
        R"({"data":[{"stageId":1}]} // comment)",
        R"([{"stageId":1}])",            // parses, but is no document
        "\"data\"",
        "null",
        std::string(200000, '['),        // deeper than any stack
        std::string("{\"data\":[]}\0{", 13),  // a zero byte does not end the text early
    };
    for (const std::string& text : texts) {
        // Shortens the text in the trace, as one of the documents is 200000 characters long.
        SCOPED_TRACE(text.substr(0, 40));
        manager.clearCatalogue();
        // The same single line is expected for broken syntax and for valid JSON whose root is not
        // an object, so the output does not tell the two apart.
        EXPECT_EQ(load(text), "parse error!!\n");
        EXPECT_TRUE(manager.getStages().empty());
        EXPECT_EQ(manager.getGroupCount(), 0);
    }
}

// Some texts strict JSON takes and the fast parser refuses: they read as they always did.
TEST_F(CatalogueLoad, DocumentsOnlyTheStrictParserTakesReadAsBefore) {
    struct Case {
        const char* name;
        std::string document;
        int32_t stageId;
        const char* stageName;
    };
    const std::string section = R"("section":[{"sectionId":1,"answer":"a"}])";
    // The lone byte e9 is not valid UTF-8 and must come through unchanged. The oversized id is
    // treated like a missing one, so this first stage gets 1. The 1500 nested arrays lie in a
    // member that the loader does not read.
    const std::vector<Case> cases = {
        {"a name that is no UTF-8", "{\"data\":[{\"stageId\":4,\"stageName\":\"caf\xe9\"," + section + "}]}", 4,
         "caf\xe9"},
        {"an id past 64 bits reads as absent",
         R"({"data":[{"stageId":99999999999999999999999,"stageName":"x",)" + section + "}]}", 1, "x"},
        {"nesting past a thousand levels",
         "{\"pad\":" + std::string(1500, '[') + std::string(1500, ']') + R"(,"data":[{"stageId":2,"stageName":"y",)" +
             section + "}]}",
         2, "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager.clearCatalogue();
        EXPECT_EQ(load(c.document), "");
        ASSERT_EQ(manager.getStages().size(), 1u);
        EXPECT_EQ(manager.getStages()[0].stageId, c.stageId);
        EXPECT_EQ(manager.getStages()[0].stageName, c.stageName);
        EXPECT_EQ(manager.getAllStageCount(), 1);
    }
}

// Before a document was ever saved the built-in catalogue is read; a saved file, even a
// broken one, is what it always was.
TEST_F(CatalogueLoad, MissingFileLoadsTheBuiltInCatalogue) {
    ::testing::internal::CaptureStderr();
    // Called directly instead of through load(), so that no document is written first.
    manager.initStageData();
    // No host answers the language here, so it is the base edition; nothing fails to parse.
    EXPECT_EQ(::testing::internal::GetCapturedStderr().find("parse error!!"), std::string::npos);
    EXPECT_FALSE(manager.getStages().empty());
    EXPECT_TRUE(manager.hasSection(1, 1));
    // A known stage without the section and an unknown stage both answer false.
    EXPECT_FALSE(manager.hasSection(1, 99));
    EXPECT_FALSE(manager.hasSection(999, 1));
}

TEST_F(CatalogueLoad, NonObjectStagesAreSkipped) {
    // The number, the null, the string and the array add no empty stages; the one real stage keeps
    // its section.
    load(R"({"data":[{"stageId":1,"group":1,"section":[{"sectionId":1,"answer":"a"}]},
                      7, null, "x", [1]]})");
    ASSERT_EQ(manager.getStages().size(), 1u);
    EXPECT_EQ(manager.getStageData(1).sections.size(), 1u);
}

TEST_F(CatalogueLoad, TutorialStageIsKeptApartFromTheNumberedStages) {
    // The third entry has no group and takes group 1 from the first stage, not 2 from the tutorial
    // between them. The fourth has no id and takes 2 from the stage before it, while its group 3
    // opens the second run.
    load(R"({"data":[
        {"stageId":1,"group":1,"section":[{"sectionId":1,"answer":"a"}]},
        {"stageId":0,"group":2,"stageName":"Tutorial","section":[{"sectionId":1,"answer":"t"}]},
        {"stageId":2,"section":[{"sectionId":1,"answer":"b"}]},
        {"group":3,"section":[{"sectionId":1,"answer":"c"}]}
    ]})");
    ASSERT_EQ(manager.getStages().size(), 3u);
    // Neither the tutorial's id nor its group reach the stages after it.
    EXPECT_EQ(manager.getStages()[1].stageId, 2);
    EXPECT_EQ(manager.getStages()[1].groupIndex, 0);
    EXPECT_EQ(manager.getStages()[2].stageId, 2);
    EXPECT_EQ(manager.getStages()[2].groupIndex, 1);
    EXPECT_EQ(manager.getGroupCount(), 2);
    // The count leaves the tutorial out; the lookup by id 0 below is how it is reached.
    EXPECT_EQ(manager.getAllStageCount(), 3);

    const StageManager::StageData tutorial = manager.getStageData(0);
    EXPECT_EQ(tutorial.stageId, 0);
    EXPECT_EQ(tutorial.stageName, "Tutorial");
    ASSERT_EQ(tutorial.sections.size(), 1u);
    EXPECT_EQ(tutorial.sections[0].answer, "t");
}

// The records' texts share the document they were read from: a record handed out outlives the
// catalogue and a reload, and changing its copy changes nothing else.
TEST_F(CatalogueLoad, HandedOutRecordsKeepTheirTexts) {
    load(R"({"data":[{"stageId":1,"stageName":"Park","section":[{"sectionId":1,"answer":"first",
        "question":"Where is the cat?"}]}]})");
    // A copy, not a reference into the manager, so the edit below must not show in a record
    // fetched afterwards.
    StageManager::StageData kept = manager.getStageData(1);
    kept.sections[0].answer += " and more";
    EXPECT_EQ(manager.getStageData(1).sections[0].answer, "first");

    // Clearing and reloading drop the manager's hold on the first document. The kept record must
    // hold on to its texts by itself; the untouched question would reveal a text that pointed into
    // released memory.
    manager.clearCatalogue();
    load(R"({"data":[{"stageId":1,"stageName":"Beach","section":[{"sectionId":1,"answer":"second"}]}]})");
    EXPECT_EQ(kept.stageName, "Park");
    EXPECT_EQ(kept.sections[0].answer, "first and more");
    EXPECT_EQ(kept.sections[0].question, "Where is the cat?");
    EXPECT_EQ(manager.getStageData(1).stageName, "Beach");
}

TEST_F(CatalogueLoad, SectionLookupKeepsTheLastMatch) {
    load(R"({"data":[{"stageId":1,"section":[
        {"sectionId":1,"answer":"first one"},{"sectionId":2,"answer":"two"},
        {"sectionId":1,"answer":"second one"}]}]})");
    // Section id 1 occurs twice, and the lookup returns the later entry, "second one". Both stay
    // in the list; the duplicate is settled at the lookup.
    const StageManager::StageData stage = manager.getStageData(1);
    EXPECT_EQ(stage.getSectionData(1).answer, "second one");
    EXPECT_EQ(stage.getSectionData(2).answer, "two");

    // An unknown id gives a default record instead of an error, recognisable by section id 0. Its
    // centre is (0, 0), unlike a loaded section without coordinates, whose centre is (0, 800).
    const StageManager::SectionData none = stage.getSectionData(9);
    EXPECT_EQ(none.sectionId, 0);
    EXPECT_EQ(none.answer, "");
    EXPECT_EQ(none.answerCentre, engine::Vec2());
    EXPECT_EQ(none.answerSize, engine::Size());
}

}  // namespace
