// sanitizer_lines.h — what a test captured from stderr, without the lines a sanitizer adds
// (its reports, stack frames and summaries), so a test comparing the game's own log lines
// passes under make sanitize too.
#pragma once

#include <sstream>
#include <string>

namespace test_support {

inline std::string withoutSanitizerLines(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const bool sanitizer = line.find(": runtime error: ") != std::string::npos ||
                               line.compare(0, 2, "==") == 0 || line.compare(0, 9, "SUMMARY: ") == 0 ||
                               line.compare(0, 5, "    #") == 0;
        if (!sanitizer) out += line + "\n";
    }
    if (!text.empty() && text.back() != '\n' && !out.empty()) out.pop_back();
    return out;
}

}  // namespace test_support
