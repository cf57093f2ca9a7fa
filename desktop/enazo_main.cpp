// enazo_main.cpp — enazo: the game on the desktop host, in a window or headless.
// Takes the engine's common flags and the desktop host's flags (see --help).
#include "app/app_delegate.h"
#include "app/author_mode.h"
#include "desktop/desktop_host.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Ends the process once the game has run. Everything it keeps is on the disk by then (the run
// closed the store; the analytics log writes each line through) and the window is gone; what
// is left is memory and threads the system takes back at once, and the sound device's drain of
// its last two buffers, which nobody hears (the sound stopped with the window).
[[noreturn]] void endProcess(int code) {
#if defined(__SANITIZE_ADDRESS__)
    std::exit(code);  // the sanitizer's leak check runs at exit
#else
    std::fflush(nullptr);
    std::_Exit(code);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // The window backend itself stops the frame loop when the window is minimised and starts
    // it again when it is restored, which is all the game does on background / foreground.
    AppDelegate app;
    endProcess(desktop::runWithDesktopHost(argc, argv, "Enazo", [&app](desktop::DesktopHost& host) {
        if (host.options().author) AuthorMode::enable();
        return app.applicationDidFinishLaunching();
    }));
}
