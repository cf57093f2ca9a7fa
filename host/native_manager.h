// native_manager.h — every call from the game into the platform host, each a row of the host
// table (host_methods.h). A method the host lacks is skipped.
// Answers come back as custom events posted by the native callbacks (native_callbacks.h).
// Depends on the host table and FiveRectangleManager.
#pragma once

#include <functional>
#include <string>

class NativeManager {
public:
    // The screens that have a host ad slot; passed to the host as a Java int.
    enum RectanglePlace : int { TrapRectangle = 1, RetryRectangle = 2, ResultRectangle = 3 };

    // Asks the host for the consent region; it answers with isLocationInEEA or statusNone.
    // The three requests that wait for an answer return false when the host lacks the method
    // or it failed (threw): no answer will come.
    static bool checkGDPR();
    // What the configuration says about the rectangle ads.
    struct RectangleSetup {
        bool adGeneration = false;      // the Ad Generation views are set up too
        bool otherRectangleId = false;  // what useOtherRectangleId answers the host from now on
    };
    // Prepares count rectangle views: host setupRectangle, setupAdgRectangle when the setup
    // asks for Ad Generation, then the Five kit.
    static void setupRectangle(int count, const RectangleSetup& setup);
    // The otherRectangleId of the last setup (false before any). Any thread may ask.
    static bool usesOtherRectangleId();
    // Makes way for a screen's rectangle slot: only hides the footer banner (place and offset
    // are not passed on).
    static void showRectangle(RectanglePlace place, float offset);
    // Hides the rectangle of place, then shows the footer banner (also when the first is missing).
    static void hideRectangle(RectanglePlace place);
    // Hides / shows the footer banner.
    static void hideBanner();
    static void showBanner();
    // Shares the text and image; runs completion right after the host call, and not at all when
    // the host lacks the method.
    static void shareTwitter(const std::string& message, const std::string& imagePath,
                             const std::function<void()>& completion);
    // Opens the address outside the app.
    static void openURL(const std::string& url);
    // True when a reward video can be shown now; false when the host lacks the method.
    static bool isReadyVideo();
    // Plays a reward video; the outcome arrives as adstir_callback_sccess / _failed.
    static bool showVideoReward();
    // Shows a two-button dialog; the answer arrives as confirm_positive / confirm_negative.
    static bool confirmMessage(const std::string& message, const std::string& positive,
                               const std::string& negative);
    // Reports an analytics screen name / a retention event.
    static void sendScreen(const std::string& screenName);
    static void sendRetention(const std::string& eventText);
    // Shows the launch interstitial.
    static void showAdSilicon();
    // The device language as the host names it; empty when the host lacks the method.
    static std::string getLanguageCode();
    // Places the text on the clipboard.
    static void copyToClipBoard(const std::string& text);
};
