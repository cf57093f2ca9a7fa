// app_delegate.h — what the game does when the engine has finished launching, and when the
// app goes to the background and comes back. Depends on the Director, the catalogue and game
// managers (first-boot seeding), NativeManager, SoundManager, Localize, the scene changes and
// the scenes they open.
#pragma once

class AppDelegate {
public:
    // Sets up the view and the search paths, seeds the progress store on the first boot (or
    // shows the launch interstitial on later boots), preloads the sound and runs the splash
    // scene. Returns true.
    bool applicationDidFinishLaunching();
    // Stops the frame loop; nothing else (no audio call).
    void applicationDidEnterBackground();
    // Restarts the frame loop; nothing else.
    void applicationWillEnterForeground();

    // Tells the screens below how the scenes they go back to are opened (util/scene_changes.h).
    static void installSceneOpeners();
    // Hands Localize the language the host names (the game asks the host once per launch).
    static void installLanguage();
};
