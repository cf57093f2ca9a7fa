// enazo-java-skeleton OUTDIR: writes the Java host classes of the game's host table under
// OUTDIR (jp/quorvane/enazo/AppActivity.java, .../Reachability.java, and the game's entry
// .../HeadlessGame.java), each saying which thread may call what. Exit code 1 when the
// table holds a signature Java cannot spell or a file cannot be written; 2 for bad arguments.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/java_skeleton/java_skeleton.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argc > 0 ? argv[0] : "enazo-java-skeleton");
        return 2;
    }
    std::string error;
    const auto sources = java_skeleton::skeletonSources(error);
    if (!error.empty()) {
        std::fprintf(stderr, "enazo-java-skeleton: %s\n", error.c_str());
        return 1;
    }
    for (const auto& [relative, text] : sources) {
        const std::filesystem::path path = std::filesystem::path(argv[1]) / relative;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (ec || !out) {
            std::fprintf(stderr, "enazo-java-skeleton: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
