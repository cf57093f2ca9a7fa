// five_ad.h — platform stand-in for the Five ad network's client kit, which has no desktop
// build. It does no advertising: it records what the game told it (and logs it), so tests and
// the desktop host can see the set-up. Depends on the engine log.
#pragma once

#include <set>
#include <string>
#include <utility>

// The kit's configuration: the application id and the ad formats to load.
struct FiveAdConfig {
    explicit FiveAdConfig(std::string applicationId) : appId(std::move(applicationId)) {}

    std::string appId;
    std::set<int> formats;  // the kit's own format numbers
};

class FiveAd {
public:
    // The kit's number of the format the rectangle slots use.
    static constexpr int kRectangleFormat = 7;

    // Records the configuration (the real kit starts here).
    static void initialize(const FiveAdConfig& config);
    // Records whether ads may be loaded; ignored (and logged) before initialize.
    static void enableLoading(bool enable);

    // What the stand-in was told so far.
    static int initializeCount();
    // The configuration of the last initialize (an empty one before any).
    static const FiveAdConfig& lastConfig();
    static bool isLoadingEnabled();
    // Forgets everything (tests).
    static void reset();
};
