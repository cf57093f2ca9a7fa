// file_utils.h — resource search paths, the writable directory and whole-file reads and writes.
// Depends on the standard library only.
//
// Resources: a relative name is looked up as <root>/<search path>/<name> for each search path
// in order (the root itself, "", is always searched first). Absolute paths are used as given.
#pragma once

#include <string>
#include <vector>

namespace engine {

class FileUtils {
public:
    // The directory that holds the app's resources (search paths are relative to it).
    void setResourceRoot(const std::string& dir);
    const std::string& getResourceRoot() const { return root_; }
    // Appends a search path (relative to the root, or absolute).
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
    bool isFileExist(const std::string& path) const;
    // Writes by atomic replace: a temporary file in the same directory, flushed, then renamed
    // over the target. A crash leaves the old file or the new one, never half of one.
    // Returns false on failure, leaving any old file untouched.
    bool writeStringToFile(const std::string& data, const std::string& fullPath) const;
    bool removeFile(const std::string& fullPath) const;

private:
    std::string root_;
    std::vector<std::string> searchPaths_;
    std::string writable_;
};

}  // namespace engine
