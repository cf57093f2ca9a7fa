// log.h — the engine's one log: printf-style lines on stderr.
#pragma once

namespace engine {

// Writes one line (a newline is added) to stderr, prefixed "[engine] ".
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes one line as it is, without the engine prefix (the game's own log lines).
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Detail lines: what a developer looks for but a player need not read, such as a host that
// lacks a method, a download that failed, or what a platform stand-in was asked. Written like
// log lines while detail logging is on: off until a program turns it on, and on anywhere the
// environment holds ENAZO_LOG=detail (tests included).
void setDetailLogging(bool on);
void logDetail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Folding (off until a program turns it on): a line written before is written once more with
// a note that it repeats, and never again in this process, so a console stays readable when
// every screen asks the same thing.
void setRepeatedLinesFolded(bool on);

}  // namespace engine
