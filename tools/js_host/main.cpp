// enazo-js-host FILE: writes the browser page's host table script to FILE. Exit code 1 when the
// table holds a signature the page cannot take or the file cannot be written; 2 for bad arguments.
#include <cstdio>
#include <fstream>

#include "tools/js_host/js_host.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argc > 0 ? argv[0] : "enazo-js-host");
        return 2;
    }
    std::string error;
    const std::string script = js_host::hostScript(error);
    if (!error.empty()) {
        std::fprintf(stderr, "enazo-js-host: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << script;
    out.close();
    if (!out) {
        std::fprintf(stderr, "enazo-js-host: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
