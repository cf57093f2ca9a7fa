/*
 * Guesses what a mistyped word or address was meant to be. Edit distance is the common measure:
 * closestName uses it to pick a candidate, and hintAddressProblem to choose between http and
 * https. A hint passes through isWebAddress first, then addressStart looks for a damaged scheme,
 * and last comes the plain search for "http".
 */
#include "tools/lint/near_miss.h"

#include <algorithm>
#include <cctype>

namespace lint {

// Levenshtein distance kept in a single row: after round i, row[j] is the distance between the
// first i bytes of a and the first j of b. "htps" to "https" gives 1. Bytes are compared, so
// replacing one kana can cost up to three edits.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten; it is the diagonal of the next column.
            const size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // The cheapest of dropping a byte of a, inserting one of b, or replacing one, which is
            // free when they match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string closestName(const std::string& name, const std::vector<std::string>& candidates) {
    std::string closest;
    size_t best = 3;  // suggest only near misses
    for (const std::string& candidate : candidates) {
        const size_t distance = editDistance(name, candidate);
        // A name that differs only in case has distance 0 and is suggested. On a tie the earlier
        // candidate stays.
        if (candidate != name && distance < best) {
            best = distance;
            closest = candidate;
        }
    }
    return closest;
}

bool isWebAddress(const std::string& text) {
    for (const std::string prefix : {"http://", "https://"}) {
        if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size()) continue;
        return std::none_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
    }
    return false;
}

namespace {

// The scheme-like start of a text that looks like an address ("htps://", "http:/", "ttps//"),
// or empty.
std::string addressStart(const std::string& hint) {
    if (std::any_of(hint.begin(), hint.end(), [](unsigned char c) { return c <= 0x20; })) return "";
    size_t letters = 0;
    while (letters < hint.size() && std::isalpha(static_cast<unsigned char>(hint[letters]))) ++letters;
    if (letters < 3 || letters > 8) return "";
    size_t end = letters;
    // A semicolon passes for a colon, and below a backslash for a slash, as likely typing slips.
    const bool colon = end < hint.size() && (hint[end] == ':' || hint[end] == ';');
    if (colon) ++end;
    const size_t slashesFrom = end;
    while (end < hint.size() && (hint[end] == '/' || hint[end] == '\\')) ++end;
    const size_t slashes = end - slashesFrom;
    // "htps:/x" passes with one slash thanks to its colon; "http//x" needs both of its slashes;
    // "and/or" is rejected.
    if (slashes == 0 || (!colon && slashes < 2)) return "";  // "word/word" is no address
    return hint.substr(0, end);
}

}  // namespace

std::string hintAddressProblem(const std::string& hint) {
    if (isWebAddress(hint)) return "";
    const std::string start = addressStart(hint);
    const bool hasHttp = hint.find("http") != std::string::npos;
    if (!start.empty()) {
        size_t letters = 0;
        while (std::isalpha(static_cast<unsigned char>(start[letters]))) ++letters;
        const std::string scheme = start.substr(0, letters);
        // "htps" is 1 edit from https and 2 from http, so https is suggested; "htp" is nearer to
        // http. A tie goes to https.
        const std::string meant =
            editDistance(scheme, "https") <= editDistance(scheme, "http") ? "https://" : "http://";
        const std::string effect = hasHttp ? "the game tries to download it as a picture and fails"
                                           : "the game shows it as a text hint";
        return "looks like a picture's address but starts with \"" + start + "\", so " + effect + ": type \"" +
               meant + "\"";
    }
    if (hasHttp) {
        const bool blank = std::any_of(hint.begin(), hint.end(), [](unsigned char c) { return c <= 0x20; });
        return std::string("holds \"http\", so the game downloads it as a picture, but it is not an http(s) address: ") +
               (blank && hint.compare(0, 4, "http") == 0 ? "remove the spaces and line breaks from the address"
                                                         : "reword the hint without \"http\", or give only the address");
    }
    return "";
}

}  // namespace lint
