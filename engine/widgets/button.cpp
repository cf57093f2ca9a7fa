/*
 * Joins an optional picture, an optional title and a touch listener into one pressable node. The
 * parts are created when first needed, and layoutParts then fits the button's size to them.
 * Entering the scene installs the listener's callbacks, which carry a press from began through
 * moved to ended or cancelled and pass each event on to an enclosing scroll view. The list found
 * at the start is kept in pressList_ for the rest of the press, and the user's callback runs on
 * release only if that list was not dragged.
 */
#include "engine/widgets/button.h"

#include "engine/events/touch.h"
#include "engine/widgets/font_library.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "engine/widgets/widget_touch.h"

namespace engine {

namespace {
constexpr float kDefaultTitleSize = 24;
// How much of its colour a held button keeps.
constexpr float kPressedShade = 0.75f;
}

std::shared_ptr<Button> Button::create(const std::string& normalImage) {
    auto button = std::make_shared<Button>();
    button->loadTextureNormal(normalImage);
    return button;
}

std::shared_ptr<Button> Button::createWithTitle(const std::string& title, const std::string& fontFile,
                                                float fontSize, const Color3B& color) {
    auto button = std::make_shared<Button>();
    button->title_ = Label::createWithTTF(title, fontFile, fontSize);
    button->title_->setTextColor(Color4B(color.r, color.g, color.b, 255));
    // Titles are added at order 1 and the picture at 0, so the text lies over the picture
    // whichever was made first.
    button->addChild(button->title_, 1);
    button->layoutParts();
    return button;
}

Button::Button() : listener_(TouchListener::create()) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    listener_->setSwallowTouches(true);
}

void Button::loadTextureNormal(const std::string& normalImage) {
    if (!sprite_) {
        sprite_ = Sprite::create(normalImage);
        addChild(sprite_, 0);
    } else {
        // The existing sprite is reused, so pointers handed out by getNormalSprite stay valid and
        // its place among the children is kept.
        sprite_->setTexture(normalImage);
    }
    layoutParts();
}

void Button::layoutParts() {
    // A picture counts only if its texture loaded; otherwise the title sets the size, and with
    // neither the size is zero. Both parts are centred: a 200 x 80 picture puts them at (100, 40).
    if (sprite_ && sprite_->getTexture()) {
        setContentSize(sprite_->getContentSize());
    } else if (title_) {
        setContentSize(title_->getContentSize());
    } else {
        setContentSize(Size());
    }
    const Size& size = getContentSize();
    const Vec2 centre(size.width / 2, size.height / 2);
    if (sprite_) sprite_->setPosition(centre);
    if (title_) title_->setPosition(centre);
}

void Button::setEnabled(bool enabled) { enabled_ = enabled; }

void Button::setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }

void Button::setTitleText(const std::string& text) {
    if (!title_) {
        title_ = Label::createWithTTF(text, FontLibrary::instance().defaultFontPath(), kDefaultTitleSize);
        addChild(title_, 1);
    } else {
        title_->setString(text);
    }
    layoutParts();
}

std::string Button::getTitleText() const { return title_ ? title_->getString() : std::string(); }

bool Button::activate() {
    // No touch position, pressed look or scroll view is consulted here, only whether the button
    // could be pressed and has a callback.
    if (!touchable() || !onTouchEnded_) return false;
    // A copy: the callback may replace itself or remove the button.
    const std::function<void()> fn = onTouchEnded_;
    // Holds a reference until fn returns, even if the callback drops the last other one.
    const auto keep = shared();
    fn();
    return true;
}

void Button::setPressedLook(bool pressed) {
    // This guard protects the saved colours. A channel of 200 is shaded to 150; a second pressed
    // call would otherwise save 150 as the part's own colour and shade it again to 112, and
    // release would restore the wrong value.
    if (pressed == pressedLook_) return;
    pressedLook_ = pressed;
    const auto shade = [](const Color3B& c) {
        return Color3B(uint8_t(c.r * kPressedShade), uint8_t(c.g * kPressedShade), uint8_t(c.b * kPressedShade));
    };
    if (sprite_) {
        if (pressed) spriteColor_ = sprite_->getColor();
        sprite_->setColor(pressed ? shade(spriteColor_) : spriteColor_);
    }
    if (title_) {
        if (pressed) titleColor_ = title_->getColor();
        title_->setColor(pressed ? shade(titleColor_) : titleColor_);
    }
}

bool Button::touchable() const { return enabled_ && touchEnabled_ && isEffectivelyVisible(); }

bool Button::hit(const Vec2& worldPoint) const { return widgetHit(*this, worldPoint); }

void Button::onEnter() {
    Node::onEnter();
    // The button owns the listener, so the callbacks hold it weakly to avoid a cycle that would
    // keep both alive. They are set here and not in the constructor, where no shared pointer to
    // the button exists yet.
    const std::weak_ptr<Node> self = weak();
    listener_->onTouchBegan = [self](const Touch& touch) {
        auto button = lockWidget<Button>(self);
        if (!button || !button->touchable() || !button->hit(touch.location)) return false;
        ScrollView* list = enclosingScrollView(*button);
        button->pressList_ = list ? list->weak() : std::weak_ptr<Node>();
        if (list) list->handleChildTouchBegan(touch);
        button->setPressedLook(true);
        return true;
    };
    listener_->onTouchMoved = [self](const Touch& touch) {
        auto button = lockWidget<Button>(self);
        auto list = button ? lockWidget<ScrollView>(button->pressList_) : nullptr;
        if (list) list->handleChildTouchMoved(touch);
        // Sliding off the button lightens it and sliding back darkens it again, unless the list
        // has begun to drag.
        if (button) button->setPressedLook(button->hit(touch.location) && !(list && list->isDragging()));
    };
    listener_->onTouchEnded = [self](const Touch& touch) {
        auto button = lockWidget<Button>(self);
        if (!button) return;
        button->setPressedLook(false);
        auto list = lockWidget<ScrollView>(button->pressList_);
        button->pressList_.reset();
        // Read before the list is told of the release, since handling that may end its dragging
        // state.
        const bool scrolled = list && list->isDragging();
        if (list) list->handleChildTouchEnded(touch);
        // Checked again because the button may have been disabled, hidden or left by the finger
        // since the press began.
        if (scrolled || !button->touchable() || !button->hit(touch.location)) return;
        // A copy: the callback may replace itself or remove the button.
        std::function<void()> fn = button->onTouchEnded_;
        if (fn) fn();
    };
    listener_->onTouchCancelled = [self](const Touch& touch) {
        auto button = lockWidget<Button>(self);
        auto list = button ? lockWidget<ScrollView>(button->pressList_) : nullptr;
        if (button) {
            // A cancelled press clears the same state as a release but does not run the callback.
            button->pressList_.reset();
            button->setPressedLook(false);
        }
        if (list) list->handleChildTouchCancelled(touch);
    };
    addTouchListener(listener_);
}

}  // namespace engine
