/*
 * Builds new strings from its inputs, working byte by byte and keeping no state between calls.
 * Splitting cuts at delimiters first and passes each piece through the trimmer afterwards, so
 * quotes don't protect a delimiter inside them. Filling and encoding each make one pass from left
 * to right.
 */
#include "util/util_string.h"

#include <cstring>

const char* const UtilString::kTrimCharacters = " \t\v\r\n\"'";

std::string UtilString::trim(const std::string& text, const std::string& characters) {
    const size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos) {
        return std::string();
    }
    // A character outside the set exists by now, so this search can't fail; "  ab " gives first 2,
    // last 3 and length 2.
    const size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> UtilString::splitToVector(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    std::string rest = text;
    if (!delimiter.empty()) {
        for (size_t p = rest.find(delimiter); p != std::string::npos; p = rest.find(delimiter)) {
            if (p > 0) {
                pieces.push_back(trim(rest.substr(0, p), kTrimCharacters));
            }
            // The whole delimiter is skipped, so a delimiter of several characters leaves none
            // of itself at the front of the next piece.
            rest.erase(0, p + delimiter.size());
        }
    }
    // Text ending in a delimiter leaves nothing here, so "1,2," gives two pieces.
    if (!rest.empty()) {
        pieces.push_back(trim(rest, kTrimCharacters));
    }
    return pieces;
}

std::string UtilString::fillPlaceholders(const std::string& format, char conversion,
                                         const std::vector<std::string>& values) {
    std::string out;
    size_t filled = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == conversion && filled < values.size()) {
                // The value goes straight to the output and isn't scanned again, so a "%d" inside
                // it stays literal.
                out += values[filled++];
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

std::string UtilString::percentEncoded(const std::string& text, const char* alsoPlain) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // strchr also matches the terminating zero, so without the c != 0 test a zero byte would
        // pass as plain instead of becoming %00.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '~' || (c != 0 && std::strchr(alsoPlain, c) != nullptr);
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // c is unsigned, so both indexes stay within 0 to 15; byte 0xE3 gives "%E3".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}
