// near_miss.h — what a writer most likely meant: the nearest name to a mistyped one ("did you
// mean ..."), and whether a hint is a picture's web address with a mistyped scheme (which the
// game would show as a text hint) or holds "http" without being an address (which the game
// would try to download). Standard library only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lint {

// Number of single-character edits (letters compared without case) between a and b.
size_t editDistance(const std::string& a, const std::string& b);

// The candidate nearest to name within two edits (and not name itself), or empty.
std::string closestName(const std::string& name, const std::vector<std::string>& candidates);

// True for "http://..." and "https://..." with no blank or control character.
bool isWebAddress(const std::string& text);

// What the writer must change in a hint that the game would misread, or empty: a hint that
// holds "http" but is no address, or an address whose scheme is mistyped ("htps://...").
std::string hintAddressProblem(const std::string& hint);

}  // namespace lint
