// gdpr_layer.h — the consent popup and its partner list.
#pragma once

#include <functional>
#include <memory>

#include "engine/widgets/color_layer.h"

class GDPRLayer : public engine::LayerColor {
public:
    // The consent popup, the size of the visible area, placed by its centre.
    static std::shared_ptr<GDPRLayer> create();
    // Opens the partner popup over this one.
    void openVendorInfo();

    std::function<void()> onConsent;
};

class GDPRListLayer : public engine::LayerColor {
public:
    // The partner popup, the size of the visible area, placed by its centre.
    static std::shared_ptr<GDPRListLayer> create();
    // The "Privacy Policy" / "Terms" entries' actions; the entry's tag is the partner's index.
    void privacyAction(engine::Node* entry);
    void termAction(engine::Node* entry);
};
