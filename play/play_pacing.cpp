#include "play/play_scene.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/player_flags.h"
#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/platform/key_value_store.h"
#include "play/trap_popup.h"
#include "remote/remote_settings.h"
#include "util/singleton.h"
#include "util/util_string.h"

namespace {

const char* const kDurationsKey = "arr_time_measurement";
constexpr size_t kKeptDurations = 3;
constexpr float kDefaultTrapDelay = 0.3f;
// Far beyond any popup a player keeps open; a clock jump past it is not a duration.
constexpr double kLongestDuration = 1e9;

engine::KeyValueStore& store() { return engine::Director::getInstance().getKeyValueStore(); }

// Oldest first: measurementTiming appends at the back and drops from the front.
std::vector<std::string> storedDurations() {
    return UtilString::splitToVector(store().getString(kDurationsKey, ""), ",");
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (const auto& piece : pieces) {
        // The comma depends on the text so far, not on the index, so a blank first piece vanishes:
        // "" and "5" join to "5".
        if (!out.empty()) out += ',';
        out += piece;
    }
    return out;
}

// The whole text as a finite number, or false.
bool readSeconds(const std::string& text, float& out) {
    if (text.empty()) return false;
    // strtof sets errno on overflow but never clears it, so an older error would otherwise reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // The end test refuses trailing text such as "12x"; the finite test refuses "inf" and "nan",
    // which strtof accepts without an error.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

}  // namespace

void PlayScene::runPacingStep() {
    auto& game = Singleton<PlayerFlags>::getInstance();
    const RemoteSettings& info = Singleton<RemoteSettings>::getInstance();
    game.resultCount += 1;
    // With a trap_count of 3, results one and two start the clock and the third goes on to the
    // trap. The result that ends a round is not timed.
    if (game.resultCount < info.trap_count) {
        measureStart = UtilDate::getCurrentTime();
        isMeasuring = true;
        return;
    }
    // The build under store review never gets the trap.
    const bool underReview = info.review_mode != 0 && info.isReviewVersion();
    if (info.trap_on && !underReview) {
        showTrap();
    }
    // Reset even when the trap is off or withheld, so a later change of settings starts from a
    // fresh round.
    game.resultCount = 0;
}

void PlayScene::measurementTiming() {
    // Popups also close when no clock was started, as after the result that ended a round; those
    // must store nothing.
    if (!isMeasuring) return;
    isMeasuring = false;
    const UtilDate::TimeWithMilliseconds now = UtilDate::getCurrentTime();

    // Whole seconds without sign: 7.8 and -7.8 both give 7, so a clock set back still yields a
    // usable number.
    const double seconds = std::fabs(std::trunc(UtilDate::secondsBetween(now, measureStart)));
    // Checked before the cast below, which is undefined for a value that does not fit. One absurd
    // reading discards the kept durations as well.
    if (!std::isfinite(seconds) || seconds > kLongestDuration) {
        store().setString(kDurationsKey, "");
        return;
    }
    std::vector<std::string> durations = storedDurations();
    // Make room first: "4,7,2" followed by 9 becomes "7,2,9".
    if (durations.size() >= kKeptDurations) {
        durations.erase(durations.begin());
    }
    durations.push_back(std::to_string(static_cast<long long>(seconds)));
    store().setString(kDurationsKey, joined(durations));
}

float PlayScene::getTimingShowAd() {
    const std::vector<std::string> durations = storedDurations();
    if (durations.empty()) return kDefaultTrapDelay;
    float sum = 0;
    for (const auto& text : durations) {
        float value = 0;
        // One unreadable piece spoils the average, so the whole list is dropped and measuring
        // starts over with the default delay.
        if (!readSeconds(text, value)) {
            store().setString(kDurationsKey, "");
            return kDefaultTrapDelay;
        }
        sum += value;
    }
    // The mean is what the remote table is asked with: "4,7,10" gives 21 / 3 = 7 seconds. The list
    // is not empty here, so the division is sound.
    return Singleton<RemoteSettings>::getInstance().getTrapTiming(sum / static_cast<float>(durations.size()));
}

void PlayScene::showTrap() {
    float delay = getTimingShowAd();
    // A delay from the remote table that is negative or not a number opens the trap at once.
    if (!(delay > 0)) delay = 0;
    if (pendingTrap) {
        stopAction(pendingTrap);
    }
    const std::weak_ptr<PlayScene> self = std::static_pointer_cast<PlayScene>(shared());
    pendingTrap = runAction(engine::sequence({engine::delayTime(delay), engine::callFunc([self] {
                                                  auto play = self.lock();
                                                  if (!play) return;
                                                  play->pendingTrap.reset();
                                                  ModalPopup::open<TrapPopup>(*play);
                                              })}));
}
