#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

void log(const char* format, ...) {
    std::fputs("[engine] ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

namespace {

bool& detailLogging() {
    static bool on = [] {
        const char* level = std::getenv("ENAZO_LOG");
        return level && std::strcmp(level, "detail") == 0;
    }();
    return on;
}

}  // namespace

void setDetailLogging(bool on) {
    detailLogging() = on;
}

void logDetail(const char* format, ...) {
    if (!detailLogging()) return;
    std::fputs("[engine] ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

void logLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

}  // namespace engine
