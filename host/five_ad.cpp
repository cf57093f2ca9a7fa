#include "host/five_ad.h"

#include "engine/core/log.h"

namespace {

struct Record {
    int initializeCount = 0;
    FiveAdConfig config{std::string()};
    bool loadingEnabled = false;
};

Record& record() {
    static Record state;
    return state;
}

}  // namespace

void FiveAd::initialize(const FiveAdConfig& config) {
    record().initializeCount += 1;
    record().config = config;
    engine::logDetail("five ad kit (stand-in): initialize, app id \"%s\", %zu format(s)", config.appId.c_str(),
                      config.formats.size());
}

void FiveAd::enableLoading(bool enable) {
    // As with the real kit, loading can only be switched on an initialised kit; so a set-up
    // that enables before it initialises ends with loading off, where tests can see it.
    if (record().initializeCount == 0) {
        engine::log("five ad kit (stand-in): loading change ignored, kit not initialised");
        return;
    }
    record().loadingEnabled = enable;
    engine::logDetail("five ad kit (stand-in): loading %s", enable ? "enabled" : "disabled");
}

int FiveAd::initializeCount() {
    return record().initializeCount;
}

const FiveAdConfig& FiveAd::lastConfig() {
    return record().config;
}

bool FiveAd::isLoadingEnabled() {
    return record().loadingEnabled;
}

void FiveAd::reset() {
    record() = Record();
}
