/*
 * Formats printf-style messages and sends them to stderr through one shared writer, with detail
 * lines behind a process-wide switch.
 */
#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// One line on stderr: the prefix, the formatted text, a newline.
void writeLine(const char* prefix, const char* format, va_list args) {
    std::fputs(prefix, stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
}

bool& detailLogging() {
    // The initialiser runs on the first call only, so the environment is read once and a value
    // stored later by setDetailLogging stays in force.
    static bool on = [] {
        const char* level = std::getenv("ENAZO_LOG");
        return level && std::strcmp(level, "detail") == 0;
    }();
    return on;
}

}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine("[engine] ", format, args);
    va_end(args);
}

void setDetailLogging(bool on) {
    detailLogging() = on;
}

void logDetail(const char* format, ...) {
    // Returning before va_start leaves no argument list to close and skips the cost of formatting.
    if (!detailLogging()) return;
    va_list args;
    va_start(args, format);
    writeLine("[engine] ", format, args);
    va_end(args);
}

void logLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine("", format, args);
    va_end(args);
}

}  // namespace engine
