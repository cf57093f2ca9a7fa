// log.h — the engine's one log: printf-style lines on stderr.
#pragma once

namespace engine {

// Writes one line (a newline is added) to stderr, prefixed "[engine] ".
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes one line as it is, without the engine prefix (the game's own log lines).
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
