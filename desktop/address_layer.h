// address_layer.h — the desktop stand-in for a link the desktop could not open (no opener
// installed, or the opener gave up): the address itself on a marked panel, with a button that
// copies it to the clipboard and one that closes the panel. It sits over the running scene
// and takes every touch while it is up. Depends on the engine's widgets.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/widgets/color_layer.h"

namespace engine {
class Button;
class Label;
}  // namespace engine

namespace desktop {

class AddressLayer : public engine::LayerColor {
public:
    // Below the reward video's stand-in, above anything a screen adds.
    static constexpr int kZOrder = (1 << 30) - 1;
    static constexpr const char* kName = "desktop_address";

    // A panel showing url; the copy button hands url to copy.
    static std::shared_ptr<AddressLayer> create(const std::string& url, std::function<void(const std::string&)> copy);
    AddressLayer();

    const std::string& getAddress() const { return url_; }
    std::shared_ptr<engine::Label> getAddressLabel() const { return addressLabel_; }
    std::shared_ptr<engine::Button> getCopyButton() const { return copyButton_; }
    std::shared_ptr<engine::Button> getCloseButton() const { return closeButton_; }

private:
    void build();

    std::string url_;
    std::function<void(const std::string&)> copy_;
    std::shared_ptr<engine::Label> addressLabel_;
    std::shared_ptr<engine::Button> copyButton_;
    std::shared_ptr<engine::Button> closeButton_;
};

}  // namespace desktop
