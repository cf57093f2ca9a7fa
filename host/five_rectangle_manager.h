// five_rectangle_manager.h — sets up the Five ad network's kit (five_ad.h) for the rectangle
// slots, with the application id from the string table. Depends on Localize and FiveAd.
#pragma once

class FiveRectangleManager {
public:
    // Initialises the kit with the localized "five_app_id_android" and the rectangle format,
    // then enables loading.
    static void setupFiveAd();
};
