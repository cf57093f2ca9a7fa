// studio_files.h — what the studio may write and how: a file name inside one of the folders the
// server was started on (never one that climbs out by "..", an absolute path or a symbolic
// link), a picture checked to be a whole PNG of the size the game draws it at, and a save that
// replaces the file atomically and keeps the version before it.
// Depends on the engine's file utilities and image decoder.
#pragma once

#include <string>

namespace studio {

// The full path of `relative` inside `folder`, or the empty string with the reason in `why`
// when it is empty, absolute, holds a ".." or "." part, a backslash or a control byte, or when
// an existing part of it (the file itself or a folder on the way) is a symbolic link.
std::string pathInside(const std::string& folder, const std::string& relative, std::string& why);

// A picture file name as documents give it: "name.png" of letters, digits, '_', '-', '.'.
bool isPictureName(const std::string& name);

// True when bytes are one well-formed PNG (signature, chunks with right CRCs, IHDR first, IEND
// last, pixels that decode) of width x height; else false with the reason in `why`.
bool checkPng(const std::string& bytes, int width, int height, std::string& why);

// Writes data over path atomically, first keeping what was there as path + ".previous".
// Returns false with the reason in `why`; the old file is then untouched.
bool saveKeepingPrevious(const std::string& path, const std::string& data, std::string& why);

// Hex SHA-256 of data: the revision of a document as the studio last read it.
std::string revisionOf(const std::string& data);

// Bytes as lower-case hex.
std::string hexOf(const unsigned char* bytes, size_t size);

}  // namespace studio
