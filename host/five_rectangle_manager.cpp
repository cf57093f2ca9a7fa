/*
 * Hands the Five kit its app id and the rectangle format, initialising before enabling because the
 * kit ignores an earlier enable.
 */
#include "host/five_rectangle_manager.h"

#include "host/five_ad.h"
#include "util/localize.h"

void FiveRectangleManager::setupFiveAd() {
    FiveAdConfig config(Localize::getString("five_app_id_android"));
    config.formats.insert(FiveAd::kRectangleFormat);
    FiveAd::initialize(config);
    FiveAd::enableLoading(true);
}
