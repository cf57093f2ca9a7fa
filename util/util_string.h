// util_string.h — trimming and splitting of the short comma-separated texts the game keeps in
// the settings store (and of the string tables, through Localize), and percent-encoding for
// the addresses the game builds. Depends on nothing.
#pragma once

#include <string>
#include <vector>

class UtilString {
public:
    // The characters the splitter trims from every piece: space, tab, vertical tab, carriage
    // return, line feed, double quote and single quote.
    static const char* const kTrimCharacters;

    // text without its leading and trailing characters from `characters`; the empty text when
    // every character is in the set.
    static std::string trim(const std::string& text, const std::string& characters);
    // The pieces of text between delimiters, each trimmed of kTrimCharacters, in order.
    // NOTE: a delimiter at the start of what is left yields no piece, so empty fields vanish
    // ("1,,2" gives 1 and 2), while a field of only trim characters yields an empty piece
    // ("1, ,2" gives 1, "" and 2). An empty delimiter splits nothing.
    static std::vector<std::string> splitToVector(const std::string& text, const std::string& delimiter);
    // Fills a format that comes from a string table without handing it to printf: each
    // "%<conversion>" ('d' or 's') takes the next of values, "%%" is "%", and everything else,
    // placeholders beyond the values included, stays as written.
    static std::string fillPlaceholders(const std::string& format, char conversion,
                                        const std::vector<std::string>& values);
    // text for a URL: letters, digits, '-', '_', '~' and the characters of `alsoPlain` as they
    // are, every other byte as %XX (upper-case hex).
    static std::string percentEncoded(const std::string& text, const char* alsoPlain);
};
