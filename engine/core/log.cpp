#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace engine {

namespace {

// Past this many different lines, new ones are written without being remembered, so a
// program that logs ever-new text keeps a bounded memory.
constexpr size_t kRememberedLines = 4096;

struct Folding {
    std::mutex mutex;  // worker threads log too
    bool on = false;
    std::unordered_map<std::string, int> timesWritten;
};

Folding& folding() {
    static Folding state;
    return state;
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

// One line on stderr: the prefix, the formatted text, a newline; folded when that is on.
void writeLine(const char* prefix, const char* format, va_list args) {
    if (!format) format = "";
    // Most lines fit the stack buffer; a longer one is formatted again at its full length.
    char shortText[512];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(shortText, sizeof shortText, format, args);
    std::string line(prefix);
    if (length > 0 && static_cast<size_t>(length) < sizeof shortText) {
        line.append(shortText, static_cast<size_t>(length));
    } else if (length > 0) {
        const size_t start = line.size();
        line.resize(start + static_cast<size_t>(length) + 1);
        std::vsnprintf(&line[start], static_cast<size_t>(length) + 1, format, again);
        line.resize(start + static_cast<size_t>(length));
    }
    va_end(again);
    Folding& state = folding();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.on) {
        auto seen = state.timesWritten.find(line);
        if (seen == state.timesWritten.end()) {
            if (state.timesWritten.size() < kRememberedLines) state.timesWritten.emplace(line, 1);
        } else if (seen->second++ == 1) {
            line += " (this line repeats; later repeats are not shown)";
        } else {
            return;
        }
    }
    line.push_back('\n');
    std::fputs(line.c_str(), stderr);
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

void setRepeatedLinesFolded(bool on) {
    Folding& state = folding();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.on = on;
    state.timesWritten.clear();
}

}  // namespace engine
