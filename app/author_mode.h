// author_mode.h — the puzzle writer's reload. With author mode on, key R fetches the
// configuration document again, reloads the catalogue from it and shows a fresh stage list;
// progress stays as it was, since it lives in the settings store.
// Depends on RemoteSettings (the fetch), the catalogue, the stage scene, Localize (the document's
// name) and the engine's key events.
#pragma once

class AuthorMode {
public:
    // The key that reloads.
    static constexpr const char* kReloadKey = "r";

    // Turns author mode on: from now on the reload key reloads (registered on the Director's
    // event dispatcher, so a Director reset turns it off again).
    static void enable();
    // What the reload key does. Nothing while the splash scene is up (it loads the catalogue
    // itself) or while a reload is under way. When the fetch fails, or brings something that
    // is not a catalogue document, the saved document is loaded again, as at a launch.
    static void reload();
    // True from a reload key press until its stage list is shown.
    static bool isReloading();
};
