// log.h — the engine's one log: printf-style lines on stderr.
#pragma once

namespace engine {

// Writes one line (a newline is added) to stderr, prefixed "[engine] ".
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes one line as it is, without the engine prefix (the game's own log lines).
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Detail lines: a skip that changes nothing at once, such as a host that lacks a method or a
// download that failed. Written like log lines while detail logging is on: off until a
// program turns it on, and on anywhere the environment holds ENAZO_LOG=detail (tests included).
void setDetailLogging(bool on);
void logDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
