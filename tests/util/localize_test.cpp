/*
 * Checks how string tables are parsed, chosen by language and kept in memory. Each test writes its
 * tables into a temporary resource root, then looks strings up through Localize, with the scripted
 * host supplying the language code. The loaded table outlives a fixture object, so the fixture
 * clears it before and after each test.
 */
#include "util/localize.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "app/app_delegate.h"
#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "engine/testing/harness.h"
#include "tests/support/scripted_host.h"

namespace {

namespace fs = std::filesystem;

// A resource root of our own with a "localizable" folder, as the game lays it out.
class LocalizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs that go on side by side out of each other's
        // folder; whatever an earlier process with the same id left there is deleted first.
        root = fs::temp_directory_path() / ("enazo-localize-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "localizable");
        engine::Harness::Options options;
        options.resourceRoot = root.string();
        harness = std::make_unique<engine::Harness>(options);
        // Added once the harness exists, because creating the harness resets the Director. With
        // this path a table is found by its bare file name.
        engine::Director::getInstance().getFileUtils().addSearchPath("localizable");
        host = std::make_unique<ScriptedHost>();
        Localize::clearCache();
    }
    void TearDown() override {
        Localize::clearCache();
        // The host goes before the harness, so that it unregisters while the Director's channel it
        // registered on is still there.
        host.reset();
        harness.reset();
        fs::remove_all(root);
    }
    void writeTable(const std::string& fileName, const std::string& text) {
        // The stream is a temporary: it is closed at the end of the statement, so the whole table
        // is on disk before the next lookup.
        std::ofstream(root / "localizable" / fileName, std::ios::binary) << text;
    }

    fs::path root;
    std::unique_ptr<engine::Harness> harness;
    std::unique_ptr<ScriptedHost> host;
};

TEST_F(LocalizeTest, TableEntriesFollowTheFormatRules) {
    // In the file the breaks are a backslash and an n, two characters that the lookup turns into
    // one. The value of "twice" ends in b, two backslashes and n: the second backslash pairs with
    // the n, and the first one stays.
    writeTable("Localizable.strings",
               "\"app_name\" = \"enazo\";\n"
               "\"greeting\" = \"Hello\\nWorld\";\n"
               "\"twice\" = \"a\\n\\nb\\\\n\";\n"
               "\"equation\" = \"b=c\";\n"
               "\"dup\" = \"1\";\n"
               "\"dup\" = \"2\";\n"
               "this entry has no equals sign;\n"
               "\"after\" = \"still here\";\n"
               "'single' = 'quoted';\n"
               "\"empty\" = \"\";\n"
               "  spaced key  =  spaced value  ;\n"
               "\"Case\" = \"upper\";\n"
               "\"trailing\" = \"no semicolon\"");
    struct Case {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"app_name", "enazo"},
        {"greeting", "Hello\nWorld"},
        {"twice", "a\n\nb\\\n"},  // each backslash-n, left to right
        {"equation", "b"},          // a value ends at its first '='
        {"dup", "1"},               // the first occurrence wins
        {"after", "still here"},    // the entry without '=' is skipped, not its neighbours
        {"single", "quoted"},
        {"empty", ""},
        {"spaced key", "spaced value"},
        {"trailing", "no semicolon"},  // text after the last ';' is an entry too
        {"case", ""},                  // keys are case-sensitive
        {"missing", ""},
        {"this entry has no equals sign", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Localize::getString(c.key), c.expected) << c.key;
    }
}

TEST_F(LocalizeTest, TheHostsLanguageChoosesTheTableAndTheImageDirectory) {
    writeTable("Localizable.strings", "\"which\" = \"base\";");
    writeTable("Localizable_en.strings", "\"which\" = \"english\";");
    writeTable("Localizable_fr.strings", "\"which\" = \"french\";");
    // A decoy: if an empty language code were appended to the file name, this table would be
    // picked and the lookup would give "no code" instead of "base".
    writeTable("Localizable_.strings", "\"which\" = \"no code\";");
    struct Case {
        const char* code;  // nullptr: the host has no getLanguageCode
        const char* string;
        const char* imagePath;
    };
    const Case cases[] = {
        {"jp", "base", "image/top/bg.png"},
        {"en", "english", "image_en/top/bg.png"},
        {"fr", "french", "image_fr/top/bg.png"},
        // A language without a table would show nothing: the English edition instead.
        {"de", "english", "image_en/top/bg.png"},
        // No answer, or an empty one, is the base language: "image_/" holds no picture.
        {"", "base", "image/top/bg.png"},
        {nullptr, "base", "image/top/bg.png"},
    };
    for (const Case& c : cases) {
        if (c.code) {
            host->answer("getLanguageCode", std::string(c.code));
        } else {
            // Nothing registers the method again, so this case has to come last; a case after it
            // would get no answer from the host either.
            host->remove("getLanguageCode");
        }
        // Drops the previous case's table, so the string seen next comes from this case's
        // language.
        Localize::clearCache();
        AppDelegate::installLanguage();
        EXPECT_EQ(Localize::getString("which"), c.string) << (c.code ? c.code : "(no method)");
        EXPECT_EQ(Localize::getImagePath("top/bg.png"), c.imagePath) << (c.code ? c.code : "(no method)");
    }
}

TEST_F(LocalizeTest, TheFirstLoadFixesTheTableUntilTheLanguageIsSetAndLookupsNeverAskTheHost) {
    writeTable("Localizable.strings", "\"which\" = \"base\";");
    writeTable("Localizable_en.strings", "\"which\" = \"english\";");
    EXPECT_EQ(Localize::getString("which"), "base");

    host->answer("getLanguageCode", std::string("en"));
    // The file on disk now differs from the loaded table. The lookup still gives "base", which
    // shows that it reads memory and not the file.
    writeTable("Localizable.strings", "\"which\" = \"changed\";");
    EXPECT_EQ(Localize::getString("which"), "base");
    EXPECT_EQ(Localize::getImagePath("a.png"), "image/a.png");
    EXPECT_EQ(host->count("getLanguageCode"), 0u);

    // No clearCache is needed here: setting the language is itself enough to make the next lookup
    // load another table.
    Localize::setLanguage("en");
    EXPECT_EQ(Localize::getString("which"), "english");
    EXPECT_EQ(Localize::getImagePath("a.png"), "image_en/a.png");
    EXPECT_EQ(host->count("getLanguageCode"), 0u);
}

TEST_F(LocalizeTest, AMissingOrEmptyTableReadsEmptyAndIsRetriedOnEveryLookup) {
    // There is no clearCache between the steps of this test. A lookup that finds no entries must
    // leave nothing behind, or the good table written last would not be seen.
    EXPECT_EQ(Localize::getString("app_name"), "");
    writeTable("Localizable.strings", "");
    EXPECT_EQ(Localize::getString("app_name"), "");
    writeTable("Localizable.strings", "no entry here; nor here");  // nothing loads: still retried
    EXPECT_EQ(Localize::getString("app_name"), "");
    writeTable("Localizable.strings", "\"app_name\" = \"enazo\";");
    EXPECT_EQ(Localize::getString("app_name"), "enazo");
}

TEST_F(LocalizeTest, OddBytesNeitherCrashNorHideTheirNeighbours) {
    // A byte order mark, bytes that are not UTF-8, a NUL and a lone backslash at the very end.
    std::string table = "\xEF\xBB\xBF\"first\" = \"1\";\n";
    table += "\"latin1\" = \"caf\xE9\";\n";
    // The length is spelled out because a plain literal would end at the NUL. The quoted key takes
    // 5 bytes, the equals sign with its spaces 3, the quoted value 5, the semicolon and the line
    // break 2: 15 in all.
    table += std::string("\"nul\" = \"a\0b\";\n", 15);
    table += "\"\xFF\xFE\" = \"x\";\n";
    table += "\"last\" = \"end\\";
    writeTable("Localizable.strings", table);
    // The byte order mark stands directly before this key's opening quote and must not become part
    // of the key.
    EXPECT_EQ(Localize::getString("first"), "1");
    EXPECT_EQ(Localize::getString("latin1"), "caf\xE9");
    EXPECT_EQ(Localize::getString("nul"), std::string("a\0b", 3));
    EXPECT_EQ(Localize::getString("\xFF\xFE"), "x");
    // The entry has neither a closing quote nor a semicolon, and its backslash has no character
    // after it to pair with, so it is kept as it is.
    EXPECT_EQ(Localize::getString("last"), "end\\");
}

}  // namespace
