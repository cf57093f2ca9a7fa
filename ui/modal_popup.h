// modal_popup.h — what every popup shares: a colour layer (the visible area unless the popup
// names another size) placed by its centre at its parent's centre, that swallows every touch
// its own buttons do not take; the one way to open a popup; the close sequence and the tap
// sound its buttons make. Depends on the engine's colour layer, button and touch listener, and
// SoundManager.
//
// A popup declares what it shows and what its buttons do:
//   class QuestionPopup : public ModalPopup {
//   public:
//       QuestionPopup(Key key, const Section& section);   // : ModalPopup(key, fill), ...
//   private:
//       void build() override;                             // lays the panel out
//   };
// and is opened with ModalPopup::open<QuestionPopup>(parent, section): only open can make the
// Key, so a popup is never seen half built. build() lays the panel out in the popup's own space
// (origin at its bottom-left corner); it runs once the popup is held by a shared_ptr, so it may
// hand out weak handles to it.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "engine/widgets/button.h"
#include "engine/widgets/color_layer.h"

namespace engine {
class TouchListener;
}  // namespace engine

class ModalPopup : public engine::LayerColor {
public:
    // Builds a popup, places it by its centre at the centre of parent and adds it there.
    template <class Popup, class... Args>
    static std::shared_ptr<Popup> open(engine::Node& parent, Args&&... args);

    // Run when the popup's close button closes it, with the popup still alive and, for a popup
    // that then leaves (close()), just before it leaves its parent. Set by the opener; may stay
    // empty.
    std::function<void()> onClose;

    // Attaches the swallowing listener: leaving the scene drops a node's listeners, so it is
    // attached again on every entry.
    void onEnter() override;

protected:
    // The pass that only open() can make: a popup's constructor takes it and hands it on.
    class Key {
        Key() {}
        friend class ModalPopup;
    };
    enum class CloseSound { Tap, Silent };

    // Fills the layer with fill (transparent for a popup that is all picture), sizes it to the
    // visible area (or size) and anchors it at its centre.
    ModalPopup(Key key, const engine::Color4B& fill);
    ModalPopup(Key key, const engine::Color4B& fill, const engine::Size& size);

    // Lays out what the popup shows; open() runs it once.
    virtual void build() = 0;

    // What a close button does: the tap sound, onClose, then the popup leaves its parent.
    void close() { closeWith(onClose); }
    // The same with another callback (a "see" or "consent" button) or sound; the popup stays
    // alive until the sequence ends, whatever the callback drops.
    void closeWith(const std::function<void()>& callback, CloseSound sound = CloseSound::Tap);
    // Runs callback with the popup kept alive meanwhile; the popup stays where it is.
    void runKeptAlive(const std::function<void()>& callback);
    // A release of button runs action on this popup, while the popup lives.
    template <class Popup>
    void onRelease(engine::Button& button, void (Popup::*action)());
    // The tap sound a popup's button makes.
    static void playTapSound();

private:
    std::shared_ptr<engine::TouchListener> swallow_;
};

template <class Popup, class... Args>
std::shared_ptr<Popup> ModalPopup::open(engine::Node& parent, Args&&... args) {
    auto popup = std::make_shared<Popup>(Key(), std::forward<Args>(args)...);
    static_cast<ModalPopup&>(*popup).build();
    const engine::Size& size = parent.getContentSize();
    popup->setPosition(size.width / 2, size.height / 2);
    parent.addChild(popup);
    return popup;
}

template <class Popup>
void ModalPopup::onRelease(engine::Button& button, void (Popup::*action)()) {
    std::weak_ptr<engine::Node> self = weak();
    button.setOnTouchEnded([self, action] {
        if (auto popup = self.lock()) {
            (static_cast<Popup&>(*popup).*action)();
        }
    });
}
