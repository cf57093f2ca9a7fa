// Line breaking and UTF-8 handling, with a measure of 10 units per character (5 per space).
#include "engine/widgets/text_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using engine::decodeUtf8;
using engine::wrapText;

namespace {

float fakeWidth(const std::string& utf8) {
    float w = 0;
    for (char32_t c : decodeUtf8(utf8)) w += c == U' ' ? 5 : 10;
    return w;
}

std::vector<std::string> wrap(const std::string& text, float width) { return wrapText(text, width, fakeWidth); }

using Lines = std::vector<std::string>;

struct WrapCase {
    const char* name;
    std::string text;
    float width;
    Lines expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class WrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, BreaksWhereALineMay) { EXPECT_EQ(wrap(GetParam().text, GetParam().width), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    testing::Values(
        // Japanese has no spaces: any two characters may part.
        WrapCase{"japanese_any_character", "あいうえおかきくけこさし", 50, Lines{"あいうえお", "かきくけこ", "さし"}},
        // 。 may not start a line: the character before it moves down with it.
        WrapCase{"closing_punctuation_stays", "あいうえお。かき", 50, Lines{"あいうえ", "お。かき"}},
        WrapCase{"closing_bracket_stays", "「あいう」えお", 40, Lines{"「あい", "う」えお"}},
        WrapCase{"small_kana_stays", "あいうえっと", 40, Lines{"あいう", "えっと"}},
        // 「 may not end a line.
        WrapCase{"opening_bracket_moves_down", "あいう「えお」", 40, Lines{"あいう", "「えお」"}},
        // Latin breaks at spaces; the spaces at the break vanish.
        WrapCase{"latin_at_spaces", "one two three", 75, Lines{"one two", "three"}},
        WrapCase{"latin_word_never_split_when_it_fits", "ab abcdef", 65, Lines{"ab", "abcdef"}},
        // A word wider than the line is cut between characters.
        WrapCase{"long_word_cut", "abcdefghij", 40, Lines{"abcd", "efgh", "ij"}},
        WrapCase{"mixed_scripts", "Enazoはなぞとき", 80, Lines{"Enazoはなぞ", "とき"}},
        // '\n' always breaks, and an empty paragraph is an empty line.
        WrapCase{"newlines", "あい\n\nう", 100, Lines{"あい", "", "う"}},
        WrapCase{"trailing_newline", "a\n", 100, Lines{"a", ""}},
        WrapCase{"crlf", "a\r\nb", 100, Lines{"a", "b"}},
        WrapCase{"no_width_no_wrap", "one two three", 0, Lines{"one two three"}},
        WrapCase{"empty", "", 100, Lines{}}),
    [](const testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST(WrapText, NoLineIsWiderThanTheWidthNorStartsWithClosingPunctuation) {
    const std::string text = "今日は、とても良い天気ですね。「明日も晴れるでしょう」と彼は言った！本当？";
    for (float width : {30.f, 40.f, 70.f, 110.f}) {
        const Lines lines = wrap(text, width);
        std::string joined;
        for (const std::string& line : lines) {
            joined += line;
            EXPECT_LE(fakeWidth(line), width) << line;
            const char32_t first = decodeUtf8(line).front();
            EXPECT_EQ(std::u32string(U"、。」！？").find(first), std::u32string::npos) << "width " << width << ": " << line;
        }
        EXPECT_EQ(joined, text) << "no character is lost or doubled";
    }
}

TEST(Utf8, MalformedBytesDecodeAsReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u32string expected;
    };
    const Case cases[] = {
        {"a\xE3\x81", U"a\uFFFD\uFFFD"},        // truncated sequence
        {"\xC0\xAF", U"\uFFFD\uFFFD"},          // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}, // surrogate
        {"\xFF" "b", U"\uFFFDb"},
        {"\xE3\x81\x82", U"あ"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.bytes), c.expected);
    EXPECT_FALSE(wrap("\xE3\x81\xFF\xFE abc", 20).empty());
}

TEST(Utf8, EditingHelpersWorkOnWholeCharacters) {
    std::string s = "aあ🎉";
    EXPECT_EQ(engine::utf8Length(s), 3u);
    engine::utf8PopBack(s);
    EXPECT_EQ(s, "aあ");
    EXPECT_EQ(engine::utf8Prefix("あいう", 2), "あい");
    std::string empty;
    engine::utf8PopBack(empty);
    EXPECT_EQ(empty, "");
}

TEST(Utf16, TextCrossesBothWaysAndBrokenUnitsBecomeReplacementCharacters) {
    const std::string text = "答えはどこ? 🎉𠮷 ok";
    const std::u16string units = engine::utf8ToUtf16(text);
    EXPECT_EQ(units, u"答えはどこ? 🎉𠮷 ok");
    EXPECT_EQ(engine::utf16ToUtf8(units), text);

    struct Case {
        std::u16string units;
        std::string expected;
    };
    const Case broken[] = {
        {std::u16string(1, char16_t(0xD83C)) + u"a", "\uFFFD" "a"},  // a high surrogate alone
        {std::u16string(1, char16_t(0xDF89)), "\uFFFD"},              // a low surrogate alone
        {std::u16string{char16_t(0xDF89), char16_t(0xD83C)}, "\uFFFD\uFFFD"},  // pair reversed
        {std::u16string(1, char16_t(0xD83C)), "\uFFFD"},              // cut at the end
    };
    for (const Case& c : broken) EXPECT_EQ(engine::utf16ToUtf8(c.units), c.expected);
    EXPECT_EQ(engine::utf8ToUtf16("a\xF0\x9F"), u"a\uFFFD\uFFFD");
}

}  // namespace
