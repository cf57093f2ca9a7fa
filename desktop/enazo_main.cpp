// enazo_main.cpp — enazo: the game on the desktop host, in a window or headless.
// Takes the engine's common flags and the desktop host's flags (see --help).
#include "app/app_delegate.h"
#include "app/author_mode.h"
#include "desktop/desktop_host.h"

int main(int argc, char** argv) {
    // The window backend itself stops the frame loop when the window is minimised and starts
    // it again when it is restored, which is all the game does on background / foreground.
    AppDelegate app;
    return desktop::runWithDesktopHost(argc, argv, "Enazo",
                                       [&app](desktop::DesktopHost& host) {
                                           if (host.options().author) AuthorMode::enable();
                                           return app.applicationDidFinishLaunching();
                                       });
}
