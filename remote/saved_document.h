// saved_document.h — "data.json" in the writable directory: the configuration document the game
// last took, which a launch without a new one plays. Its one name, its reading and its writing.
// Depends on the engine's file utilities.
//
// A SavedDocument is only a path: a copy may be read and written on any thread.
#pragma once

#include <cstddef>
#include <string>

class SavedDocument {
public:
    // "data.json" in the writable directory (ask on the engine thread).
    static SavedDocument inWritableDirectory();

    const std::string& path() const { return path_; }
    // True when a document has been saved.
    bool exists() const;
    // Its size in bytes; 0 when none is saved.
    size_t size() const;
    // The saved bytes; the empty string when none are saved or they cannot be read.
    std::string read() const;
    // Puts `bytes` in place of the saved document, whole or not at all (a crash leaves the old
    // file or the new one). False, the old file untouched, when it cannot be written.
    bool replace(const std::string& bytes) const;

private:
    explicit SavedDocument(std::string path) : path_(std::move(path)) {}
    std::string path_;
};
