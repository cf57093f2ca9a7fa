// desktop_host.h — the platform host for a desktop player: a handler for every row of the host
// table (host/host_methods.h), registered on the engine's host channel, plus visible stand-ins
// for what a phone would show (ad placeholders, a reward video countdown, a two-button dialog). Depends on the engine (Director, Application, widgets),
// the game's native callbacks and RemoteSettings, and SDL2 (message box, clipboard).
//
// What each method does here:
//   checkGDPR            next frame: isLocationInEEA (--region eea) or statusNone
//   hideFooterBanner /   the footer banner strip at the bottom goes / comes back. A hide once
//   showFooterBanner     rectangles are set up makes way for the rectangle slot mid-screen,
//                        which goes on hideRectangle, showFooterBanner or a scene change
//   setupRectangle,      log (setupRectangle also asks useOtherRectangleId)
//   setupAdgRectangle,
//   showAdSilicon
//   confirmMessage       next frame: an SDL message box in a window; headless, --confirm
//   isReadyVideo         true unless --no-video
//   showVideoReward      a countdown layer ending in adstirSuccess, or adstirFailed when closed
//   openURL              http, https and mailto through xdg-open, without a shell; others refused.
//                        Where xdg-open is missing or fails, a stand-in panel shows the address
//                        with a copy button (and the log names it)
//   shareTwitter         opens the web share address with the text
//   copyToClipBoard      the system clipboard (kept by the host too)
//   sendScreen /         one JSON line each in analytics.log in the writable directory
//   sendRetention
//   getLanguageCode      "jp" for a Japanese locale, else "en"; --lang overrides
//   checkNetwork         log
// The placeholders are drawn above the game and never take touches.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/host_flags.h"

namespace desktop {

class DesktopHost {
public:
    explicit DesktopHost(HostOptions options);
    // Unregisters the methods and the placeholder drawer.
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Registers the methods on the Director's current host channel, the placeholder drawer and
    // the slots' per-frame bookkeeping.
    // NOTE: call it after the engine has booted: Director::reset drops every host handler.
    void install();

    const HostOptions& options() const;
    // What the stand-ins show now.
    bool isBannerShown() const;
    bool isRectangleShown() const;
    int preparedRectangles() const;
    bool isVideoPlaying() const;
    // The text last placed on the clipboard.
    const std::string& clipboard() const;
    // Addresses handed to the opener, oldest first.
    const std::vector<std::string>& openedAddresses() const;
    // Addresses the opener could not open, shown on the stand-in panel instead, oldest first.
    const std::vector<std::string>& unopenedAddresses() const;
    // What getLanguageCode answers.
    std::string languageCode() const;
    // The analytics file in the writable directory.
    static std::string analyticsPath();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Reads the engine's common flags and the host flags from main's arguments, points RemoteSettings at
// the hosts given, boots the engine with a desktop host installed and calls onLaunched. Returns
// the process exit code: 2 (usage on stderr) for bad flags, 0 after --help.
int runWithDesktopHost(int argc, char** argv, const std::string& windowTitle,
                       const std::function<bool(DesktopHost&)>& onLaunched);

}  // namespace desktop
