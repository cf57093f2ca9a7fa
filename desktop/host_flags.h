// host_flags.h — the desktop host's settings and the command-line flags that set them:
//   --region eea|other      what checkGDPR answers (default other: no consent needed)
//   --confirm yes|no        the answer to confirmation dialogs when there is no window (default yes)
//   --no-video              no reward video is ready (isReadyVideo answers false)
//   --author                the writer's mode (app/author_mode.h): R and the studio reload
//   --lang LANGUAGE         the edition: ja or jp, en, or a locale (ja_JP.UTF-8, en-US); the host
//                           reports its code ("jp", "en"); anything else is refused with the list
//   --config-host URL       where the configuration document comes from (default: build setting)
//   --consent-host URL      where the consent texts come from (default: build setting)
//   --ca-file FILE          one more certificate authority to trust (the content server's)
//   --proxy URL|none        the proxy of every request, or none (default: from the environment)
//   --connect-timeout S     connect time-out of the launch requests (default: build setting)
//   --request-timeout S     whole-request time-out of the launch requests (default: build setting)
// Depends on the standard library only.
#pragma once

#include <string>
#include <vector>

namespace desktop {

struct HostOptions {
    bool inEea = false;
    bool confirmYes = true;
    bool videoReady = true;
    bool author = false;      // the writer's mode: R and the studio reload, every section opens
    std::string language;     // an edition's code ("jp", "en"); empty: languageFromLocale()
    std::string configHost;   // empty: keep the build setting
    std::string consentHost;  // empty: keep the build setting
    std::string caFile;       // empty: the system's authorities only
    std::string proxy;        // a proxy URL or "none"; empty: the environment's (https_proxy, ...)
    long connectTimeoutSeconds = 0;  // 0: keep the build setting
    long requestTimeoutSeconds = 0;  // 0: keep the build setting
    bool headless = false;    // set from the engine's --headless
    // The program that opens addresses, found on PATH and started without a shell.
    std::string opener = "xdg-open";
};

struct HostFlags {
    bool ok = true;
    std::string error;              // what was wrong, when !ok
    std::vector<std::string> rest;  // arguments that are not host flags, in order
};

// Reads the host flags into options and hands back everything else.
HostFlags parseHostFlags(const std::vector<std::string>& args, HostOptions& options);
// One line per host flag, for a program's usage text.
std::string hostFlagsUsage();
// The edition of the locale (LC_ALL, else LC_MESSAGES, else LANG): "jp" when it is Japanese,
// "en" otherwise (English, or a language the game has no edition for).
std::string languageFromLocale();

}  // namespace desktop
