#include "util/localize.h"

#include <map>

#include "engine/core/director.h"
#include "engine/platform/file_utils.h"
#include "util/util_string.h"

namespace {

// The language code set at start; the base language until then.
std::string& language() {
    static std::string code = Localize::kBaseLanguage;
    return code;
}

// Key → raw value (escapes still in), filled by the first load that finds entries.
std::map<std::string, std::string>& cache() {
    static std::map<std::string, std::string> table;
    return table;
}

std::string tableFileName(const std::string& languageCode) {
    if (languageCode == Localize::kBaseLanguage) {
        return "Localizable.strings";
    }
    return "Localizable_" + languageCode + ".strings";
}

// Fills the cache from the table of the language. A missing or empty file leaves the
// cache empty, so the next lookup tries again.
void loadTable() {
    engine::FileUtils& files = engine::Director::getInstance().getFileUtils();
    const std::string path = files.fullPathForFilename(tableFileName(language()));
    if (path.empty()) {
        return;
    }
    std::string text = files.getStringFromFile(path);
    // Some editors start UTF-8 files with a byte order mark; it would otherwise stick to the
    // first key and hide it.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text.erase(0, 3);
    }
    for (const std::string& entry : Localize::split(text, ";")) {
        const std::vector<std::string> pieces = Localize::split(entry, "=");
        if (pieces.size() >= 2) {
            cache().emplace(pieces[0], pieces[1]);  // the first occurrence of a key wins
        }
    }
}

// Replaces each backslash-n with a line feed, left to right.
std::string unescapeLineFeeds(std::string value) {
    for (size_t p = value.find("\\n"); p != std::string::npos; p = value.find("\\n", p + 1)) {
        value.replace(p, 2, "\n");
    }
    return value;
}

}  // namespace

std::string Localize::getString(const std::string& key) {
    if (cache().empty()) {
        loadTable();
    }
    const auto found = cache().find(key);
    if (found == cache().end()) {
        return std::string();
    }
    return unescapeLineFeeds(found->second);
}

std::string Localize::getImagePath(const std::string& name) {
    const std::string& code = language();
    const std::string directory = code == Localize::kBaseLanguage ? std::string("image") : "image_" + code;
    return directory + "/" + name;
}

std::vector<std::string> Localize::split(const std::string& text, const std::string& delimiter) {
    return UtilString::splitToVector(text, delimiter);
}

std::string Localize::trim(const std::string& text, const std::string& characters) {
    return UtilString::trim(text, characters);
}

bool Localize::hasTable(const std::string& languageCode) {
    return !engine::Director::getInstance().getFileUtils().fullPathForFilename(tableFileName(languageCode)).empty();
}

void Localize::setLanguage(const std::string& languageCode) {
    language() = languageCode;
    cache().clear();
}

void Localize::clearCache() {
    cache().clear();
    language() = Localize::kBaseLanguage;
}
