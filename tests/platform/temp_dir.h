// temp_dir.h — a fresh directory under /tmp for one test, removed with everything in it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform_test {

class TempDir {
public:
    TempDir() {
        std::string pattern = "/tmp/enazo-platform-XXXXXX";
        path_ = mkdtemp(&pattern[0]) ? pattern + "/" : "";
    }
    ~TempDir() {
        if (path_.empty()) return;
        nftw(path_.c_str(),
             [](const char* p, const struct stat*, int, FTW*) {
                 ::remove(p);  // best effort: a leftover in /tmp is harmless
                 return 0;
             },
             16, FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory, ending in '/'.
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + name; }

    // Names in a directory of this tree (default: the top), without "." and "..".
    std::vector<std::string> list(const std::string& sub = "") const {
        std::vector<std::string> names;
        if (DIR* dir = opendir((path_ + sub).c_str())) {
            while (dirent* e = readdir(dir)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(dir);
        }
        return names;
    }

    // Writes a file (creating its directories); returns its full path.
    std::string put(const std::string& name, const std::string& content) const {
        const std::string full = path_ + name;
        for (size_t slash = path_.size(); (slash = full.find('/', slash)) != std::string::npos; ++slash) {
            ::mkdir(full.substr(0, slash).c_str(), 0755);
        }
        if (FILE* f = std::fopen(full.c_str(), "wb")) {
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        }
        return full;
    }

private:
    std::string path_;
};

}  // namespace platform_test
