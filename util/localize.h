// localize.h — every visible text and every picture path, in the player's language.
// The language code is handed over once at start (the app asks the host's "getLanguageCode");
// "jp" is the base language and the one used until then.
// Strings come from "Localizable.strings" (jp) or "Localizable_<code>.strings", found through
// the search paths; images live under "image/" (jp) or "image_<code>/".
// Depends on the engine's file utilities and UtilString.
//
// NOTE: the first lookup that finds entries fixes the table until the language is set again;
// until then, a missing or empty table is read again on every lookup.
#pragma once

#include <string>
#include <vector>

class Localize {
public:
    // The language of the base tables ("Localizable.strings", "image/").
    static constexpr const char* kBaseLanguage = "jp";

    // The value of key in the player's language; the empty text when absent. "\n" in a value
    // becomes a line feed.
    static std::string getString(const std::string& key);
    // "<image directory>/<name>" for the current language (nothing is looked up on disk).
    static std::string getImagePath(const std::string& name);
    // The table loader's splitter: UtilString::splitToVector's rules.
    static std::vector<std::string> split(const std::string& text, const std::string& delimiter);
    // The table loader's trimmer: UtilString::trim.
    static std::string trim(const std::string& text, const std::string& characters);
    // True when the resources hold the string table of languageCode.
    static bool hasTable(const std::string& languageCode);
    // The language of every later lookup (the empty code included: "Localizable_.strings");
    // forgets the loaded table.
    static void setLanguage(const std::string& languageCode);
    // Forgets the loaded table and goes back to the base language (tests; the game loads the
    // table once per process).
    static void clearCache();
};
