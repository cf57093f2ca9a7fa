// button.h — a button from one normal image (no pressed or disabled image), or a title-only
// button. Depends on sprite.h and label.h. Anchor (0.5, 0.5). While a finger holds it (and
// stays on it) the button is drawn darker, so a press shows before it is released.
//
// The touch-ended callback fires when a touch that began on the button ends on it, while the
// button is enabled, touch-enabled and effectively visible. The button swallows the touches
// that begin on it. Inside a scroll view, a press is passed on to the list too: dragging it
// scrolls the list and the press no longer fires; a part scrolled out of view is not touchable.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/node.h"

namespace engine {

class Sprite;
class Label;
class TouchListener;

class Button : public Node {
public:
    // A button showing the image file (a missing file gives an empty, untouchable button).
    static std::shared_ptr<Button> create(const std::string& normalImage);
    // A button showing only a text; its size is the text's.
    static std::shared_ptr<Button> createWithTitle(const std::string& title, const std::string& fontFile,
                                                   float fontSize, const Color3B& color);
    Button();

    void setOnTouchEnded(std::function<void()> fn) { onTouchEnded_ = std::move(fn); }
    // Runs the touch-ended callback as a release on the button would, when the button could be
    // pressed now (enabled, touch-enabled, effectively visible). Returns whether it ran.
    bool activate();
    // Reloads the normal image (and takes its size).
    void loadTextureNormal(const std::string& normalImage);
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    std::shared_ptr<Sprite> getNormalSprite() const { return sprite_; }
    std::shared_ptr<Label> getTitleLabel() const { return title_; }

    // True while a touch that began on the button is held on it.
    bool isPressedLook() const { return pressedLook_; }

    void onEnter() override;

private:
    bool touchable() const;
    // Darkens the picture and the title while pressed; gives back their own colours after.
    void setPressedLook(bool pressed);
    bool hit(const Vec2& worldPoint) const;
    // Takes the image's size (else the title's) and centres the image and the title.
    void layoutParts();
    std::function<void()> onTouchEnded_;
    std::shared_ptr<Sprite> sprite_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<TouchListener> listener_;
    // The list a press was passed on to: a drag that starts on the button scrolls the list
    // and then does not count as a press.
    std::weak_ptr<Node> pressList_;
    bool enabled_ = true;
    bool touchEnabled_ = true;
    bool pressedLook_ = false;
    Color3B spriteColor_, titleColor_;  // the parts' own colours, kept while pressed
};

}  // namespace engine
