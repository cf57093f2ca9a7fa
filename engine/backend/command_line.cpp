/*
 * Splits a program's arguments into the flags shared by engine programs, written straight into the
 * caller's AppConfig, and the rest, handed back in order for the program's own parsing. The argc
 * form builds a vector and calls the vector form, which walks it once and takes the next argument
 * as the value of a flag that needs one. The first bad flag ends the walk, and the config keeps
 * what earlier flags had set.
 */
#include "engine/backend/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "engine/backend/application.h"

namespace engine {

namespace {

bool parseFrameCount(const std::string& s, unsigned& out) {
    // The digit check comes first because strtoul alone would accept leading spaces and a sign,
    // turning "-1" into a huge number. "007" passes as 7.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    unsigned long v = std::strtoul(s.c_str(), nullptr, 10);
    // errno catches a number too big for unsigned long; the cap then keeps the cast to unsigned
    // from losing digits. On failure out is left as it was.
    if (errno != 0 || v > 100000000ul) return false;
    out = unsigned(v);
    return true;
}

// The directory as a full path, from the current directory when relative; "" when the
// current directory cannot be read.
std::string fullDirectoryPath(const std::string& dir) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(dir, ec);
    // The tidying works on the text alone: from /home/a, "../b" becomes "/home/b" whether or not
    // that folder exists.
    return ec ? std::string() : full.lexically_normal().string();
}

}  // namespace

CommandLine parseCommonFlags(const std::vector<std::string>& args, AppConfig& config) {
    CommandLine result;
    auto fail = [&](const std::string& why) {
        result.ok = false;
        result.error = why;
        return result;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool takesValue = a == "--frames" || a == "--screenshot" || a == "--script" || a == "--renderer" ||
                          a == "--resources" || a == "--writable";
        if (a == "--headless") {
            config.headless = true;
            continue;
        }
        if (!takesValue) {
            result.rest.push_back(a);
            continue;
        }
        // An empty value counts as missing, but one that looks like a flag is taken: "--script
        // --headless" makes "--headless" the script path.
        if (i + 1 >= args.size() || args[i + 1].empty()) return fail(a + " needs a value");
        const std::string& value = args[++i];
        if (a == "--frames") {
            if (!parseFrameCount(value, config.frames)) return fail("--frames needs a whole number, not '" + value + "'");
        } else if (a == "--renderer") {
            if (value == "auto") {
                config.drawing = WindowDrawing::automatic;
            } else if (value == "gpu") {
                config.drawing = WindowDrawing::gpu;
            } else if (value == "software") {
                config.drawing = WindowDrawing::software;
            } else {
                return fail("--renderer is auto, gpu or software, not '" + value + "'");
            }
        } else if (a == "--resources" || a == "--writable") {
            const std::string full = fullDirectoryPath(value);
            if (full.empty()) return fail(a + " '" + value + "': the current directory cannot be read");
            (a == "--resources" ? config.resourceRoot : config.writablePath) = full;
        } else if (a == "--screenshot") {
            config.screenshotPath = value;
        } else {
            config.scriptPath = value;
        }
    }
    return result;
}

CommandLine parseCommonFlags(int argc, char** argv, AppConfig& config) {
    std::vector<std::string> args;
    // A null entry becomes an empty argument, since a std::string must not be built from a null
    // pointer.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return parseCommonFlags(args, config);
}

std::string commonFlagsUsage() {
    return "  --headless          run without a window (off-screen, manual clock)\n"
           "  --frames N          stop after N frames\n"
           "  --screenshot FILE   write a PNG of the last frame\n"
           "  --script FILE       play an input script (tap, drag, pinch, wait, screenshot)\n"
           "  --renderer KIND     draw the window through auto (the GPU, or software where OpenGL\n"
           "                      itself draws on the CPU), gpu or software\n"
           "  --resources DIR     the resources folder (default: the one installed with the game)\n"
           "  --writable DIR      where the settings, data.json and downloads go\n"
           "                      (default: $XDG_DATA_HOME/enazo or ~/.local/share/enazo)\n";
}

}  // namespace engine
