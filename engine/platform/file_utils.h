// file_utils.h — resource search paths, the writable directory and whole-file reads and writes.
// Depends on the standard library and POSIX file calls only.
//
// Resources: a relative name is looked up as <root>/<search path>/<name> for each search path
// in order (the root itself, "", is always searched first). Absolute paths are used as given.
// NOTE: names come partly from downloaded documents, so a relative name whose ".." would climb
// out of its search directory is refused (found nowhere) rather than resolved.
#pragma once

#include <string>
#include <vector>

namespace engine {

class FileUtils {
public:
    // The directory that holds the app's resources (search paths are relative to it).
    void setResourceRoot(const std::string& dir);
    const std::string& getResourceRoot() const { return root_; }
    // Appends a search path (relative to the root, or absolute); one already listed is kept once.
    void addSearchPath(const std::string& path);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // The full path of a resource, or the empty string when no search path has it.
    std::string fullPathForFilename(const std::string& name) const;
    // The writable directory, always ending in '/'. Created when set.
    void setWritablePath(const std::string& dir);
    const std::string& getWritablePath() const { return writable_; }

    // Whole file as bytes / text; the empty string when missing or unreadable.
    // A relative name is resolved with fullPathForFilename.
    std::string getStringFromFile(const std::string& path) const;
    // True when the path (a relative name is resolved as above) is an existing regular file.
    bool isFileExist(const std::string& path) const;
    // Writes by atomic replace: a temporary file in the same directory, flushed, then renamed
    // over the target. A crash leaves the old file or the new one, never half of one.
    // Returns false on failure, leaving any old file untouched.
    bool writeStringToFile(const std::string& data, const std::string& fullPath) const;
    // Deletes a file. Returns true when a file was there and is gone.
    bool removeFile(const std::string& fullPath) const;

private:
    std::string root_;  // empty, or ending in '/'
    std::vector<std::string> searchPaths_;
    std::string writable_;
};

// Reads a whole file by its full path. Returns false (and leaves `out` empty) when it is missing
// or unreadable.
bool readFileBytes(const std::string& fullPath, std::string& out);
// Replaces a file atomically: temporary file beside it, fsync, rename, fsync of the directory.
// Returns false on failure; the old file, if any, is then untouched and no temporary is left.
bool replaceFileAtomically(const std::string& fullPath, const std::string& data);
// Removes the temporary files that atomic replaces in dir left when the process died before
// their rename (".<name>.tmp-XXXXXX"); nothing else is touched. Returns how many went.
size_t removeLeftoverTemporaries(const std::string& dir);

}  // namespace engine
