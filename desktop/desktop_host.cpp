#include "desktop/desktop_host.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "desktop/address_layer.h"
#include "desktop/analytics_log.h"
#include "desktop/reward_video_layer.h"
#include "desktop/url_opener.h"
#include "engine/backend/application.h"
#include "engine/backend/command_line.h"
#include "engine/core/director.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scheduler.h"
#include "engine/platform/file_utils.h"
#include "engine/platform/http_client.h"
#include "engine/platform/wall_clock.h"
#include "engine/render/renderer.h"
#include "engine/widgets/label.h"
#include "host/host_methods.h"
#include "host/native_callbacks.h"
#include "remote/remote_settings.h"
#include "util/singleton.h"

namespace desktop {

namespace {

const char* const kPlaceholderFont = "Arial";

// Placeholder boxes in design space: a banner strip along the bottom, and the rectangle slot
// (a 300 x 250 ad, scaled) in the band the result, retry and trap popups leave free for it:
// below their panels and above the trap popup's close button.
const engine::Rect kBannerBox(0, 0, 640, 100);
// The ad size scaled by 1.16: 300 becomes 348 and 250 becomes 290. With x at 146 the box is
// centred on 320, the middle of the 640-wide design space.
const engine::Rect kRectangleBox(146, 228, 348, 290);

engine::Director& director() {
    return engine::Director::getInstance();
}

// The engine's window, so the dialog sits on it and SDL picks that window's system for it
// (with no parent, SDL may try a Wayland helper first and give up).
SDL_Window* gameWindow() {
    // SDL numbers its windows from 1, so trying the low ids finds the engine's window without
    // needing a handle from it. A null result leaves the dialog without a parent.
    for (Uint32 id = 1; id < 16; ++id) {
        if (SDL_Window* window = SDL_GetWindowFromID(id)) {
            return window;
        }
    }
    return nullptr;
}

// A two-button dialog; false when no dialog could be shown.
bool askWithMessageBox(const std::string& message, const std::string& positive, const std::string& negative,
                       bool& answer) {
    // The ids 0 and 1 are what SDL reports in pressed. Escape picks the negative button and Return
    // the positive one.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, negative.c_str()},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, positive.c_str()},
    };
    const SDL_MessageBoxData data = {SDL_MESSAGEBOX_INFORMATION, gameWindow(), "Enazo", message.c_str(), 2, buttons,
                                     nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        engine::log("desktop host: no dialog (%s)", SDL_GetError());
        // answer is left untouched here, so the caller's preset value stands when no dialog could
        // be shown.
        return false;
    }
    answer = pressed == 1;  // closing the dialog (-1) counts as the negative button
    return true;
}

// Paints the fill, then four border strips lying inside the box, then the label at its centre. The
// label belongs to no scene, so it is visited directly with an identity transform and box
// coordinates are used as they are.
void drawPlaceholder(engine::Renderer& renderer, const engine::Rect& box, const engine::Color4B& fill,
                     engine::Label& label) {
    const engine::Color4B border(255, 255, 255, 160);
    const float edge = 3;
    renderer.fillRect(box, fill);
    renderer.fillRect(engine::Rect(box.getMinX(), box.getMinY(), box.size.width, edge), border);
    renderer.fillRect(engine::Rect(box.getMinX(), box.getMaxY() - edge, box.size.width, edge), border);
    renderer.fillRect(engine::Rect(box.getMinX(), box.getMinY(), edge, box.size.height), border);
    renderer.fillRect(engine::Rect(box.getMaxX() - edge, box.getMinY(), edge, box.size.height), border);
    label.setPosition(box.getMidX(), box.getMidY());
    label.visit(renderer, engine::Transform(), 255);
}

// An installed game (the Debian package: <prefix>/games/enazo) keeps its resources in
// <prefix>/share/games/enazo/resources. A build tree has none there: empty, the source tree's.
std::string installedResourceRoot() {
    std::error_code ec;
    // The link gives the program's real path however it was started. For /usr/games/enazo the two
    // parent steps lead to /usr, and the result is /usr/share/games/enazo/resources. The
    // error_code forms report failure through ec instead of throwing.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    const std::filesystem::path root = program.parent_path().parent_path() / "share" / "games" / "enazo" / "resources";
    return std::filesystem::is_directory(root, ec) ? root.string() : "";
}

}  // namespace

struct DesktopHost::State : std::enable_shared_from_this<DesktopHost::State>, HostMethods::Handlers {

    HostOptions options;
    bool bannerShown = true;  // a phone shows its footer banner from launch
    // The count given by the latest setupRectangle. While it is 0, hiding the banner brings up no
    // rectangle.
    int preparedRectangles = 0;
    bool rectangleShown = false;
    std::weak_ptr<engine::Scene> rectangleScene;  // the scene the rectangle slot belongs to
    // The first scene the game ran. The launch screen hides the banner while it sets up, which
    // makes no way for a rectangle ad.
    std::weak_ptr<engine::Scene> launchScene;
    // Kept apart from launchScene because that pointer expires with the scene; testing the pointer
    // alone would make a later scene pass for the launch scene.
    bool launchSceneSeen = false;
    std::weak_ptr<RewardVideoLayer> video;
    std::string clipboard;
    std::vector<std::string> opened;
    std::vector<std::string> unopened;  // shown on the stand-in panel instead
    std::shared_ptr<engine::Label> bannerLabel;
    std::shared_ptr<engine::Label> rectangleLabel;
    std::shared_ptr<int> frameOwner = std::make_shared<int>(0);  // keeps the per-frame check alive
    // -1 matches none of the possible masks 0 to 7, so the first check requests a redraw.
    int overlayShown = -1;  // which stand-ins the last check saw (banner 1, rectangle 2, video 4)

    std::string languageCode() const {
        return options.language.empty() ? languageFromLocale() : options.language;
    }
    void open(const std::string& url) {
        std::weak_ptr<State> weak = weak_from_this();
        // The opener may report failure after open() has returned. The report is moved to the
        // engine thread, where the scene can be changed, and is dropped if the host has gone by
        // then.
        const auto unopened = [weak, url](const std::string&) {
            director().runOnEngineThread([weak, url] {
                if (const auto state = weak.lock()) state->showAddress(url);
            });
        };
        if (openAddress(options.opener, url, unopened)) {
            opened.push_back(url);
        }
    }
    // The address the desktop could not open, on a stand-in panel over the running scene.
    void showAddress(const std::string& url) {
        const auto scene = director().getRunningScene();
        // With no running scene there is nothing to attach the panel to, and the address is not
        // recorded in unopened either.
        if (!scene) return;
        std::weak_ptr<State> weak = weak_from_this();
        auto panel = AddressLayer::create(url, [weak](const std::string& text) {
            if (const auto state = weak.lock()) state->copy(text);
        });
        scene->addChild(panel, AddressLayer::kZOrder);
        unopened.push_back(url);
    }
    void copy(const std::string& text) {
        // Stored before the system clipboard is tried, so clipboard() returns the latest text even
        // without a display. The SDL call is made only when its video subsystem is up.
        clipboard = text;
        if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(clipboard.c_str()) == 0) {
            engine::log("desktop host: copied to the clipboard");
        } else {
            engine::log("desktop host: no system clipboard; the text is kept by the host");
        }
    }
    void logEvent(const char* kind, const std::string& name) {
        // Whole seconds, rounded down: 1999999 microseconds give 1.
        const int64_t now = engine::wallClockMicros() / 1000000;
        appendLine(analyticsPath(), analyticsLine(now, kind, name));
    }
    void noteLaunchScene() {
        // The first scene seen is kept for good. Both the per-frame check and hideBanner() call
        // this, because the game may hide the banner before the first check has run.
        if (launchSceneSeen) return;
        if (const auto scene = director().getRunningScene()) {
            launchScene = scene;
            launchSceneSeen = true;
        }
    }
    void hideBanner() {
        bannerShown = false;
        noteLaunchScene();
        const auto running = director().getRunningScene();
        // A rectangle needs a prepared slot and a running scene other than the launch scene. After
        // setupRectangle(2), hiding the banner during launch only hides it, while hiding it in a
        // later scene also shows the rectangle and ties it to that scene. If the launch scene is
        // gone, lock() gives null, which differs from any running scene.
        if (preparedRectangles > 0 && running && running != launchScene.lock()) {
            rectangleShown = true;
            rectangleScene = director().getRunningScene();
        }
    }
    void showVideo();
    void draw(engine::Renderer& renderer);

    // The host methods, one per row of the host table; a row left out keeps State abstract.
    void checkGDPR() override;
    void setupRectangle(int count) override;
    void setupAdgRectangle(int count) override;
    void hideFooterBanner() override;
    void showFooterBanner() override;
    void hideRectangle(int place) override;
    void shareTwitter(const std::string& text, const std::string& imagePath) override;
    void openURL(const std::string& url) override;
    bool isReadyVideo() override;
    void showVideoReward() override;
    void confirmMessage(const std::string& message, const std::string& positive, const std::string& negative) override;
    void sendScreen(const std::string& screenName) override;
    void sendRetention(const std::string& eventText) override;
    void showAdSilicon() override;
    std::string getLanguageCode() override;
    void copyToClipBoard(const std::string& text) override;
    void checkNetwork() override;
};

namespace {

// What a stand-in was asked: a detail line (ENAZO_LOG=detail), not the player's business.
void logged(const char* what) {
    engine::logDetail("desktop host: %s", what);
}

}  // namespace

void DesktopHost::State::checkGDPR() {
    const bool inEea = options.inEea;
    // A host answers later, never inside the call.
    director().runOnEngineThread([inEea] {
        if (inEea) {
            NativeCallbacks::isLocationInEEA();
        } else {
            NativeCallbacks::statusNone();
        }
    });
}

void DesktopHost::State::setupRectangle(int count) {
    preparedRectangles = count;
    engine::logDetail("desktop host: setupRectangle(%d), other rectangle id: %s", preparedRectangles,
                NativeCallbacks::useOtherRectangleId() ? "yes" : "no");
}

void DesktopHost::State::setupAdgRectangle(int) {
    logged("setupAdgRectangle: Ad Generation views prepared");
}

void DesktopHost::State::showAdSilicon() {
    logged("showAdSilicon: no interstitial on the desktop");
}

void DesktopHost::State::hideFooterBanner() {
    hideBanner();
}

void DesktopHost::State::showFooterBanner() {
    bannerShown = true;
    rectangleShown = false;
}

void DesktopHost::State::hideRectangle(int) {
    rectangleShown = false;
}

void DesktopHost::State::shareTwitter(const std::string& text, const std::string& imagePath) {
    // The web share address carries no picture; the image path only shows in the log.
    engine::logDetail("desktop host: sharing (image %s not attached on the desktop)", imagePath.c_str());
    open(twitterShareUrl(text));
}

void DesktopHost::State::openURL(const std::string& url) {
    open(url);
}

bool DesktopHost::State::isReadyVideo() {
    return options.videoReady;
}

void DesktopHost::State::showVideoReward() {
    showVideo();
}

void DesktopHost::State::confirmMessage(const std::string& message, const std::string& positive,
                                        const std::string& negative) {
    std::weak_ptr<State> weak = shared_from_this();
    director().runOnEngineThread([weak, message, positive, negative] {
        const auto state = weak.lock();
        bool answer = state ? state->options.confirmYes : false;
        if (state && !state->options.headless) {
            askWithMessageBox(message, positive, negative, answer);
        }
        if (answer) {
            NativeCallbacks::confirmPositive();
        } else {
            NativeCallbacks::confirmNegative();
        }
    });
}

void DesktopHost::State::sendScreen(const std::string& screenName) {
    logEvent("screen", screenName);
}

void DesktopHost::State::sendRetention(const std::string& eventText) {
    logEvent("retention", eventText);
}

std::string DesktopHost::State::getLanguageCode() {
    return languageCode();
}

void DesktopHost::State::copyToClipBoard(const std::string& text) {
    copy(text);
}

void DesktopHost::State::checkNetwork() {
    logged("checkNetwork: the desktop is taken to be online");
}

void DesktopHost::State::showVideo() {
    const auto scene = director().getRunningScene();
    if (!options.videoReady || !video.expired() || !scene) {
        engine::logDetail("desktop host: no reward video to show; answering adstirFailed");
        director().runOnEngineThread([] { NativeCallbacks::adstirFailed(); });
        return;
    }
    std::weak_ptr<State> weak = shared_from_this();
    auto layer = RewardVideoLayer::create([weak](bool watched) {
        if (const auto state = weak.lock()) {
            state->video.reset();  // over before anyone hears of it
        }
        engine::logDetail("desktop host: reward video %s", watched ? "watched" : "closed early");
        if (watched) {
            NativeCallbacks::adstirSuccess();
        } else {
            NativeCallbacks::adstirFailed();
        }
    });
    scene->addChild(layer, RewardVideoLayer::kZOrder);
    video = layer;
}

void DesktopHost::State::draw(engine::Renderer& renderer) {
    if (!video.expired()) {
        return;  // a video covers the whole screen, ads included
    }
    // The labels are made when first shown: a launch draws the banner's alone.
    if (rectangleShown) {
        if (!rectangleLabel) {
            rectangleLabel = engine::Label::createWithTTF("Rectangle ad\n(desktop stand-in)", kPlaceholderFont, 28,
                                                          engine::Size(0, 0), engine::TextHAlignment::Center);
        }
        // The two boxes cannot overlap: the banner ends at y 100 and the rectangle starts at 228.
        drawPlaceholder(renderer, kRectangleBox, engine::Color4B(40, 90, 160, 150), *rectangleLabel);
    }
    if (bannerShown) {
        if (!bannerLabel) {
            bannerLabel = engine::Label::createWithTTF("Footer banner (desktop stand-in)", kPlaceholderFont, 28);
        }
        drawPlaceholder(renderer, kBannerBox, engine::Color4B(40, 40, 40, 190), *bannerLabel);
    }
}

DesktopHost::DesktopHost(HostOptions options) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
}

// The host table was given a plain reference to State, so it must be emptied before state_ is
// released. The per-frame check needs no such step, as its weak pointer simply stops resolving.
DesktopHost::~DesktopHost() {
    engine::Application::setOverlayDrawer(nullptr);
    HostMethods::unregisterAll();
}

// Needs a booted engine, because it schedules a task on the director. The handlers are registered
// first, before any drawing or checking starts.
void DesktopHost::install() {
    State& s = *state_;
    std::weak_ptr<State> weak = state_;
    HostMethods::registerAll(s);

    engine::Application::setOverlayDrawer([weak](engine::Renderer& renderer) {
        if (const auto state = weak.lock()) {
            state->draw(renderer);
        }
    });
    // A rectangle slot belongs to the screen that made way for it.
    director().getScheduler().schedule(
        [weak](float) {
            const auto state = weak.lock();
            if (!state) return;
            state->noteLaunchScene();
            // Compares by identity, so a slot is also dropped when its scene has been destroyed
            // and another one runs. A rectangle left from the previous screen disappears without a
            // call from the game.
            if (state->rectangleShown && state->rectangleScene.lock() != director().getRunningScene()) {
                state->rectangleShown = false;
            }
            // The stand-ins are drawn over the game: a change among them is a frame to draw.
            const int shown = (state->bannerShown ? 1 : 0) | (state->rectangleShown ? 2 : 0) |
                              (state->video.expired() ? 0 : 4);
            // Redraws are requested on a change, not on each frame. A video starting over the
            // banner moves the mask from 1 to 5, and one redraw follows.
            if (shown != state->overlayShown) {
                state->overlayShown = shown;
                director().setNeedsRedraw();
            }
        },
        s.frameOwner, 0, UINT32_MAX, 0, "desktop_host_slots");
}

const HostOptions& DesktopHost::options() const {
    return state_->options;
}

bool DesktopHost::isBannerShown() const {
    return state_->bannerShown;
}

bool DesktopHost::isRectangleShown() const {
    return state_->rectangleShown;
}

int DesktopHost::preparedRectangles() const {
    return state_->preparedRectangles;
}

bool DesktopHost::isVideoPlaying() const {
    return !state_->video.expired();
}

const std::string& DesktopHost::clipboard() const {
    return state_->clipboard;
}

const std::vector<std::string>& DesktopHost::openedAddresses() const {
    return state_->opened;
}

const std::vector<std::string>& DesktopHost::unopenedAddresses() const {
    return state_->unopened;
}

std::string DesktopHost::languageCode() const {
    return state_->languageCode();
}

// Asked of the engine's file utilities on each call, so the engine must be available when an event
// is logged.
std::string DesktopHost::analyticsPath() {
    return director().getFileUtils().getWritablePath() + "analytics.log";
}

int runWithDesktopHost(int argc, char** argv, const std::string& windowTitle,
                       const std::function<bool(DesktopHost&)>& onLaunched) {
    const char* program = argc > 0 && argv[0] ? argv[0] : "enazo";
    const auto usage = [program](FILE* to) {
        std::fprintf(to, "usage: %s [flags]\n%s%s", program, engine::commonFlagsUsage().c_str(),
                     hostFlagsUsage().c_str());
    };
    engine::AppConfig config;
    config.windowTitle = windowTitle;
    config.resourceRoot = installedResourceRoot();
    const engine::CommandLine common = engine::parseCommonFlags(argc, argv, config);
    HostOptions options;
    HostFlags flags = common.ok ? parseHostFlags(common.rest, options) : HostFlags{false, common.error, {}};
    if (flags.ok && flags.rest.size() == 1 && (flags.rest[0] == "--help" || flags.rest[0] == "-h")) {
        usage(stdout);
        return 0;
    }
    if (flags.ok && !flags.rest.empty()) {
        flags.ok = false;
        flags.error = "unknown argument \"" + flags.rest[0] + "\"";
    }
    if (!flags.ok) {
        std::fprintf(stderr, "%s: %s\n", program, flags.error.c_str());
        usage(stderr);
        return 2;
    }
    options.headless = config.headless;
    RemoteSettings& info = Singleton<RemoteSettings>::getInstance();
    if (!options.configHost.empty()) {
        info.configHost = options.configHost;
    }
    if (!options.consentHost.empty()) {
        info.consentHost = options.consentHost;
    }
    if (options.connectTimeoutSeconds > 0) {
        info.connectTimeoutSeconds = options.connectTimeoutSeconds;
    }
    if (options.requestTimeoutSeconds > 0) {
        info.requestTimeoutSeconds = options.requestTimeoutSeconds;
    }
    // The console is the player's as much as the developer's: what the stand-ins were asked
    // and the skips that change nothing at once wait for ENAZO_LOG=detail, and a line that
    // every screen would write again is written twice at most.
    engine::setRepeatedLinesFolded(true);
    DesktopHost host(options);
    return engine::Application::run(config, [&host, &onLaunched, &options] {
        // The HTTP client is made anew at boot, so the extra authority and the proxy are given after it.
        if (!options.caFile.empty()) engine::Director::getInstance().getHttpClient().setExtraCaFile(options.caFile);
        if (!options.proxy.empty()) engine::Director::getInstance().getHttpClient().setProxy(options.proxy);
        host.install();
        return onLaunched(host);
    });
}

}  // namespace desktop
