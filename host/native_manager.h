// native_manager.h — every call from the game into the platform host, by method name and JNI
// signature, through the engine's host channel. A method the host lacks is skipped silently.
// Answers come back as custom events posted by the native callbacks (native_callbacks.h).
#pragma once

#include <functional>
#include <string>

class NativeManager {
public:
    // The screens that have a host ad slot; passed to the host as a Java int.
    enum RectanglePlace : int { TrapPopup = 1, RetryScreen = 2, ResultScreen = 3 };

    // The host activity class whose static methods are called.
    static const char* const kActivityClass;

    static void checkStartGDPR();
    static void setupRectangle(int count);
    static void showRectangle(RectanglePlace place, float offset);
    static void hideRectangle(RectanglePlace place);
    static void hideBanner();
    static void showBanner();
    static void shareTwitter(const std::string& message, const std::string& imagePath,
                             const std::function<void()>& completion);
    static void openURL(const std::string& url);
    static bool isReadyVideo();
    static void showVideoReward();
    static void confirmMessage(const std::string& message, const std::string& positive,
                               const std::string& negative);
    static void sendScreen(const std::string& screenName);
    static void sendRetention(const std::string& eventText);
    static void showAdSilicon();
    static std::string getLanguageCode();
    static void copyToClipBoard(const std::string& text);
};
