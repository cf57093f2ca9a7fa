// command_line.h — the flags every engine program shares (the gallery, the game):
//   --headless              run without a window (off-screen drawing, manual clock)
//   --frames N              stop after N frames
//   --screenshot FILE       write a PNG of the last frame
//   --script FILE           play an input script (see input_script.h)
//   --renderer KIND         how the window is drawn: auto, gpu or software (see sdl_renderer.h)
//   --resources DIR         the resources root (default: the program's own)
//   --writable DIR          the writable directory (default: the platform's)
// A relative DIR is taken from the current directory once, here: the engine then works with
// the full path, wherever the process goes. Depends on application.h.
#pragma once

#include <string>
#include <vector>

namespace engine {

struct AppConfig;

struct CommandLine {
    bool ok = true;
    std::string error;              // what was wrong, when !ok
    std::vector<std::string> rest;  // arguments that are not common flags, in order
};

// Reads the common flags into config and hands back everything else for the program's own.
CommandLine parseCommonFlags(const std::vector<std::string>& args, AppConfig& config);
// Same from main's arguments (argv[0] is skipped).
CommandLine parseCommonFlags(int argc, char** argv, AppConfig& config);
// One line per common flag, for a program's usage text.
std::string commonFlagsUsage();

}  // namespace engine
