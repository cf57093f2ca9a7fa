#include "catalogue/builtin_catalogue.h"

namespace {

// The English string table's "app_name".
const char* const kEnglishDocument = "enazo_riddles_en";

}  // namespace

std::string builtinCatalogueDocument(const std::string& appName) {
    return appName == kEnglishDocument ? builtinEnglishDocument() : builtinJapaneseDocument();
}
