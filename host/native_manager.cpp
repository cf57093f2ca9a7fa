#include "host/native_manager.h"

#include <atomic>

#include "host/host_methods.h"
#include "host/five_rectangle_manager.h"

using HostMethods::Id;

bool NativeManager::checkGDPR() {
    return HostMethods::call<Id::checkGDPR>().has_value();
}

namespace {

// Asked by the host's useOtherRectangleId, from whatever thread it calls on.
std::atomic<bool> otherRectangleId{false};

}  // namespace

void NativeManager::setupRectangle(int count, const RectangleSetup& setup) {
    // The host asks useOtherRectangleId while it sets the views up.
    otherRectangleId = setup.otherRectangleId;
    HostMethods::call<Id::setupRectangle>(count);
    if (setup.adGeneration) {
        HostMethods::call<Id::setupAdgRectangle>(count);
    }
    FiveRectangleManager::setupFiveAd();
}

bool NativeManager::usesOtherRectangleId() {
    return otherRectangleId;
}

void NativeManager::showRectangle(RectanglePlace /*place*/, float /*offset*/) {
    // The host lays out its rectangle slot by itself; all it needs is for the banner to make way.
    HostMethods::call<Id::hideFooterBanner>();
}

void NativeManager::hideRectangle(RectanglePlace place) {
    HostMethods::call<Id::hideRectangle>(static_cast<int>(place));
    // The banner comes back even when the host had no rectangle to hide.
    HostMethods::call<Id::showFooterBanner>();
}

void NativeManager::hideBanner() {
    HostMethods::call<Id::hideFooterBanner>();
}

void NativeManager::showBanner() {
    HostMethods::call<Id::showFooterBanner>();
}

void NativeManager::shareTwitter(const std::string& message, const std::string& imagePath,
                                 const std::function<void()>& completion) {
    if (!HostMethods::call<Id::shareTwitter>(message, imagePath)) {
        return;
    }
    if (completion) {
        completion();
    }
}

void NativeManager::openURL(const std::string& url) {
    HostMethods::call<Id::openURL>(url);
}

bool NativeManager::isReadyVideo() {
    return HostMethods::call<Id::isReadyVideo>().value_or(false);
}

bool NativeManager::showVideoReward() {
    return HostMethods::call<Id::showVideoReward>().has_value();
}

bool NativeManager::confirmMessage(const std::string& message, const std::string& positive,
                                   const std::string& negative) {
    return HostMethods::call<Id::confirmMessage>(message, positive, negative).has_value();
}

void NativeManager::sendScreen(const std::string& screenName) {
    HostMethods::call<Id::sendScreen>(screenName);
}

void NativeManager::sendRetention(const std::string& eventText) {
    HostMethods::call<Id::sendRetention>(eventText);
}

void NativeManager::showAdSilicon() {
    HostMethods::call<Id::showAdSilicon>();
}

std::string NativeManager::getLanguageCode() {
    return HostMethods::call<Id::getLanguageCode>().value_or(std::string());
}

void NativeManager::copyToClipBoard(const std::string& text) {
    HostMethods::call<Id::copyToClipBoard>(text);
}
