/*
 * Turns command-line arguments into HostOptions and hands back the ones it does not know, in
 * order, for another parser. The arguments are walked once, and the first bad value ends the walk
 * with a message naming the flag. Values are checked by small helpers before they are stored.
 * Language names from --lang and locales from the environment go through the same edition table,
 * so both end as the same codes.
 */
#include "desktop/host_flags.h"

#include <cctype>
#include <cstdlib>

#include "desktop/url_opener.h"

namespace desktop {

namespace {

// The game's editions: the code the host reports for each, and the names people give the
// language (ISO 639's "ja", the game's own "jp"). A locale's language part is matched against
// these names.
struct Edition {
    // The value that ends up in HostOptions::language.
    const char* code;
    // Used for the text of error messages; names are not matched against it.
    const char* language;
    // Must be lower case, because they are compared with a lower-cased language part. The first is
    // listed plainly and the others in brackets.
    std::vector<const char*> names;
};
// A new row here extends --lang, the locale lookup and the error text together. The text in
// hostFlagsUsage is separate and has to be edited by hand.
const std::vector<Edition>& editions() {
    static const std::vector<Edition> known = {{"jp", "Japanese", {"ja", "jp"}}, {"en", "English", {"en"}}};
    return known;
}

// The language part of a name or a locale, lower case: "ja_JP.UTF-8", "en-US" and "EN" give
// "ja", "en" and "en".
std::string languagePart(const std::string& name) {
    // With none of these characters present, find_first_of gives npos and the whole name is kept,
    // so "en" stays "en" and "C.UTF-8" becomes "C".
    std::string part = name.substr(0, name.find_first_of("_-.@"));
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast to unsigned char first.
    for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return part;
}

// The edition's code for a language name or a locale; empty when the game has no such edition.
std::string editionFor(const std::string& name) {
    const std::string part = languagePart(name);
    for (const Edition& edition : editions()) {
        for (const char* known : edition.names) {
            // The whole part has to match: "ja_JP" gives "ja" and finds the Japanese edition,
            // while "jap" or "japanese" finds none.
            if (part == known) return edition.code;
        }
    }
    return "";
}

// "ja (or jp) Japanese, en English".
std::string editionList() {
    std::string list;
    for (const Edition& edition : editions()) {
        if (!list.empty()) list += ", ";
        for (size_t i = 0; i < edition.names.size(); ++i) {
            list += i == 0 ? edition.names[i] : std::string(" (or ") + edition.names[i] + ")";
        }
        list += std::string(" ") + edition.language;
    }
    return list;
}

// "none", or a proxy URL of a kind libcurl speaks: http://, https://, socks4://, socks4a://,
// socks5:// or socks5h://, with something after it.
bool isProxySetting(const std::string& value) {
    if (value == "none") {
        return true;
    }
    for (const char* scheme : {"http://", "https://", "socks4://", "socks4a://", "socks5://", "socks5h://"}) {
        const std::string prefix = scheme;
        if (value.size() > prefix.size() && value.compare(0, prefix.size(), prefix) == 0) {
            // White space anywhere refuses the value. Host and port are not checked further.
            return value.find_first_of(" \t\r\n") == std::string::npos;
        }
    }
    return false;
}

// Whole seconds from 1 to an hour; 0 when the text is anything else.
long parseSeconds(const std::string& text) {
    // Four characters are enough for 3600 and keep strtol far from overflow. Signs, spaces and
    // fractions fail the digit test: "-5" and "1.5" give 0, and so does "00060" for its length,
    // while "0060" gives 60.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    const long seconds = std::strtol(text.c_str(), nullptr, 10);
    // Four digits still allow 3601 to 9999, which are refused here.
    return seconds <= 3600 ? seconds : 0;
}

}  // namespace

// Options are written as the walk goes, so after a failure the flags before the bad one have
// already taken effect; check ok before using them. When a flag is repeated, the last one wins.
HostFlags parseHostFlags(const std::vector<std::string>& args, HostOptions& options) {
    HostFlags result;
    auto fail = [&result](const std::string& error) {
        result.ok = false;
        result.error = error;
        return result;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // Keep this list in step with the branches below: a flag listed here without its own
        // branch would fall into the last one and be stored as the consent host.
        const bool takesValue = flag == "--region" || flag == "--confirm" || flag == "--lang" ||
                                flag == "--config-host" || flag == "--consent-host" || flag == "--ca-file" ||
                                flag == "--proxy" || flag == "--connect-timeout" || flag == "--request-timeout";
        if (flag == "--no-video") {
            options.videoReady = false;
            continue;
        }
        if (flag == "--author") {
            options.author = true;
            continue;
        }
        if (!takesValue) {
            result.rest.push_back(flag);
            continue;
        }
        // Checked before the index moves, so reading the value cannot run past the end.
        if (i + 1 >= args.size()) {
            return fail(flag + " needs a value");
        }
        // Moving the index here keeps the loop from reading the value as a flag of its own.
        const std::string& value = args[++i];
        if (flag == "--region") {
            if (value != "eea" && value != "other") {
                return fail("--region takes eea or other, not \"" + value + "\"");
            }
            options.inEea = value == "eea";
        } else if (flag == "--confirm") {
            if (value != "yes" && value != "no") {
                return fail("--confirm takes yes or no, not \"" + value + "\"");
            }
            options.confirmYes = value == "yes";
        } else if (flag == "--lang") {
            // Stores the edition's code instead of the text given: "JP", "ja" and "ja_JP.UTF-8"
            // all become "jp".
            const std::string code = editionFor(value);
            if (code.empty()) {
                return fail("--lang takes an edition: " + editionList() + " (a locale such as ja_JP.UTF-8 or en-US "
                            "too), not \"" + value + "\"");
            }
            options.language = code;
        } else if (flag == "--ca-file") {
            // The path is stored as given; the file is not looked at here.
            options.caFile = value;
        } else if (flag == "--proxy") {
            if (!isProxySetting(value)) {
                return fail("--proxy takes none or a proxy address (http://host:port, socks5h://...), not \"" + value +
                            "\"");
            }
            options.proxy = value;
        } else if (flag == "--connect-timeout" || flag == "--request-timeout") {
            const long seconds = parseSeconds(value);
            // 0 in the options means "keep the build setting", so an explicit 0 is refused along
            // with malformed text.
            if (seconds == 0) {
                return fail(flag + " takes whole seconds from 1 to 3600, not \"" + value + "\"");
            }
            (flag == "--connect-timeout" ? options.connectTimeoutSeconds : options.requestTimeoutSeconds) = seconds;
        } else {
            // Just --config-host and --consent-host get this far.
            if (!isWebAddress(value)) {
                return fail(flag + " takes an http:// or https:// address, not \"" + value + "\"");
            }
            (flag == "--config-host" ? options.configHost : options.consentHost) = value;
        }
    }
    return result;
}

std::string hostFlagsUsage() {
    return "  --region eea|other  what the consent check answers (default other)\n"
           "  --confirm yes|no    the answer to dialogs when there is no window (default yes)\n"
           "  --no-video          no reward video is ready\n"
           "  --author            writer's mode: R (and the studio's saves) reload the document and\n"
           "                      pictures and come back to the same section; every section opens\n"
           "                      (progress kept); the studio's Play this section opens one\n"
           "  --lang LANGUAGE     the edition: ja (or jp) Japanese, en English, or a locale such as\n"
           "                      ja_JP.UTF-8 (default: from the locale; English unless it is Japanese)\n"
           "  --config-host URL   base address of the configuration document\n"
           "  --consent-host URL  base address of the consent texts\n"
           "  --ca-file FILE      one more certificate authority to trust (the content server's)\n"
           "  --proxy URL|none    the proxy of every request, or none (default: https_proxy and the like)\n"
           "  --connect-timeout S connect time-out of the launch requests, in seconds\n"
           "  --request-timeout S whole-request time-out of the launch requests, in seconds\n";
}

std::string languageFromLocale() {
    // POSIX order of precedence: the first of these that is set decides.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to nothing counts as unset, and the next one is tried.
        if (value && value[0] != '\0') {
            const std::string code = editionFor(value);
            // The first non-empty variable decides even when the game has no edition for it: with
            // LC_ALL=C and LANG=ja_JP.UTF-8 the answer is "en".
            return code.empty() ? "en" : code;
        }
    }
    return "en";
}

}  // namespace desktop
