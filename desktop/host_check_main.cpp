// host_check_main.cpp — enazo-host-check: boots the engine with the desktop host and shows one
// button per row of the host table (host/host_methods.h), each node named as its method so a
// script presses it by name ("press openURL"). A button calls the game's own bridge
// (NativeManager, ReachabilityManager) and shows the answer and each event the host posts back.
// Takes the engine's common flags and the desktop host's flags (see --help).
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "desktop/desktop_host.h"
#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/events/event_dispatcher.h"
#include "engine/events/touch.h"
#include "engine/platform/file_utils.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/label.h"
#include "host/host_methods.h"
#include "host/native_callbacks.h"
#include "host/native_manager.h"
#include "host/reachability_manager.h"
#include "util/utility.h"

namespace {

using engine::Color4B;
using engine::Vec2;

// Addresses that stay on this machine, so pressing the buttons sends nothing out.
const char* const kOpenableUrl = "http://127.0.0.1:9/enazo-host-check";
// Its scheme is none of http, https and mailto, the ones the host opens, so this address shows the
// refusal.
const char* const kRefusedUrl = "file:///etc/passwd";

// What pressing each row's button does: calls the bridge and says what came back. A row
// without its press leaves the check screen abstract, so it fails to compile.
class Presses {
public:
    virtual ~Presses() = default;
#define ENAZO_HOST_CHECK_PRESS(name, hostClass, signature, comment) virtual std::string name() = 0;
    ENAZO_HOST_METHODS(ENAZO_HOST_CHECK_PRESS)
#undef ENAZO_HOST_CHECK_PRESS

    std::string press(HostMethods::Id id) {
        // There is no default case. Cases and pure virtuals come from the same table, so a new row
        // adds both at once, and the class below has to gain an override before it compiles.
        switch (id) {
// Uses just the row's name. The row openURL becomes "case HostMethods::Id::openURL: return
// openURL();", where the call lands in the derived class.
#define ENAZO_HOST_CHECK_CASE(name, hostClass, signature, comment) \
    case HostMethods::Id::name:                                    \
        return name();
            ENAZO_HOST_METHODS(ENAZO_HOST_CHECK_CASE)
#undef ENAZO_HOST_CHECK_CASE
        }
        // Reached when id matches no row. The empty string makes the log show the method name
        // alone.
        return std::string();
    }
};

// Draws the check screen and implements one press per table row. Its listeners and its scheduled
// update hold a plain this pointer, so the object has to stay alive for as long as the scene can
// deliver touches, events or frames.
class CheckScreen : public Presses {
public:
    CheckScreen(desktop::DesktopHost& host, const std::shared_ptr<engine::Scene>& scene) : host_(host), scene_(scene) {}

    // Call once, after construction and before the scene runs. The order matters: note() writes to
    // log_ and showStatus() to status_, so both labels must exist before either is called.
    void build() {
        const auto title = Utility::createCustomLabel("Desktop host check", 36, 0, Color4B(255, 220, 120, 255));
        title->setPosition(320, 1100);
        scene_->addChild(title);
        log_ = Utility::createCustomLabel("", 20, 600, Color4B::WHITE);
        // Top-left anchor: the text grows downwards from y 1070 as lines are added, and its first
        // line stays put.
        log_->setAnchorPoint(Vec2(0, 1));
        log_->setPosition(20, 1070);
        scene_->addChild(log_);
        status_ = Utility::createCustomLabel("", 20, 600, Color4B(150, 220, 255, 255));
        // Bottom-left anchor, so text that wraps grows upwards from y 112.
        status_->setAnchorPoint(Vec2(0, 0));
        status_->setPosition(20, 112);
        scene_->addChild(status_);

        for (size_t i = 0; i < HostMethods::kMethodCount; ++i) {
            addButton(HostMethods::kMethods[i], buttonCentre(i));
        }
        // Each listener copies its own event pointer; a reference to the loop variable would
        // dangle once the loop ends. The listeners are tied to scene_.
        for (const char* event : {HostEvents::kAdstirSuccess, HostEvents::kAdstirFailed, HostEvents::kConfirmPositive,
                                  HostEvents::kConfirmNegative, HostEvents::kVideoDidCompletePlaying,
                                  HostEvents::kDidCloseInterstitial, HostEvents::kShowGdprPopup,
                                  HostEvents::kStatusNone}) {
            engine::Director::getInstance().getEventDispatcher().addCustomEventListener(
                event, scene_, [this, event] { note(std::string("event ") + event); });
        }
        note("ready: press a button");
        showStatus();
        // Interval 0 runs this every frame. The state also changes without a press, for example
        // when the video countdown ends, so updating after presses alone would leave the line
        // stale.
        scene_->schedule([this](float) { showStatus(); }, 0, "status");
    }

    // Button i of the two-column grid, from the top.
    static Vec2 buttonCentre(size_t i) {
        // The integer division i / 2 gives the row. For i = 3 that is row 1 on the right: x 475, y
        // 770 - 62 = 708. Boxes are 290 by 52, so rows are 10 apart and the columns span 20 to 310
        // and 330 to 620.
        return Vec2(i % 2 == 0 ? 165.0f : 475.0f, 770.0f - 62.0f * static_cast<float>(i / 2));
    }

private:
    std::string checkGDPR() override {
        // The return value just acknowledges the question. The answer arrives later as an event,
        // which a listener from build() logs.
        NativeManager::checkGDPR();
        return "asked; answer next frame";
    }
    std::string setupRectangle() override {
        NativeManager::setupRectangle(5, {});
        return "prepared " + std::to_string(host_.preparedRectangles());
    }
    std::string setupAdgRectangle() override {
        // The bridge asks for these only when the configuration wants Ad Generation.
        HostMethods::call<HostMethods::Id::setupAdgRectangle>(5);
        return std::string();
    }
    std::string hideFooterBanner() override {
        // Nothing comes back to report; the effect shows in the banner and rectangle fields of the
        // status line.
        NativeManager::hideBanner();
        return std::string();
    }
    std::string showFooterBanner() override {
        NativeManager::showBanner();
        return std::string();
    }
    std::string hideRectangle() override {
        NativeManager::hideRectangle(NativeManager::ResultRectangle);
        return std::string();
    }
    std::string shareTwitter() override {
        bool completed = false;
        NativeManager::shareTwitter("エナゾ #enazo", "image/icon.png", [&completed] { completed = true; });
        return completed ? "completion ran" : "no completion";
    }
    std::string openURL() override {
        // The two calls may run in either order. Each one takes its own count before and after, so
        // the answers do not depend on it.
        return "http " + openAndSay(kOpenableUrl) + ", file " + openAndSay(kRefusedUrl);
    }
    std::string isReadyVideo() override { return NativeManager::isReadyVideo() ? "true" : "false"; }
    std::string showVideoReward() override {
        // Returns while the countdown is still running. The outcome follows as a success or
        // failure event in the log.
        NativeManager::showVideoReward();
        return "playing";
    }
    std::string confirmMessage() override {
        NativeManager::confirmMessage("Watch a video to see the answer?", "Yes", "No");
        return "asked";
    }
    std::string sendScreen() override {
        NativeManager::sendScreen("トップ");
        return "analytics.log";
    }
    std::string sendRetention() override {
        NativeManager::sendRetention("10clear");
        return "analytics.log";
    }
    std::string showAdSilicon() override {
        NativeManager::showAdSilicon();
        return std::string();
    }
    // The quotes keep an empty code visible; without them note() would get the method name alone.
    std::string getLanguageCode() override { return "\"" + NativeManager::getLanguageCode() + "\""; }
    std::string copyToClipBoard() override {
        NativeManager::copyToClipBoard("ENAZO-KEY");
        // Reads the text back from the host instead of repeating the argument, so the log shows
        // what arrived there.
        return "clipboard \"" + host_.clipboard() + "\"";
    }
    std::string checkNetwork() override {
        ReachabilityManager::checkNetwork();
        return std::string();
    }

    // Judges the outcome by whether the host's list of opened addresses grew during the call. A
    // refused address and one the opener could not open look the same here.
    std::string openAndSay(const std::string& url) {
        const size_t before = host_.openedAddresses().size();
        NativeManager::openURL(url);
        return host_.openedAddresses().size() > before ? "handed to the opener" : "refused or no opener";
    }

    void addButton(const HostMethods::Method& method, const Vec2& centre) {
        auto box = engine::LayerColor::create(Color4B(70, 70, 90, 255), 290, 52);
        // Makes the anchor count for the position, so that centre is the middle of the box, as the
        // grid's numbers assume.
        box->setIgnoreAnchorPointForPosition(false);
        box->setAnchorPoint(Vec2(0.5f, 0.5f));
        box->setPosition(centre);
        box->setName(method.name);
        auto label = Utility::createCustomLabel(method.name, 24, 0, Color4B::WHITE);
        // Half of the box's 290 by 52, which centres the label.
        label->setPosition(145, 26);
        box->addChild(label);
        scene_->addChild(box);

        // The box holds this listener, so a strong pointer in its callback would form a cycle and
        // keep the box alive.
        std::weak_ptr<engine::Node> weakBox = box->weak();
        auto listener = engine::TouchListener::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [weakBox](const engine::Touch& touch) {
            const auto node = weakBox.lock();
            if (!node) {
                return false;
            }
            // In the box's own space the test runs from 0 to its width and height, wherever the
            // box stands. Edges count as inside.
            const Vec2 p = node->convertToNodeSpace(touch.getLocation());
            const engine::Size& size = node->getContentSize();
            return p.x >= 0 && p.y >= 0 && p.x <= size.width && p.y <= size.height;
        };
        // Copied by value because the callback outlives this call's method reference.
        const std::string title = method.name;
        const HostMethods::Id id = method.id;
        listener->onTouchEnded = [this, title, id](const engine::Touch&) {
            // The press runs before its line is noted, so an event delivered during the call
            // appears above it. Where the touch ended is not checked.
            const std::string answer = press(id);
            note(title + (answer.empty() ? "" : " -> " + answer));
        };
        box->addTouchListener(listener);
    }

    void note(const std::string& line) {
        lines_.push_back(line);
        // Keeps the newest 11 lines. The log has the space from y 1070 down to the top of the
        // first button row at 796, about 24 units a line.
        while (lines_.size() > 11) {
            lines_.pop_front();
        }
        std::string text;
        for (const std::string& l : lines_) {
            text += l + "\n";
        }
        log_->setString(text);
    }

    void showStatus() {
        // The language is asked of the host directly, so it can be compared with the
        // getLanguageCode button, which goes through the bridge.
        status_->setString(std::string("banner ") + (host_.isBannerShown() ? "shown" : "hidden") + " | rectangle " +
                           (host_.isRectangleShown() ? "shown" : "hidden") + " | video " +
                           (host_.isVideoPlaying() ? "playing" : "idle") + " | language " + host_.languageCode());
    }

    desktop::DesktopHost& host_;
    std::shared_ptr<engine::Scene> scene_;
    std::shared_ptr<engine::Label> log_;
    std::shared_ptr<engine::Label> status_;
    std::deque<std::string> lines_;
};

}  // namespace

int main(int argc, char** argv) {
    // Declared outside the callback so that it outlives the whole run; the scene's callbacks point
    // into it.
    std::unique_ptr<CheckScreen> screen;
    return desktop::runWithDesktopHost(argc, argv, "Enazo host check", [&screen](desktop::DesktopHost& host) {
        // The game's string table names the font.
        engine::Director::getInstance().getFileUtils().addSearchPath("localizable");
        // Has to follow the search path above, since build() creates labels that need the font
        // named there.
        auto scene = engine::Scene::create();
        screen = std::make_unique<CheckScreen>(host, scene);
        screen->build();
        engine::Director::getInstance().runWithScene(scene);
        return true;
    });
}
