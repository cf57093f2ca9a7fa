#include "host/native_manager.h"

#include <optional>
#include <vector>

#include "engine/core/director.h"
#include "engine/platform/host_channel.h"
#include "host/five_rectangle_manager.h"
#include "remote/remote_settings.h"
#include "util/singleton.h"

const char* const NativeManager::kActivityClass = "jp/quorvane/enazo/AppActivity";

namespace {

const char* const kVoid = "()V";
const char* const kIntVoid = "(I)V";
const char* const kStringVoid = "(Ljava/lang/String;)V";

// Calls a static method of the host activity; nullopt when the host lacks it.
std::optional<engine::HostValue> callActivity(const char* method, const char* signature,
                                              const std::vector<engine::HostArg>& args = {}) {
    return engine::Director::getInstance().getHostChannel().call(NativeManager::kActivityClass, method, signature,
                                                                 args);
}

}  // namespace

void NativeManager::checkGDPR() {
    callActivity("checkGDPR", kVoid);
}

void NativeManager::setupRectangle(int count) {
    callActivity("setupRectangle", kIntVoid, {count});
    if (Singleton<RemoteSettings>::getInstance().needSetupAdg()) {
        callActivity("setupAdgRectangle", kIntVoid, {count});
    }
    FiveRectangleManager::setupFiveAd();
}

void NativeManager::showRectangle(RectanglePlace /*place*/, float /*offset*/) {
    // The host lays out its rectangle slot by itself; all it needs is for the banner to make way.
    callActivity("hideFooterBanner", kVoid);
}

void NativeManager::hideRectangle(RectanglePlace place) {
    callActivity("hideRectangle", kIntVoid, {static_cast<int>(place)});
    // The banner comes back even when the host had no rectangle to hide.
    callActivity("showFooterBanner", kVoid);
}

void NativeManager::hideBanner() {
    callActivity("hideFooterBanner", kVoid);
}

void NativeManager::showBanner() {
    callActivity("showFooterBanner", kVoid);
}

void NativeManager::shareTwitter(const std::string& message, const std::string& imagePath,
                                 const std::function<void()>& completion) {
    if (!callActivity("shareTwitter", "(Ljava/lang/String;Ljava/lang/String;)V", {message, imagePath})) {
        return;
    }
    if (completion) {
        completion();
    }
}

void NativeManager::openURL(const std::string& url) {
    callActivity("openURL", kStringVoid, {url});
}

bool NativeManager::isReadyVideo() {
    const auto answer = callActivity("isReadyVideo", "()Z");
    return answer && std::holds_alternative<bool>(*answer) && std::get<bool>(*answer);
}

void NativeManager::showVideoReward() {
    callActivity("showVideoReward", kVoid);
}

void NativeManager::confirmMessage(const std::string& message, const std::string& positive,
                                   const std::string& negative) {
    callActivity("confirmMessage", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                 {message, positive, negative});
}

void NativeManager::sendScreen(const std::string& screenName) {
    callActivity("sendScreen", kStringVoid, {screenName});
}

void NativeManager::sendRetention(const std::string& eventText) {
    callActivity("sendRetention", kStringVoid, {eventText});
}

void NativeManager::showAdSilicon() {
    callActivity("showAdSilicon", kVoid);
}

std::string NativeManager::getLanguageCode() {
    const auto answer = callActivity("getLanguageCode", "()Ljava/lang/String;");
    if (answer && std::holds_alternative<std::string>(*answer)) {
        return std::get<std::string>(*answer);
    }
    return std::string();
}

void NativeManager::copyToClipBoard(const std::string& text) {
    callActivity("copyToClipBoard", kStringVoid, {text});
}
