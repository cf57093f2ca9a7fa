/*
 * Converts text between UTF-8, UTF-16 and code points, and breaks it into lines that fit a width.
 * UTF-8 that is to be counted, cut or wrapped is first decoded to UTF-32, so that one index is one
 * code point and no multi-byte sequence is split, and is encoded again on the way out. Wrapping
 * goes in stages: the text is split at '\n', each paragraph into units at its break opportunities,
 * and the units are packed greedily into lines, with the caller's measure deciding what fits.
 */
#include "engine/widgets/text_layout.h"

#include <algorithm>

namespace engine {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// Text written without spaces between words: a line may break between any two of these.
bool isCjk(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) ||    // Hangul Jamo
           (c >= 0x2E80 && c <= 0x9FFF) ||    // radicals, CJK punctuation, kana, ideographs
           (c >= 0xAC00 && c <= 0xD7AF) ||    // Hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) ||    // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||    // vertical forms
           (c >= 0xFF00 && c <= 0xFFEF) ||    // full-width and half-width forms
           (c >= 0x20000 && c <= 0x3FFFF);    // supplementary ideographs
}

// Characters that must not start a line (closing punctuation, small kana, prolonged sound).
bool noLineStart(char32_t c) {
    static const std::u32string set =
        U"、。，．・：；？！゛゜ヽヾゝゞ々〻ー‐゠–〜～…‥"
        U"）］｝」』】〕〉》〙〗〟’”»"
        U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ"
        U"！），．：；？］｝｠｣､｡"
        U")]},.!?:;%";
    return set.find(c) != std::u32string::npos;
}

// Characters that must not end a line (opening brackets).
bool noLineEnd(char32_t c) {
    static const std::u32string set = U"（［｛「『【〔〈《〘〖〝‘“«｟｢([{";
    return set.find(c) != std::u32string::npos;
}

// The prohibitions come first, so they win over a space or a CJK neighbour. Refusing a break
// before a space keeps a whole run of spaces with the word in front of it; the break falls after
// the last one.
bool mayBreakBetween(char32_t before, char32_t after) {
    if (noLineStart(after) || noLineEnd(before)) return false;
    if (isSpace(after)) return false;
    if (isSpace(before)) return true;
    return isCjk(before) || isCjk(after);
}

std::u32string trimRight(std::u32string s) {
    while (!s.empty() && isSpace(s.back())) s.pop_back();
    return s;
}

std::u32string trimLeft(const std::u32string& s) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    return s.substr(i);
}

// Pieces of a paragraph between break opportunities; each keeps its trailing spaces.
std::vector<std::u32string> breakUnits(const std::u32string& paragraph) {
    // "ab  cd日本" gives "ab  ", "cd", "日" and "本". Joined again, the units are the paragraph
    // exactly; an empty paragraph has none.
    std::vector<std::u32string> units;
    std::u32string current;
    for (size_t i = 0; i < paragraph.size(); ++i) {
        if (i > 0 && mayBreakBetween(paragraph[i - 1], paragraph[i])) {
            units.push_back(current);
            current.clear();
        }
        current.push_back(paragraph[i]);
    }
    if (!current.empty()) units.push_back(current);
    return units;
}

void wrapParagraph(const std::u32string& paragraph, float maxWidth, const TextMeasure& measure,
                   std::vector<std::string>& lines) {
    // Trailing spaces are left out of the width, so spaces that hang past the edge do not force a
    // break.
    auto width = [&](const std::u32string& s) { return measure(encodeUtf8(trimRight(s))); };
    std::u32string line;
    for (const std::u32string& unit : breakUnits(paragraph)) {
        std::u32string candidate = line + unit;
        // A line that holds nothing but spaces is not closed here, so a paragraph's indentation
        // stays with its first word instead of becoming a blank line.
        if (!trimRight(line).empty() && width(candidate) > maxWidth) {
            lines.push_back(encodeUtf8(trimRight(line)));
            line = trimLeft(unit);
        } else {
            line = std::move(candidate);
        }
        // Only a single unit can be too wide here: cut it between characters.
        while (trimRight(line).size() > 1 && width(line) > maxWidth) {
            // At least one character is taken each time, so the loop ends even when a single
            // character is wider than the line. With characters 10 wide and maxWidth 25, "abcde"
            // gives "ab" and "cd", and "e" stays in line for the next unit to join.
            size_t fit = 1;
            while (fit + 1 < line.size() && width(line.substr(0, fit + 1)) <= maxWidth) ++fit;
            lines.push_back(encodeUtf8(trimRight(line.substr(0, fit))));
            line = trimLeft(line.substr(fit));
        }
    }
    // Pushed even when empty, which is how a blank line between two '\n' survives wrapping.
    lines.push_back(encodeUtf8(trimRight(line)));
}

}  // namespace

// The lead byte sets how many continuation bytes must follow. On a bad sequence only one byte is
// consumed and decoding resumes at the next, so a truncated E3 81 gives two U+FFFD.
std::u32string decodeUtf8(const std::string& utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            // Stray continuation bytes land here, as do 0xC0 and 0xC1, which could only begin
            // overlong two-byte forms, and 0xF5 and above, whose values would lie past U+10FFFF.
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            // The bounds test must stay first: it stops a sequence cut off by the end of the text
            // from reading beyond it.
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong two-byte forms are already excluded by the 0xC2 lower bound. E0 80 AF would
        // decode to 0x2F and is refused here.
        const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        if (!ok || overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::string encodeUtf8(const std::u32string& text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        // Surrogates and values past U+10FFFF have no UTF-8 form; replacing them keeps the output
        // well-formed.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // U+3042 becomes E3 81 82: the top 4 bits, then two groups of 6.
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string utf8ToUtf16(const std::string& utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (char32_t cp : decodeUtf8(utf8)) {
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
        if (cp < 0x10000) {
            out.push_back(char16_t(cp));
        } else {
            cp -= 0x10000;
            // U+1F600 less 0x10000 is 0xF600, which splits into 0x3D and 0x200 and gives D83D
            // DE00.
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        }
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& utf16) {
    std::u32string points;
    points.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = utf16[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            points.push_back(0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else {
            // Only the unpaired surrogate is replaced; the unit after it is examined on its own in
            // the next round.
            points.push_back(unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
        }
    }
    return encodeUtf8(points);
}

size_t utf8Length(const std::string& utf8) { return decodeUtf8(utf8).size(); }

void utf8PopBack(std::string& utf8) {
    std::u32string cps = decodeUtf8(utf8);
    if (cps.empty()) return;
    cps.pop_back();
    // The whole text is encoded anew, so malformed bytes elsewhere in it turn into U+FFFD as well.
    utf8 = encodeUtf8(cps);
}

std::string utf8Prefix(const std::string& utf8, size_t count) {
    std::u32string cps = decodeUtf8(utf8);
    // Without the test, resize would pad a shorter text with null characters.
    if (cps.size() > count) cps.resize(count);
    return encodeUtf8(cps);
}

std::vector<std::string> wrapText(const std::string& text, float maxWidth,
                                  const TextMeasure& measure) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::u32string all = decodeUtf8(text);
    // This makes "\r\n" act as '\n'; a lone '\r' vanishes without breaking the line.
    all.erase(std::remove(all.begin(), all.end(), U'\r'), all.end());
    size_t start = 0;
    while (true) {
        size_t end = all.find(U'\n', start);
        // For "a\n" the second round starts at 2, the size of the text, where substr is still
        // valid and gives the empty last line.
        std::u32string paragraph = all.substr(start, end == std::u32string::npos ? end : end - start);
        if (maxWidth > 0) {
            wrapParagraph(paragraph, maxWidth, measure, lines);
        } else {
            // With no width limit the paragraph keeps its trailing spaces, and measure is not
            // called.
            lines.push_back(encodeUtf8(paragraph));
        }
        if (end == std::u32string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace engine
