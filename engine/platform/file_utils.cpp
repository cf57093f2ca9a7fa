/*
 * Finds resources by name and reads, replaces and cleans up files with plain POSIX calls. A
 * relative name goes through fullPathForFilename, which refuses names that climb out and then
 * tries the root and the search paths in order; an absolute path skips that lookup. Writes end in
 * replaceFileAtomically, whose temporary names follow a pattern that removeLeftoverTemporaries
 * recognises after a crash, so both depend on the same suffix constant. The stored root and
 * writable directory are empty or end in a slash, which lets the code join paths by plain
 * concatenation.
 */
#include "engine/platform/file_utils.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/log.h"

namespace engine {

namespace {

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// An atomic replace writes ".<name>" + kTemporarySuffix beside <name>; mkostemp fills the Xs
// with letters and digits.
constexpr char kTemporarySuffix[] = ".tmp-XXXXXX";
// Leaves out the terminating NUL: 5 fixed characters and 6 Xs make 11.
constexpr size_t kTemporarySuffixLength = sizeof kTemporarySuffix - 1;

bool isLeftoverTemporary(const std::string& name) {
    // The shortest match is a dot, one character of name and the 11 of the suffix, 13 in all. For
    // ".a.tmp-Ab12Cd" the suffix starts at 2, ".tmp-" matches there and the last six characters
    // are checked one by one.
    if (name.size() < 2 + kTemporarySuffixLength || name[0] != '.') return false;
    const size_t suffix = name.size() - kTemporarySuffixLength;
    if (name.compare(suffix, 5, kTemporarySuffix, 5) != 0) return false;
    for (size_t i = suffix + 5; i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

std::string withSlash(const std::string& dir) {
    // An empty directory stays empty; a slash added here would turn a relative name into one at
    // the filesystem root.
    if (dir.empty() || dir.back() == '/') return dir;
    return dir + "/";
}

// True when the relative name stays inside the directory it is looked up in: every ".." must
// be matched by a directory named before it.
bool staysInside(const std::string& name) {
    // The system calls take c_str() and stop at a NUL, so the path used would differ from the one
    // checked here.
    if (name.find('\0') != std::string::npos) return false;
    int depth = 0;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        // Depth counts the directories entered so far. "a/../b" goes 1, 0, 1 and passes;
        // "a/../../b" goes 1, 0, -1 and is refused at once, even if later parts would climb back
        // in. Empty parts and "." leave the depth alone.
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

bool statMode(const std::string& path, mode_t& mode) {
    struct stat st;
    // stat() follows symbolic links, so the mode is that of the target. Any failure, such as a
    // directory that may not be searched, counts the same as a missing file.
    if (::stat(path.c_str(), &st) != 0) return false;
    mode = st.st_mode;
    return true;
}

bool exists(const std::string& path) {
    mode_t mode;
    return statMode(path, mode);
}

bool isRegularFile(const std::string& path) {
    mode_t mode;
    return statMode(path, mode) && S_ISREG(mode);
}

// mkdir -p. Returns true when the directory exists afterwards.
bool makeDirectories(const std::string& dir) {
    std::string path;
    size_t start = 0;
    while (start < dir.size()) {
        size_t end = dir.find('/', start);
        if (end == std::string::npos) end = dir.size();
        path = dir.substr(0, end);
        // For "/a/b" the prefixes are "", "/a" and "/a/b"; the empty one before the leading slash
        // is skipped. EEXIST is accepted even if the name belongs to a plain file, which is why
        // the type is checked after the loop.
        if (!path.empty() && ::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
        start = end + 1;
    }
    mode_t mode;
    return statMode(dir, mode) && S_ISDIR(mode);
}

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // write() may take only part of the data, so the next round starts after the bytes already
        // taken. A signal that interrupts it before any byte is written is no failure.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A rename is an entry in the directory, so it may be lost in a power cut until the directory
// itself is flushed. The result is not reported, as the file has been replaced by then.
void syncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void FileUtils::setResourceRoot(const std::string& dir) { root_ = withSlash(dir); }

void FileUtils::addSearchPath(const std::string& path) {
    if (path.empty()) return;  // the root is always searched first anyway
    for (const auto& existing : searchPaths_) {
        if (existing == path) return;
    }
    searchPaths_.push_back(path);
}

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return "";
    // Only existence is tested, so a directory is found too; isFileExist narrows that to regular
    // files.
    if (isAbsolute(name)) return exists(name) ? name : "";
    if (!staysInside(name)) {
        log("refusing resource name that leaves its directory: %s", name.c_str());
        return "";
    }
    std::string candidate = root_ + name;
    if (exists(candidate)) return candidate;
    for (const auto& dir : searchPaths_) {
        // With root "/app/res/", search path "img" and name "a.png" this gives
        // "/app/res/img/a.png". An absolute search path is used without the root.
        candidate = (isAbsolute(dir) ? withSlash(dir) : root_ + withSlash(dir)) + name;
        if (exists(candidate)) return candidate;
    }
    return "";
}

void FileUtils::setWritablePath(const std::string& dir) {
    writable_ = withSlash(dir);
    if (!writable_.empty() && !makeDirectories(writable_)) {
        log("cannot create the writable directory %s: %s", writable_.c_str(), std::strerror(errno));
    }
}

std::string FileUtils::getStringFromFile(const std::string& path) const {
    const std::string full = isAbsolute(path) ? path : fullPathForFilename(path);
    std::string data;
    // The result is ignored because readFileBytes leaves data empty on failure. A caller that must
    // tell an empty file from a failed read has to call readFileBytes itself.
    if (!full.empty()) readFileBytes(full, data);
    return data;
}

bool FileUtils::isFileExist(const std::string& path) const {
    const std::string full = isAbsolute(path) ? path : fullPathForFilename(path);
    return !full.empty() && isRegularFile(full);
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& fullPath) const {
    return replaceFileAtomically(fullPath, data);
}

bool FileUtils::removeFile(const std::string& fullPath) const {
    return !fullPath.empty() && ::unlink(fullPath.c_str()) == 0;
}

bool readFileBytes(const std::string& fullPath, std::string& out) {
    out.clear();
    int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // Checks the opened descriptor rather than the path, so the type and size belong to the very
    // file that is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // The size is only a hint to avoid regrowing; the loop reads to the end of the file even if
    // its length has changed since.
    out.reserve(static_cast<size_t>(st.st_size));
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

bool replaceFileAtomically(const std::string& fullPath, const std::string& data) {
    // back() needs a non-empty string, which isAbsolute has already established.
    if (!isAbsolute(fullPath) || fullPath.back() == '/') {
        log("refusing to write to %s: not a full file path", fullPath.c_str());
        return false;
    }
    // "/data/save.bin" splits into "/data/" and "save.bin", giving the template
    // "/data/.save.bin.tmp-XXXXXX". The temporary shares the directory because rename() cannot
    // cross filesystems.
    const std::string dir = fullPath.substr(0, fullPath.rfind('/') + 1);
    const std::string base = fullPath.substr(dir.size());
    std::string tmp = dir + "." + base + kTemporarySuffix;
    // mkostemp overwrites the Xs in place, so from here on tmp holds the real name that rename and
    // unlink need.
    int fd = ::mkostemp(&tmp[0], O_CLOEXEC);
    if (fd < 0) {
        log("cannot write %s: %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    // mkostemp makes the file private; keep the old file's mode, or the usual one for a new file.
    mode_t mode = 0644;
    struct stat st;
    if (::stat(fullPath.c_str(), &st) == 0) mode = st.st_mode & 07777;
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on a file with missing contents.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    // close() and unlink() may overwrite errno before it is logged.
    int savedErrno = errno;
    // close() stands first so that the descriptor is released even when an earlier step failed.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), fullPath.c_str()) != 0) {
        savedErrno = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        log("cannot write %s: %s", fullPath.c_str(), std::strerror(savedErrno));
        return false;
    }
    syncDirectory(dir);
    return true;
}

// Call this while no replace is running in dir: a temporary still being written has the same form
// of name and would be removed as well.
size_t removeLeftoverTemporaries(const std::string& dir) {
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return 0;
    const std::string prefix = withSlash(dir);
    size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string path = prefix + entry->d_name;
        if (isLeftoverTemporary(entry->d_name) && isRegularFile(path) && ::unlink(path.c_str()) == 0) {
            ++removed;
        }
    }
    ::closedir(listing);
    if (removed > 0) log("removed %zu unfinished file(s) left in %s", removed, dir.c_str());
    return removed;
}

}  // namespace engine
