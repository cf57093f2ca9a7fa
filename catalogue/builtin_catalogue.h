// builtin_catalogue.h — the sample configuration document (content/enazo/enazo_riddles.json),
// built into the game so that a first launch without the network still has puzzles. Only its
// catalogue is read, and only while no document has ever been saved; the settings it carries
// are never taken from it.
#pragma once

#include <string>

// The document's bytes, exactly as in the file the game was built from.
std::string builtinCatalogueDocument();
