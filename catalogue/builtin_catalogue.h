// builtin_catalogue.h — the sample configuration documents of both editions
// (content/enazo/enazo_riddles.json and enazo_riddles_en.json), built into the game so that a
// first launch without the network still has puzzles in the player's language. Only the
// catalogue is read, and only while no document has ever been saved; the settings it carries
// are never taken from it.
#pragma once

#include <string>

// The built-in document of the edition whose string table names `appName` ("app_name"); the
// Japanese one, the base edition, for any other name.
std::string builtinCatalogueDocument(const std::string& appName);

// Each document's bytes, exactly as in the file the game was built from.
std::string builtinJapaneseDocument();
std::string builtinEnglishDocument();
