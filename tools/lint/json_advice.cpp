/*
 * Parses JSON for people who are not programmers and turns a failure into advice on what to type
 * and where. parseForWriters first rules out encodings that cannot be read, then parses, and gives
 * a syntax error's code and offset to an Advisor. The Advisor rereads the raw text around that
 * offset with the small scanners below, since the place where a parser stops is often later than
 * the place to mend. The result is one TextProblem, whose offset marks the spot to edit.
 */
#include "tools/lint/json_advice.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/error/error.h>

namespace lint {

namespace {

// The four characters JSON allows between tokens. A full-width space is not among them, so it
// stops the parser and gets its own advice.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The code point of the UTF-8 sequence at offset, and its length in bytes (0 when the bytes
// there are no well-formed sequence).
uint32_t codePointAt(const std::string& text, size_t offset, size_t& length) {
    // Reading past the end gives 0, which is no continuation byte, so a sequence cut off by the
    // end of the text fails like any other broken one.
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(offset);
    // Set before the first return, so the failing paths below report length 0 without further
    // care.
    length = 0;
    if (offset >= text.size()) return 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    // The lead byte tells the length. 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could
    // only begin overlong forms, so these give 0.
    size_t count = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    // Needed because a lead of 0xF5 or more fails the first test above and would then be taken for
    // a three-byte lead.
    if (lead >= 0xF5) count = 0;
    if (count == 0) return 0;
    // Keeps the payload bits of the lead: for three bytes the mask is 0xFF >> 4 = 0x0F. The bytes
    // E3 80 81 start with 3, become 0xC0 after the second byte and 0x3001 after the third.
    uint32_t point = lead & (0xFF >> (count + 1));
    for (size_t i = 1; i < count; ++i) {
        const unsigned next = byte(offset + i);
        if ((next & 0xC0) != 0x80) return 0;
        point = (point << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are not UTF-8.
    static const uint32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
    // kLowest is indexed by the length in bytes. E0 80 80 decodes to 0, below the 0x800 that three
    // bytes must reach, and is refused.
    if (point < kLowest[count] || (point >= 0xD800 && point < 0xE000) || point > 0x10FFFF) return 0;
    length = count;
    return point;
}

// Writes at most three bytes, so it is meant for code points below 0x10000. Its callers pass only
// full-width forms, for example U+FF11, which becomes EF BC 91.
std::string utf8(uint32_t point) {
    std::string out;
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

// What a Japanese input method types in place of a character JSON needs, and that character.
struct WideCharacter {
    // Compared with the decoded code point, so the table does not depend on how many bytes a
    // character takes.
    uint32_t point;
    const char* name;
    // Follows "type " in the message.
    const char* instead;
};
// Holds what the arithmetic in wideCharacterAdvice cannot reach, because these characters lie
// outside the block that mirrors ASCII.
const WideCharacter kWideCharacters[] = {
    {0x3000, "full-width space", "an ordinary space"},
    {0x3001, "Japanese comma 、", ","},
    {0x201C, "curly quote “", "a straight \""},
    {0x201D, "curly quote ”", "a straight \""},
    {0x2018, "curly quote ‘", "a straight \""},
    {0x2019, "curly quote ’", "a straight \""},
};

// Advice when the character at offset is a full-width or typographic stand-in; else empty.
std::string wideCharacterAdvice(const std::string& text, size_t offset) {
    size_t length = 0;
    // Past the end or at broken bytes the code point is 0, which matches nothing below, so the
    // advice stays empty.
    const uint32_t point = codePointAt(text, offset, length);
    // The digits lie inside the wider range tested next, so they must come first to get their own
    // wording. U+FF13 gives '0' + 3, the digit 3.
    if (point >= 0xFF10 && point <= 0xFF19) {
        return "full-width digit " + utf8(point) + ": type " + std::string(1, char('0' + point - 0xFF10));
    }
    if (point >= 0xFF01 && point <= 0xFF5E) {  // the full-width forms of ASCII
        // The block repeats ASCII from ! to ~ at a fixed distance: 0xFF1A - 0xFEE0 = 0x3A, the
        // ordinary colon.
        const char plain = static_cast<char>(point - 0xFEE0);
        return "full-width " + utf8(point) + ": type " + std::string(1, plain) + " (half-width)";
    }
    for (const WideCharacter& wide : kWideCharacters) {
        if (wide.point == point) return std::string(wide.name) + ": type " + wide.instead;
    }
    return "";
}

// The token that ends just before offset (blanks skipped): [start, end).
void tokenBefore(const std::string& text, size_t offset, size_t& start, size_t& end) {
    end = offset;
    while (end > 0 && isBlank(text[end - 1])) --end;
    // With nothing but blanks before offset, start and end are both 0 and the token is empty.
    start = end;
    if (end == 0) return;
    const char last = text[end - 1];
    if (last == '"') {
        start = end - 1;
        while (start > 0) {
            --start;
            if (text[start] != '"') continue;
            // A quote after an odd number of backslashes is escaped and belongs to the text, so
            // the search goes on. After an even number the backslashes pair off among themselves,
            // and this is the opening quote.
            size_t slashes = 0;
            while (start >= slashes + 1 && text[start - slashes - 1] == '\\') ++slashes;
            if (slashes % 2 == 0) break;
        }
    } else if (std::strchr("{}[],:", last)) {
        // A bracket, comma or colon is a token by itself. What remains is a number or a bare word,
        // which reaches back to the nearest blank, bracket, comma, colon or quote.
        start = end - 1;
    } else {
        while (start > 0 && !isBlank(text[start - 1]) && !std::strchr("{}[],:\"", text[start - 1])) --start;
    }
}

// The token quoted for a message, shortened to its first characters when it is long.
std::string excerpt(const std::string& text, size_t start, size_t end) {
    constexpr int kMostCharacters = 24;
    std::string shown;
    int characters = 0;
    for (size_t i = start; i < end; ++i) {
        // Counts only bytes that begin a character, so the cut never falls inside a UTF-8
        // sequence. The 25th character ends the excerpt; a shortened text gets a closing quote
        // again so that it still looks like one.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > kMostCharacters) {
            return shown + (text[start] == '"' ? "…\"" : "…");
        }
        shown += text[i];
    }
    return shown;
}

// Offsets of the brackets still open at offset, outermost first (texts are skipped).
std::vector<size_t> openBrackets(const std::string& text, size_t offset) {
    std::vector<size_t> open;
    bool inText = false;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        const char c = text[i];
        if (inText) {
            // Skips the character after a backslash, so that an escaped quote does not end the
            // text.
            if (c == '\\') ++i;
            else if (c == '"') inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '{' || c == '[') {
            open.push_back(i);
        } else if ((c == '}' || c == ']') && !open.empty()) {
            // Pops without comparing the kinds of bracket. The guard keeps a surplus closing
            // bracket from popping an empty list.
            open.pop_back();
        }
    }
    return open;
}

// Where the text that is open at the end of the document began.
size_t openTextStart(const std::string& text) {
    // Keeps the latest opening quote, so the result means something only when the last text is
    // really unclosed; advise calls it just for that error.
    size_t start = 0;
    bool inText = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (inText) {
            if (text[i] == '\\') ++i;
            else if (text[i] == '"') inText = false;
        } else if (text[i] == '"') {
            inText = true;
            start = i;
        }
    }
    return start;
}

// t, f and n begin true, false and null, the only bare words in JSON.
bool startsValue(char c) {
    return c == '"' || c == '{' || c == '[' || c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' ||
           c == 'n';
}

// Chooses the wording for one syntax error. It keeps references only, and the index must come from
// the same text, because offsets are used with both.
class Advisor {
public:
    Advisor(const std::string& text, const JsonIndex& index) : text_(text), index_(index) {}

    TextProblem advise(rapidjson::ParseErrorCode code, size_t offset) const;

private:
    std::string lineOf(size_t offset) const { return "line " + std::to_string(index_.position(offset).line); }
    TextProblem unclosed(size_t offset) const;
    TextProblem comma(size_t offset, bool inObject) const;

    const std::string& text_;
    const JsonIndex& index_;
};

// The document ended (or a closing bracket came) while a bracket was still open.
TextProblem Advisor::unclosed(size_t offset) const {
    const std::vector<size_t> open = openBrackets(text_, offset);
    if (open.empty()) return {offset, "the document ends too early: something is missing at its end"};
    // The innermost open bracket is blamed, at its own place and not at the end of the file. For
    // {"a": [1, 2 the finding goes to the [ at offset 6.
    const size_t at = open.back();
    const bool object = text_[at] == '{';
    return {at, std::string("this ") + (object ? "{" : "[") + " is never closed: put a " + (object ? "}" : "]") +
                    " where its " + (object ? "object" : "list") + " ends"};
}

// The parser expected a comma or the end of an object or list at offset.
TextProblem Advisor::comma(size_t offset, bool inObject) const {
    // Zero stands for the end of the text. That is unambiguous because parseForWriters refuses
    // real zero bytes before an Advisor is made.
    const char next = offset < text_.size() ? text_[offset] : '\0';
    size_t start = 0, end = 0;
    tokenBefore(text_, offset, start, end);
    const std::string after = excerpt(text_, start, end);
    if (next == '\0') return unclosed(offset);
    if (startsValue(next)) {
        const bool nextLine = index_.position(offset).line != index_.position(end).line;
        // Placed right after the previous token, where the comma belongs. If a line ends in 1
        // without its comma, the parser stops at the next line's name, but the finding goes to the
        // line with the 1.
        return {end, "a comma is missing after " + after + ": " +
                         (nextLine ? "put a comma at the end of this line"
                                   : "put a comma between it and what follows")};
    }
    // The closing bracket is of the other kind, as in {"a": 1]. Either it is the wrong character
    // or an opening one is absent earlier, so the message offers both and names the line of the
    // bracket that is open.
    if ((inObject && next == ']') || (!inObject && next == '}')) {
        const std::vector<size_t> open = openBrackets(text_, offset);
        const size_t at = open.empty() ? offset : open.back();
        return {offset, std::string("this ") + next + " closes the " + (inObject ? "{" : "[") + " of " +
                            lineOf(at) + ": close it with " + (inObject ? "}" : "]") + ", or add the missing " +
                            (inObject ? "[" : "{") + " earlier"};
    }
    return {offset, "expected a comma or a closing " + std::string(inObject ? "}" : "]") + " after " + after};
}

TextProblem Advisor::advise(rapidjson::ParseErrorCode code, size_t offset) const {
    using namespace rapidjson;
    // Comes before the parser's code, because a full-width character can raise several different
    // codes while the advice is the same for each.
    const std::string wide = wideCharacterAdvice(text_, offset);
    if (!wide.empty()) return {offset, wide};
    const char here = offset < text_.size() ? text_[offset] : '\0';

    size_t start = 0, end = 0;
    tokenBefore(text_, offset, start, end);
    // A comma before a closing bracket gives different codes in objects and lists, so it is
    // handled before the switch. In [1, 2,] the finding points at the last comma, and the second
    // tokenBefore starts at that comma to fetch the 2 for the message.
    if ((here == '}' || here == ']') && end > 0 && text_[end - 1] == ',') {
        size_t valueStart = 0, valueEnd = 0;
        tokenBefore(text_, end - 1, valueStart, valueEnd);
        return {end - 1, "remove the comma after " + excerpt(text_, valueStart, valueEnd) + ": nothing follows it in this " +
                             (here == '}' ? "object" : "list")};
    }
    switch (code) {
        case kParseErrorDocumentEmpty: return {0, "the file is empty: a document starts with { and ends with }"};
        case kParseErrorDocumentRootNotSingular:
            return {offset, "the document already ended before this (at the } or ] that closes its first {): "
                            "remove what follows, or the extra } or ] before it"};
        case kParseErrorObjectMissName:
            if (here == '\'') return {offset, "write names in double quotes (\"), not single quotes (')"};
            if (here == '\0') return unclosed(offset);
            return {offset, "a member's name must be in double quotes, for example \"stageName\": ..."};
        case kParseErrorObjectMissColon:
            // Uses the end of the name and not offset, which may already be lines further on.
            return {end, "put a colon (:) after the name " + excerpt(text_, start, end)};
        case kParseErrorObjectMissCommaOrCurlyBracket: return comma(offset, true);
        case kParseErrorArrayMissCommaOrSquareBracket: return comma(offset, false);
        case kParseErrorValueInvalid:
            if (here == '\'') return {offset, "write texts in double quotes (\"), not single quotes (')"};
            if (here == '\0') return unclosed(offset);
            // Letters, and bytes of 0x80 or more as in Japanese text, suggest a text typed without
            // quotes. Other characters go to the general message below.
            if ((here >= 'a' && here <= 'z') || (here >= 'A' && here <= 'Z') ||
                static_cast<unsigned char>(here) >= 0x80) {
                return {offset, "a text must be in double quotes: write \"...\" around it"};
            }
            return {offset, "a value is missing here: write a text in double quotes, a number, or {...} or [...]"};
        case kParseErrorStringMissQuotationMark: {
            // What the writer must find is the text's beginning, so the document is scanned again
            // for it.
            const size_t opened = openTextStart(text_);
            return {opened, "this text is never closed: put a \" at its end"};
        }
        case kParseErrorStringEscapeInvalid:
            // The reader also stops here at a control character inside a text.
            if (here == '\n' || here == '\r') {
                return {offset, "a text cannot go on over a line break: close it with \" on this line "
                                "(write \\n inside a text for a line break)"};
            }
            if (here == '\t') return {offset, "a tab inside a text: write \\t or a space"};
            if (static_cast<unsigned char>(here) < 0x20) return {offset, "a control character inside a text: delete it"};
            return {offset, "a backslash starts an escape: write \\\\ for a backslash itself, \\n for a line "
                            "break, \\\" for a double quote"};
        case kParseErrorStringUnicodeEscapeInvalidHex:
        case kParseErrorStringUnicodeSurrogateInvalid:
            return {offset, "\\u must be followed by four hexadecimal digits (or type the character itself)"};
        case kParseErrorNumberTooBig: return {offset, "this number is too big for the game"};
        case kParseErrorNumberMissFraction:
            return {offset, "a number needs digits after its point: write 1.5 or 1, not 1."};
        case kParseErrorNumberMissExponent: return {offset, "a number's exponent needs digits: write 1e3"};
        case kParseErrorTermination: return unclosed(offset);
        default: break;
    }
    // Codes without a case of their own fall back on RapidJSON's English message, so a problem
    // always has some wording.
    return {offset, std::string("not valid JSON: ") + GetParseError_En(code)};
}

}  // namespace

// The checks run from the whole file's encoding down to its syntax, because a wrong encoding would
// otherwise show up as a puzzling syntax error. problem is set only when the result is false.
bool parseForWriters(const std::string& text, JsonIndex& index, TextProblem& problem) {
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        // The caller asks the index for a position after a failure too, so it is given a text even
        // here. An empty one is enough for offset 0.
        index.parse(std::string());
        problem = {0, "the file starts with a byte order mark, which the game cannot read; save it as UTF-8 without one"};
        return false;
    }
    // Without a byte order mark, UTF-16 shows itself by exactly one zero among the first two
    // bytes, as in 7B 00 for an opening brace. This must precede the loop below, which would
    // complain of a zero byte or of bad UTF-8 instead.
    const bool utf16 = text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') ||
                                            (text[0] == '\xFE' && text[1] == '\xFF') ||
                                            (text[0] == '\0') != (text[1] == '\0'));
    if (utf16) {
        index.parse(std::string());
        problem = {0, "the file is saved as UTF-16, which the game cannot read: save the file as UTF-8"};
        return false;
    }
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        codePointAt(text, i, length);
        // A zero byte is valid UTF-8 of length 1, so it needs its own test.
        if (length == 0 || text[i] == '\0') {
            // Parses only the part before the bad byte, which holds the line breaks that lead up
            // to offset i.
            index.parse(text.substr(0, i));
            problem = {i, text[i] == '\0' ? std::string("the document holds a zero byte, which the game cannot read")
                                          : "this is not UTF-8 (the file may be saved as Shift_JIS): save the file as UTF-8"};
            return false;
        }
        // Steps over a whole character, so the next round starts at a lead byte again.
        i += length;
    }
    if (index.parse(text)) return true;
    problem = Advisor(text, index).advise(static_cast<rapidjson::ParseErrorCode>(index.syntaxErrorCode()),
                                          index.syntaxErrorOffset());
    return false;
}

}  // namespace lint
