#include "util/util_string.h"

#include <gtest/gtest.h>

#include "util/localize.h"

namespace {

using Pieces = std::vector<std::string>;

struct SplitCase {
    const char* text;
    const char* delimiter;
    Pieces expected;
};

TEST(UtilStringTest, SplitToVectorFollowsTheFieldRules) {
    const SplitCase cases[] = {
        {"1,2,3", ",", {"1", "2", "3"}},
        {"1,2,,3", ",", {"1", "2", "3"}},          // an empty field vanishes
        {",5", ",", {"5"}},                        // a leading delimiter yields nothing
        {"5,", ",", {"5"}},                        // so does a trailing one
        {"1, ,3", ",", {"1", "", "3"}},            // a field of trim characters is an empty piece
        {"1,2, ", ",", {"1", "2", ""}},            // ... also at the end
        {" \"a\" , 'b'\t,\r\nc\n", ",", {"a", "b", "c"}},  // quotes and white space trimmed
        {"", ",", {}},
        {",,,", ",", {}},
        {"no delimiter", ",", {"no delimiter"}},
        {"0.5,1.25,3", ",", {"0.5", "1.25", "3"}},  // the stored answer times
        {"a::b::::c", "::", {"a", "b", "c"}},      // a longer delimiter is skipped whole
        {" x,y ", "", {"x,y"}},                    // an empty delimiter splits nothing
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(UtilString::splitToVector(c.text, c.delimiter), c.expected)
            << "text \"" << c.text << "\" at \"" << c.delimiter << "\"";
        // The string table loader splits by the same rules.
        EXPECT_EQ(Localize::split(c.text, c.delimiter), c.expected) << c.text;
    }
}

TEST(UtilStringTest, TrimRemovesOnlyTheEnds) {
    struct Case {
        const char* text;
        const char* characters;
        const char* expected;
    };
    const Case cases[] = {
        {" \"", UtilString::kTrimCharacters, ""},  // nothing but trim characters
        {"", UtilString::kTrimCharacters, ""},
        {"  a b  ", UtilString::kTrimCharacters, "a b"},
        {"\"key\"", UtilString::kTrimCharacters, "key"},
        {"'a'\"b\"'", UtilString::kTrimCharacters, "a'\"b"},
        {"\v\tx\r\n", UtilString::kTrimCharacters, "x"},
        {"xxaxx", "x", "a"},
        {"abc", "", "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UtilString::trim(c.text, c.characters), c.expected) << "\"" << c.text << "\"";
        EXPECT_EQ(Localize::trim(c.text, c.characters), c.expected) << "\"" << c.text << "\"";
    }
}

}  // namespace

TEST(UtilStringTest, FillPlaceholdersNeverReadsMoreThanItIsGiven) {
    struct Case {
        const char* format;
        char conversion;
        std::vector<std::string> values;
        const char* filled;
    };
    const Case cases[] = {
        {"No.%d", 'd', {"3"}, "No.3"},
        {"%d/%d", 'd', {"1", "38"}, "1/38"},
        {"%s「%s」をクリア!", 's', {"おうち", "リビング"}, "おうち「リビング」をクリア!"},
        {"100%% %d", 'd', {"7"}, "100% 7"},
        {"%d and %d", 'd', {"1"}, "1 and %d"},          // placeholders beyond the values stay
        {"%s %n %x %", 's', {"a"}, "a %n %x %"},        // nothing else is interpreted
        {"%s", 's', {"%d%s"}, "%d%s"},                  // values are never read as formats
        {"", 'd', {"1"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UtilString::fillPlaceholders(c.format, c.conversion, c.values), c.filled) << c.format;
    }
}

TEST(UtilStringTest, PercentEncodingKeepsOnlyWhatItIsToldIsPlain) {
    struct Case {
        std::string text;
        const char* alsoPlain;
        const char* encoded;
    };
    const Case cases[] = {
        {"enazo-riddles_1~", "", "enazo-riddles_1~"},
        {"../data.json", "", "%2E%2E%2Fdata%2Ejson"},       // a path segment cannot climb
        {"enazo/enazo_riddles.json", "./", "enazo/enazo_riddles.json"},
        {"えなぞ a&b", ".", "%E3%81%88%E3%81%AA%E3%81%9E%20a%26b"},
        {std::string("a\0b", 3), "", "a%00b"},              // a zero byte is never taken as plain
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UtilString::percentEncoded(c.text, c.alsoPlain), c.encoded) << c.text;
    }
}
