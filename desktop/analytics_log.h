// analytics_log.h — the desktop stand-in for the analytics service: one JSON line per screen
// name or retention event, appended to "analytics.log" in the writable directory.
// Depends on POSIX file calls.
#pragma once

#include <cstdint>
#include <string>

namespace desktop {

// text as a JSON string literal, quotes included. Bytes that are not UTF-8 become U+FFFD, so
// the line stays valid JSON whatever the game sends.
std::string jsonString(const std::string& text);
// The line for one event: {"time":<unix seconds>,"event":"<kind>","name":"<name>"} and '\n'.
std::string analyticsLine(int64_t unixSeconds, const std::string& kind, const std::string& name);
// Appends one line to the file (created when missing) in a single write. Returns false (and
// logs) when the file cannot be written.
bool appendLine(const std::string& path, const std::string& line);

}  // namespace desktop
