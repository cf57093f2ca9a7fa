/*
 * A one-line text field with a blinking caret at the end of its text. At most one box is edited at
 * a time, and s_editing points to it: beginEditing ends the previous box, turns text input on and
 * starts watching for touches outside, and endEditing undoes this. Committed text lives in text_
 * and unfinished input-method text in composition_; refresh shows both in the label. Edits by the
 * user go through changed, which also tells the delegate, while setText only refreshes.
 */
#include "engine/widgets/edit_box.h"

#include <cmath>

#include "engine/backend/application.h"
#include "engine/core/director.h"
#include "engine/events/event_dispatcher.h"
#include "engine/events/touch.h"
#include "engine/render/renderer.h"
#include "engine/widgets/font_library.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "engine/widgets/text_layout.h"
#include "engine/widgets/widget_touch.h"

namespace engine {

namespace {

constexpr float kPadding = 10;
constexpr float kDefaultFontSize = 24;
constexpr float kBorder = 2;
constexpr double kCaretBlinkSeconds = 1.0;
const Color4B kBorderColor(150, 150, 150, 255);
const Color4B kFillColor(255, 255, 255, 255);

// A plain pointer that owns nothing, so endEditing and the destructor must clear it before the box
// is gone.
EditBox* s_editing = nullptr;

// One line of text: line breaks become spaces, other control characters go.
std::u32string singleLine(const std::string& utf8) {
    std::u32string out;
    const std::u32string in = decodeUtf8(utf8);
    for (size_t i = 0; i < in.size(); ++i) {
        const char32_t c = in[i];
        // Drops the first half of a CR LF pair so that it gives one space, not two: "a\r\nb"
        // becomes "a b".
        if (c == U'\r' && i + 1 < in.size() && in[i + 1] == U'\n') continue;
        if (c == U'\n' || c == U'\r' || c == U'\t') {
            out.push_back(U' ');
        } else if (c >= 0x20 && c != 0x7F) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<EditBox> EditBox::create(const Size& size, const std::string& backgroundImage) {
    auto box = std::make_shared<EditBox>();
    box->setContentSize(size);
    if (!backgroundImage.empty()) {
        auto sprite = Sprite::create(backgroundImage);
        // A picture that did not load leaves background_ empty, so draw paints the plain box
        // instead, and there is no image size to divide by. A 100 x 30 picture in a 300 x 60 box
        // is scaled by 3 and 2.
        if (sprite->getTexture()) {
            const Size image = sprite->getContentSize();
            sprite->setScaleX(size.width / image.width);
            sprite->setScaleY(size.height / image.height);
            sprite->setPosition(size.width / 2, size.height / 2);
            box->background_ = sprite;
            box->addChild(sprite, -1);
        }
    }
    box->refresh();
    return box;
}

EditBox::EditBox()
    : label_(Label::createWithTTF("", FontLibrary::instance().defaultFontPath(), kDefaultFontSize)),
      listener_(TouchListener::create()),
      outsideListener_(TouchListener::create()) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Anchored at its left edge, so the x that refresh sets is where the text starts; draw relies
    // on this to place the caret.
    label_->setAnchorPoint(Vec2(0, 0.5f));
    addChild(label_);
    listener_->setSwallowTouches(true);
}

EditBox::~EditBox() {
    // This listener is registered with the dispatcher directly, so the box takes it out itself.
    // Text input is turned off only if this box was the one using it, and the delegate is not
    // called from here.
    Director::getInstance().getEventDispatcher().removeListener(outsideListener_);
    if (s_editing == this) {
        s_editing = nullptr;
        setTextInputActive(false);
    }
}

EditBox* EditBox::getEditing() { return s_editing; }

void EditBox::setFont(const std::string& fontFile, float size) {
    label_->setFontFile(fontFile);
    label_->setFontSize(size);
    refresh();
}

void EditBox::setText(const std::string& text) {
    std::u32string line = singleLine(text);
    // The limit counts code points, and a negative one means no limit. Cutting before encoding
    // keeps a multi-byte character from being split.
    if (maxLength_ >= 0 && line.size() > size_t(maxLength_)) line.resize(size_t(maxLength_));
    text_ = encodeUtf8(line);
    refresh();
}

void EditBox::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    refresh();
}

void EditBox::setPlaceholderFontColor(const Color4B& color) {
    placeholderColor_ = color;
    refresh();
}

void EditBox::setFontColor(const Color4B& color) {
    fontColor_ = color;
    refresh();
}

void EditBox::beginEditing() {
    if (editing_) return;
    // The other box must end first, because its endEditing turns text input off; done after this
    // box had turned it on, that would leave it without input.
    if (s_editing && s_editing != this) s_editing->endEditing();
    // Keeps the box alive through the delegate's callback, which may remove it.
    auto keep = weak().lock();
    editing_ = true;
    s_editing = this;
    setTextInputActive(true);
    const std::weak_ptr<Node> self = weak();
    outsideListener_->onTouchBegan = [self](const Touch& touch) {
        auto box = lockWidget<EditBox>(self);
        if (box && box->editing_ && !widgetHit(*box, touch.location)) box->endEditing();
        return false;  // only watching: the touch goes on to whatever it landed on
    };
    Director::getInstance().getEventDispatcher().addListenerWithFixedPriority(outsideListener_, -1);
    refresh();
    if (delegate_) delegate_->editBoxEditingDidBegin(this);
}

void EditBox::endEditing() {
    // Ending can be asked for by an outside touch, the return key, another box or onExit; this
    // check makes the delegate hear of it once per edit. Unfinished composition is dropped, not
    // committed.
    if (!editing_) return;
    auto keep = weak().lock();
    editing_ = false;
    composition_.clear();
    if (s_editing == this) s_editing = nullptr;
    setTextInputActive(false);
    Director::getInstance().getEventDispatcher().removeListener(outsideListener_);
    refresh();
    if (delegate_) delegate_->editBoxEditingDidEnd(this);
}

void EditBox::insertText(const std::string& utf8) {
    composition_.clear();
    std::u32string text = decodeUtf8(text_);
    const size_t before = text.size();
    for (char32_t c : singleLine(utf8)) {
        if (maxLength_ >= 0 && text.size() >= size_t(maxLength_)) break;
        text.push_back(c);
    }
    // Nothing was added, because the box is full or the input held no usable characters. The
    // delegate is not told, but the label is refreshed since the composition was cleared. With a
    // limit of 5, "abc" plus "defg" becomes "abcde".
    if (text.size() == before) {
        refresh();
        return;
    }
    text_ = encodeUtf8(text);
    changed();
}

void EditBox::setComposition(const std::string& utf8) {
    // Composition is not held to maxLength_ and is not reported to the delegate; only insertText
    // commits text.
    composition_ = encodeUtf8(singleLine(utf8));
    refresh();
}

void EditBox::deleteBackward() {
    // While a composition is showing, the committed text before it is left alone.
    if (!composition_.empty() || text_.empty()) return;
    utf8PopBack(text_);
    changed();
}

void EditBox::returnPressed() {
    // Held across both steps, since the did-end callback runs before the return callback and
    // either may release the box.
    auto keep = weak().lock();
    endEditing();
    if (delegate_) delegate_->editBoxReturn(this);
}

void EditBox::changed() {
    auto keep = weak().lock();
    // The label is brought up to date first, so the delegate sees the new text on screen.
    refresh();
    if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

void EditBox::refresh() {
    const std::string shown = text_ + composition_;
    const bool placeholder = shown.empty();
    label_->setString(placeholder ? placeholder_ : shown);
    label_->setTextColor(placeholder ? placeholderColor_ : fontColor_);
    const Size& size = getContentSize();
    // Text wider than the room is shifted left until its end meets the right padding. In a box 200
    // wide the room is 180, so text 230 wide starts at -40 and ends at 190. A placeholder is not
    // shifted, so its beginning stays in sight.
    const float room = size.width - 2 * kPadding;
    const float width = label_->getContentSize().width;
    // Keep the end of a long text (where typing happens) in sight.
    const float x = !placeholder && width > room ? kPadding - (width - room) : kPadding;
    label_->setPosition(x, size.height / 2);
}

void EditBox::onEnter() {
    Node::onEnter();
    const std::weak_ptr<Node> self = weak();
    listener_->onTouchBegan = [self](const Touch& touch) {
        auto box = lockWidget<EditBox>(self);
        return box && box->isEffectivelyVisible() && widgetHit(*box, touch.location);
    };
    listener_->onTouchEnded = [self](const Touch& touch) {
        auto box = lockWidget<EditBox>(self);
        // Editing begins on release, and only if the finger is still on the box; sliding off first
        // leaves it as it was.
        if (box && box->isEffectivelyVisible() && widgetHit(*box, touch.location)) box->beginEditing();
    };
    addTouchListener(listener_);
}

void EditBox::onExit() {
    // Leaving the scene ends the edit, so text input and the outside listener do not outlast the
    // box's time on screen.
    endEditing();
    Node::onExit();
}

void EditBox::draw(Renderer& renderer, const Transform& world, uint8_t opacity) {
    const Size& size = getContentSize();
    if (!background_) {
        Color4B border = kBorderColor, fill = kFillColor;
        border.a = uint8_t(border.a * opacity / 255);
        fill.a = uint8_t(fill.a * opacity / 255);
        // The border is a full rectangle, and the fill is laid over it 2 units in from each side.
        renderer.fillRect(world.apply(Rect(0, 0, size.width, size.height)), border);
        renderer.fillRect(world.apply(Rect(kBorder, kBorder, size.width - 2 * kBorder, size.height - 2 * kBorder)), fill);
    }
    // The caret blinks: while editing, every frame is drawn.
    if (editing_) drawChanged();
    // The caret shows in the first half of each second: at 3.2 s it is drawn, at 3.7 s it is not.
    const double t = Director::getInstance().getTotalTime();
    if (!editing_ || std::fmod(t, kCaretBlinkSeconds) >= kCaretBlinkSeconds / 2) return;
    // With only the placeholder showing, the caret stands at the start of the text, otherwise just
    // past its end, composition included.
    const bool placeholder = text_.empty() && composition_.empty();
    const float x = label_->getPositionX() + (placeholder ? 0 : label_->getContentSize().width) + 1;
    const float h = label_->getFontSize() * 1.2f;
    Color4B caret = fontColor_;
    caret.a = uint8_t(caret.a * opacity / 255);
    renderer.fillRect(world.apply(Rect(x, (size.height - h) / 2, 2, h)), caret);
}

void EditBox::visit(Renderer& renderer, const Transform& parentWorld, uint8_t parentOpacity) {
    if (!isVisible()) return;
    const Transform world = parentWorld * getNodeToParentTransform();
    const Size& size = getContentSize();
    // The clip hides the part of a long text that refresh moved out past the left edge. It covers
    // the box's own drawing and its children, and each push needs its pop, which is why the
    // invisible case returns earlier.
    renderer.pushClip(world.apply(Rect(0, 0, size.width, size.height)));
    Node::visit(renderer, parentWorld, parentOpacity);
    renderer.popClip();
}

}  // namespace engine
