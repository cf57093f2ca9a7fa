// host_check_main.cpp — enazo-host-check: boots the engine with the desktop host and shows one
// button per host operation, calling the game's own bridge (NativeManager,
// ReachabilityManager) and showing each answer and each event the host posts back.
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
#include "host/native_callbacks.h"
#include "host/native_manager.h"
#include "host/reachability_manager.h"
#include "util/utility.h"

namespace {

using engine::Color4B;
using engine::Vec2;

// Addresses that stay on this machine, so pressing the buttons sends nothing out.
const char* const kOpenableUrl = "http://127.0.0.1:9/enazo-host-check";
const char* const kRefusedUrl = "file:///etc/passwd";

struct Operation {
    const char* title;
    // Calls the bridge and says what came back.
    std::function<std::string()> run;
};

class CheckScreen {
public:
    CheckScreen(desktop::DesktopHost& host, const std::shared_ptr<engine::Scene>& scene) : host_(host), scene_(scene) {}

    void build() {
        const auto title = Utility::createCustomLabel("Desktop host check", 36, 0, Color4B(255, 220, 120, 255));
        title->setPosition(320, 1100);
        scene_->addChild(title);
        log_ = Utility::createCustomLabel("", 20, 600, Color4B::WHITE);
        log_->setAnchorPoint(Vec2(0, 1));
        log_->setPosition(20, 1070);
        scene_->addChild(log_);
        status_ = Utility::createCustomLabel("", 20, 600, Color4B(150, 220, 255, 255));
        status_->setAnchorPoint(Vec2(0, 0));
        status_->setPosition(20, 112);
        scene_->addChild(status_);

        const std::vector<Operation> operations = this->operations();
        for (size_t i = 0; i < operations.size(); ++i) {
            addButton(operations[i], buttonCentre(i));
        }
        for (const char* event : {HostEvents::kAdstirSuccess, HostEvents::kAdstirFailed, HostEvents::kConfirmPositive,
                                  HostEvents::kConfirmNegative, HostEvents::kVideoDidCompletePlaying,
                                  HostEvents::kDidCloseInterstitial, HostEvents::kShowGdprPopup,
                                  HostEvents::kStatusNone}) {
            engine::Director::getInstance().getEventDispatcher().addCustomEventListener(
                event, scene_, [this, event] { note(std::string("event ") + event); });
        }
        note("ready: press a button");
        showStatus();
        scene_->schedule([this](float) { showStatus(); }, 0, "status");
    }

    // Button i of the two-column grid, from the top.
    static Vec2 buttonCentre(size_t i) {
        return Vec2(i % 2 == 0 ? 165.0f : 475.0f, 770.0f - 62.0f * static_cast<float>(i / 2));
    }

private:
    std::vector<Operation> operations() {
        desktop::DesktopHost& host = host_;
        return {
            {"checkGDPR", [] { NativeManager::checkGDPR(); return std::string("asked; answer next frame"); }},
            {"setupRectangle 5", [&host] {
                 NativeManager::setupRectangle(5);
                 return "prepared " + std::to_string(host.preparedRectangles());
             }},
            {"showRectangle", [] { NativeManager::showRectangle(NativeManager::ResultRectangle, 20); return std::string(); }},
            {"hideRectangle", [] { NativeManager::hideRectangle(NativeManager::ResultRectangle); return std::string(); }},
            {"hideBanner", [] { NativeManager::hideBanner(); return std::string(); }},
            {"showBanner", [] { NativeManager::showBanner(); return std::string(); }},
            {"isReadyVideo", [] { return std::string(NativeManager::isReadyVideo() ? "true" : "false"); }},
            {"showVideoReward", [] { NativeManager::showVideoReward(); return std::string("playing"); }},
            {"confirmMessage", [] {
                 NativeManager::confirmMessage("Watch a video to see the answer?", "Yes", "No");
                 return std::string("asked");
             }},
            {"getLanguageCode", [] { return "\"" + NativeManager::getLanguageCode() + "\""; }},
            {"openURL http", [&host] { return openAndSay(host, kOpenableUrl); }},
            {"openURL file", [&host] { return openAndSay(host, kRefusedUrl); }},
            {"shareTwitter", [] {
                 bool completed = false;
                 NativeManager::shareTwitter("エナゾ #enazo", "image/icon.png", [&completed] { completed = true; });
                 return std::string(completed ? "completion ran" : "no completion");
             }},
            {"copyToClipBoard", [&host] {
                 NativeManager::copyToClipBoard("ENAZO-KEY");
                 return "clipboard \"" + host.clipboard() + "\"";
             }},
            {"sendScreen", [] { NativeManager::sendScreen("トップ"); return std::string("analytics.log"); }},
            {"sendRetention", [] { NativeManager::sendRetention("10clear"); return std::string("analytics.log"); }},
            {"showAdSilicon", [] { NativeManager::showAdSilicon(); return std::string(); }},
            {"checkNetwork", [] { ReachabilityManager::checkNetwork(); return std::string(); }},
        };
    }

    static std::string openAndSay(desktop::DesktopHost& host, const std::string& url) {
        const size_t before = host.openedAddresses().size();
        NativeManager::openURL(url);
        return host.openedAddresses().size() > before ? "handed to the opener" : "refused or no opener";
    }

    void addButton(const Operation& operation, const Vec2& centre) {
        auto box = engine::LayerColor::create(Color4B(70, 70, 90, 255), 290, 52);
        box->setIgnoreAnchorPointForPosition(false);
        box->setAnchorPoint(Vec2(0.5f, 0.5f));
        box->setPosition(centre);
        auto label = Utility::createCustomLabel(operation.title, 24, 0, Color4B::WHITE);
        label->setPosition(145, 26);
        box->addChild(label);
        scene_->addChild(box);

        std::weak_ptr<engine::Node> weakBox = box->weak();
        auto listener = engine::TouchListener::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [weakBox](const engine::Touch& touch) {
            const auto node = weakBox.lock();
            if (!node) {
                return false;
            }
            const Vec2 p = node->convertToNodeSpace(touch.getLocation());
            const engine::Size& size = node->getContentSize();
            return p.x >= 0 && p.y >= 0 && p.x <= size.width && p.y <= size.height;
        };
        const std::string title = operation.title;
        const auto run = operation.run;
        listener->onTouchEnded = [this, title, run](const engine::Touch&) {
            const std::string answer = run();
            note(title + (answer.empty() ? "" : " -> " + answer));
        };
        box->addTouchListener(listener);
    }

    void note(const std::string& line) {
        lines_.push_back(line);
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
    std::unique_ptr<CheckScreen> screen;
    return desktop::runWithDesktopHost(argc, argv, "Enazo host check", [&screen](desktop::DesktopHost& host) {
        // The game's string table names the font.
        engine::Director::getInstance().getFileUtils().addSearchPath("localizable");
        auto scene = engine::Scene::create();
        screen = std::make_unique<CheckScreen>(host, scene);
        screen->build();
        engine::Director::getInstance().runWithScene(scene);
        return true;
    });
}
