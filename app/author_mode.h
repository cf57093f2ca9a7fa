// author_mode.h — the puzzle writer's game (--author). Key R fetches the configuration document
// again, forgets the pictures read so far, reloads the catalogue and comes back to the same
// stage and section; the player's progress stays as it was, since it lives in the settings
// store. Every locked stage and section opens at its first press, without writing any progress.
// With a content server started with --studio, the game also asks it four times a second what
// changed: a save or a new picture reloads as R does, "Play this section" opens that section,
// and the lint's first error in the document is shown at the top of the game window.
// Depends on RemoteSettings (the fetch), the catalogue, the stage and play scenes, Localize (the
// document's name) and the engine's key events, scheduler, HTTP client and texture cache.
#pragma once

#include <string>

class AuthorMode {
public:
    // The key that reloads.
    static constexpr const char* kReloadKey = "r";
    // What the game asks the content server for: the studio's play request, a count of changes
    // and the lint's first error of the document named by "?document=<category>/<name>.json".
    static constexpr const char* kStudioPath = "/studio/api/author";
    static constexpr float kPollSeconds = 0.25f;
    // The node at the top of the running scene that shows the document's first error.
    static constexpr const char* kFindingName = "author_finding";

    // Turns author mode on: from now on the reload key reloads and the studio is asked (both
    // registered on the Director, so a Director reset turns them off again).
    static void enable();
    // What the reload key does. Nothing while the splash scene is up (it loads the catalogue
    // itself) or while a reload is under way. When the fetch fails, or brings something that
    // is not a catalogue document, the saved document is loaded again, as at a launch.
    static void reload();
    // Reloads as R does, then opens that section of that stage over the stage scene.
    static void reloadAndOpen(int stageId, int sectionId);
    // True from a reload until its screen is shown.
    static bool isReloading();
    // The text shown at the top of the game window ("" when nothing is shown).
    static std::string shownFinding();
};
