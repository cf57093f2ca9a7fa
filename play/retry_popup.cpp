/*
 * Runs the screen offered after a miss and the dialogs that can open over it. The answer button
 * leads to the keyword dialog, to a confirmed reward video or to onVideoAnswer, depending on the
 * remote settings, the stored keyword flag and whether a video is ready. A correct keyword and a
 * watched video both end in onRevealAnswer. Dialogs are overlays made by openOverlay, which hides
 * the host rectangle, so whatever closes the last one has to show it again. Text typed in the
 * keyword box reaches typedKeyword through the delegate methods and outlives the dialog, while the
 * box and hint pointers are dropped with it.
 */
#include "play/retry_popup.h"

#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "engine/platform/image.h"
#include "engine/platform/key_value_store.h"
#include "engine/render/texture.h"
#include "engine/widgets/button.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "host/native_callbacks.h"
#include "host/native_manager.h"
#include "host/reachability_manager.h"
#include "host/sound_manager.h"
#include "remote/remote_settings.h"
#include "util/back_key.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "util/utility.h"

namespace {

const engine::Color4B kOverlayColor(0, 0, 0, 200);
const engine::Color4B kKeywordGrey(100, 100, 100, 255);
constexpr float kRectangleOffset = 20;
// About 43 percent of the full 255.
constexpr uint8_t kDisabledOpacity = 110;
constexpr float kKeywordFontSize = 20;
constexpr float kDialogFontSize = 35;

std::shared_ptr<engine::Sprite> sprite(const std::string& name) {
    return engine::Sprite::create(Localize::getImagePath(name));
}

std::shared_ptr<engine::Button> button(const std::string& name) {
    return engine::Button::create(Localize::getImagePath(name));
}

// The key of a clear 1 x 1 picture: the keyword box draws no box of its own over the input
// frame, only its text.
std::string clearBackground() {
    // A cache key, not a file path. Keeping it fixed lets a reopened dialog reuse the picture
    // already registered.
    const char* const key = "retry_layer:clear_background";
    auto& textures = engine::Director::getInstance().getTextureCache();
    if (!textures.getTextureForKey(key)) {
        engine::Image clear;
        clear.width = clear.height = 1;
        // One pixel of four channels, all zero, which makes its alpha zero and the picture
        // invisible.
        clear.rgba.assign(4, 0);
        textures.addImage(clear, key);
    }
    return key;
}

// A listener that takes every touch, so nothing under its node can be pressed.
std::shared_ptr<engine::TouchListener> swallowAll() {
    auto listener = engine::TouchListener::create();
    listener->setSwallowTouches(true);
    // Accepts the touch without looking at its position, so the dark area around a dialog blocks
    // the buttons below as well.
    listener->onTouchBegan = [](const engine::Touch&) { return true; };
    return listener;
}

// Calling an empty std::function throws, so callbacks the opener left unset are filtered out here.
void run(const std::function<void()>& callback) {
    if (callback) {
        callback();
    }
}

}  // namespace

RetryPopup::RetryPopup(Key key) : ModalPopup(key, engine::Color4B(0, 0, 0, 0)) {}

RetryPopup::~RetryPopup() {
    // NOTE: the box may outlive this popup for a moment while the tree is torn down, and it
    // holds its delegate as a raw pointer.
    if (keywordBox) {
        keywordBox->setDelegate(nullptr);
    }
}

// The default of false makes a fresh installation count as not having entered the keyword.
bool RetryPopup::isAnswerKeyEntered() {
    return engine::Director::getInstance().getKeyValueStore().getBool(kAnswerKeyEnteredKey, false);
}

void RetryPopup::setAnswerKeyEntered() {
    engine::Director::getInstance().getKeyValueStore().setBool(kAnswerKeyEnteredKey, true);
}

void RetryPopup::build() {
    const engine::Size visible = getContentSize();
    ReachabilityManager::checkNetwork();

    background = sprite("result/retry/bg.png");
    background->setPosition(visible.width / 2, visible.height / 2);
    addChild(background);
    const engine::Size bg = background->getContentSize();

    againButton = button("result/retry/btn_again.png");
    listButton = button("result/retry/btn_list.png");
    answerButton = button("result/retry/btn_answer.png");
    const engine::Size again = againButton->getContentSize();
    // Shared by all three buttons so they form one row. A background 960 high and a button 100
    // high give 480 + 100 - 40 = 540.
    const float y = bg.height / 2 + again.height - 40;
    againButton->setPosition(bg.width / 2, y);
    // Leaves 20 between neighbouring edges. With a background 640 wide, again 200 wide and list
    // 120 wide, the centre is 320 - 100 - 20 - 60 = 140: list ends at 200 and again starts at 220.
    // The answer button mirrors this.
    listButton->setPosition(bg.width / 2 - again.width / 2 - 20 - listButton->getContentSize().width / 2, y);
    answerButton->setPosition(bg.width / 2 + again.width / 2 + 20 + answerButton->getContentSize().width / 2, y);
    background->addChild(againButton);
    background->addChild(listButton);
    background->addChild(answerButton);
    // Back stands for playing again, not for leaving to the stage list.
    BackKey::pressOnBack(shared(), againButton);

    onRelease(*againButton, &RetryPopup::retry);
    onRelease(*listButton, &RetryPopup::backToStages);
    onRelease(*answerButton, &RetryPopup::tapAnswer);

    // Asked once: a video that becomes ready later does not bring the button back.
    if (!NativeManager::isReadyVideo()) {
        answerButton->setEnabled(false);
        // One image serves both states, so the button is dimmed to look as off as it is.
        answerButton->setOpacity(kDisabledOpacity);
    }
}

void RetryPopup::retry() { closeWith(onRetry); }

void RetryPopup::backToStages() {
    playTapSound();
    runKeptAlive(onBackToStages);
}

void RetryPopup::tapAnswer() {
    playTapSound();
    pressAnswer();
}

// The keyword gate comes first and applies only while use_line_at is on and the keyword has not
// been stored. Readiness is asked again here, because a video that was ready when build enabled
// the button may be gone by now; onVideoAnswer covers that case.
void RetryPopup::pressAnswer() {
    if (Singleton<RemoteSettings>::getInstance().use_line_at && !isAnswerKeyEntered()) {
        showKeyInputDialog();
    } else if (NativeManager::isReadyVideo()) {
        confirmMovie();
    } else {
        run(onVideoAnswer);
    }
}

// The handlers are registered before the question is asked, so an answer that comes back at once
// still finds them. They hold the popup weakly: a question left open does not keep a closed screen
// alive, and a late yes is then ignored. A no needs no action, hence the null handler.
void RetryPopup::confirmMovie() {
    const std::weak_ptr<RetryPopup> self = std::static_pointer_cast<RetryPopup>(shared());
    HostEvents::awaitFirst(self, {{HostEvents::kConfirmPositive,
                                   [self] {
                                       if (auto popup = self.lock()) {
                                           popup->showMovie();
                                       }
                                   }},
                                  {HostEvents::kConfirmNegative, nullptr}});
    HostEvents::ask(
        "confirmMessage",
        [] {
            return NativeManager::confirmMessage(Localize::getString("movie_answer"), Localize::getString("yes"),
                                                 Localize::getString("no"));
        },
        HostEvents::kConfirmNegative, self);
}

void RetryPopup::showMovie() {
    const std::weak_ptr<RetryPopup> self = std::static_pointer_cast<RetryPopup>(shared());
    HostEvents::awaitFirst(self, {{HostEvents::kAdstirSuccess,
                                   [self] {
                                       // The reveal is handed over to the engine thread instead of
                                       // running inside the host event. The popup is locked only
                                       // there, since it may have gone in the meantime, and the
                                       // lock also keeps it alive while its own callback runs,
                                       // even if that callback removes it.
                                       engine::Director::getInstance().runOnEngineThread([self] {
                                           if (auto popup = self.lock()) {
                                               run(popup->onRevealAnswer);
                                           }
                                       });
                                   }},
                                  {HostEvents::kAdstirFailed, nullptr}});
    HostEvents::ask("showVideoReward", NativeManager::showVideoReward, HostEvents::kAdstirFailed, self);
}

// Every dialog here starts with this call. The overlay is a child of the popup and covers its
// whole size, so its touch listener shields the three buttons below.
std::shared_ptr<engine::LayerColor> RetryPopup::openOverlay() {
    NativeManager::hideRectangle(NativeManager::RetryRectangle);
    const engine::Size size = getContentSize();
    auto overlay = engine::LayerColor::create(kOverlayColor, size.width, size.height);
    overlay->addTouchListener(swallowAll());
    addChild(overlay);
    return overlay;
}

// Pass a pointer of the caller's own, never the keywordOverlay member: the parameter is a
// reference, and forgetting the dialog resets that member before removeFromParent is called. The
// button handlers pass a freshly locked local pointer.
void RetryPopup::closeOverlayShowingRectangle(const std::shared_ptr<engine::Node>& overlay) {
    if (overlay == keywordOverlay) {
        forgetKeywordDialog();
    }
    overlay->removeFromParent();
    NativeManager::showRectangle(NativeManager::RetryRectangle, kRectangleOffset);
}

// The delegate is cleared before the pointer is dropped, because the box may live on in the node
// tree and would keep calling this popup. typedKeyword is left alone so that a reopened dialog can
// restore it.
void RetryPopup::forgetKeywordDialog() {
    if (keywordBox) {
        keywordBox->setDelegate(nullptr);
    }
    keywordOverlay.reset();
    keywordHintLabel.reset();
    keywordBox.reset();
}

void RetryPopup::showKeyInputDialog() {
    // A second keyword dialog would leave the first one's box talking to this popup.
    if (keywordOverlay) {
        // Removal needs the pointer, so it comes before the members are reset.
        keywordOverlay->removeFromParent();
        forgetKeywordDialog();
    }
    auto overlay = openOverlay();
    const engine::Size size = getContentSize();
    auto base = sprite("line/input/base.png");
    base->setPosition(size.width / 2, size.height / 2 + 50);
    overlay->addChild(base);
    const engine::Size bs = base->getContentSize();

    auto close = button("line/input/btn_close.png");
    close->setPosition(bs.width - 20, bs.height - 20);
    base->addChild(close);
    auto link = button("line/input/word_link.png");
    link->setPosition(bs.width / 2, bs.height / 2 + 45);
    base->addChild(link);
    auto completed = button("line/input/btn_completed.png");
    const engine::Size cs = completed->getContentSize();
    // The dialog is stacked from the bottom. With a button 80 high the centre is at 75 and the top
    // at 115; a frame 60 high then gets 75 + 40 + 30 + 40 = 185, so its lower edge is at 155, 40
    // above the button.
    completed->setPosition(bs.width / 2, cs.height / 2 + 35);
    base->addChild(completed);

    auto keywordFrame = sprite("line/input/input_frame.png");
    const engine::Size fs = keywordFrame->getContentSize();
    keywordFrame->setPosition(bs.width / 2, completed->getPositionY() + cs.height / 2 + fs.height / 2 + 40);
    base->addChild(keywordFrame);

    // A separate label plays the part of the placeholder, which is set to an empty text below. The
    // delegate methods switch its visibility.
    keywordHintLabel = Utility::createCustomLabel(Localize::getString("keyword_prompt"), kKeywordFontSize, fs.width - 40, kKeywordGrey);
    keywordHintLabel->setPosition(fs.width / 2, fs.height / 2 - 3);
    keywordFrame->addChild(keywordHintLabel);

    // Smaller than the frame by 40 and 30, which leaves 20 at each side and 15 above and below
    // once both share a centre.
    keywordBox = engine::EditBox::create(engine::Size(fs.width - 40, fs.height - 30), clearBackground());
    keywordBox->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // NOTE: the box sits on the frame's centre, editing or not: raised by 20 as a phone's native
    // box was, its text would ride on the frame's top edge.
    keywordBox->setPosition(keywordFrame->getPosition());
    keywordBox->setFont(Localize::getString("font"), kKeywordFontSize);
    keywordBox->setPlaceHolder("");
    keywordBox->setPlaceholderFontColor(kKeywordGrey);
    keywordBox->setFontColor(engine::Color4B::BLACK);
    keywordBox->setReturnType(engine::EditBox::ReturnType::Done);
    // Passes a raw pointer to this popup. Both forgetKeywordDialog and the destructor take it
    // back.
    keywordBox->setDelegate(this);
    base->addChild(keywordBox);
    keywordOverlay = overlay;
    // A reopened dialog shows the keyword kept from before, so "completed" checks what the
    // player sees.
    if (!typedKeyword.empty()) {
        keywordBox->setText(typedKeyword);
        // Editing has not begun on this new box, so the hint must be hidden by hand or it would
        // lie over the restored text.
        keywordHintLabel->setVisible(false);
    }

    // The popup owns the overlay, which owns the buttons and their handlers. Strong pointers
    // captured there would close a cycle, and none of them would be freed.
    const std::weak_ptr<RetryPopup> self = std::static_pointer_cast<RetryPopup>(shared());
    const std::weak_ptr<engine::Node> weakOverlay = overlay;
    close->setOnTouchEnded([self, weakOverlay] {
        auto popup = self.lock();
        auto dialog = weakOverlay.lock();
        if (popup && dialog) {
            playTapSound();
            popup->closeOverlayShowingRectangle(dialog);
        }
    });
    // Registered for the overlay, not the popup, so this use of the back key belongs to the
    // dialog.
    BackKey::pressOnBack(overlay, close);
    link->setOnTouchEnded([self, weakOverlay] {
        auto popup = self.lock();
        auto dialog = weakOverlay.lock();
        if (popup && dialog) {
            playTapSound();
            // The LINE dialog opens before this one is removed. Removing the overlay directly,
            // rather than through closeOverlayShowingRectangle, keeps the host rectangle hidden
            // under the new dialog.
            popup->showLineDialog();
            if (dialog == popup->keywordOverlay) {
                popup->forgetKeywordDialog();
            }
            dialog->removeFromParent();
        }
    });
    completed->setOnTouchEnded([self] {
        if (auto popup = self.lock()) {
            popup->checkKeyword();
        }
    });
}

void RetryPopup::checkKeyword() {
    // Byte for byte: no trimming, no case folding.
    if (typedKeyword != Singleton<RemoteSettings>::getInstance().answer_key) {
        // The keyword dialog stays open underneath with its text, so the player can correct it.
        showFailedDialog();
        return;
    }
    // Stored before the callback, so the unlock is kept whatever the callback does with this
    // screen.
    setAnswerKeyEntered();
    run(onRevealAnswer);
}

void RetryPopup::showLineDialog() {
    auto overlay = openOverlay();
    const engine::Size size = getContentSize();
    auto dialog = sprite("line/friend/dialog.png");
    dialog->setPosition(size.width / 2, size.height / 2);
    overlay->addChild(dialog);
    const engine::Size ds = dialog->getContentSize();

    auto close = button("line/friend/btn_close.png");
    close->setPosition(ds.width - 20, ds.height - 20);
    auto line = button("line/friend/btn_line.png");
    line->setPosition(ds.width / 2, line->getContentSize().height / 2 + 25);
    auto lineSmall = button("line/friend/btn_line_s.png");
    lineSmall->setPosition(ds.width / 2 - 130, ds.height - 180);
    auto bubble = button("line/friend/fukidashi.png");
    bubble->setPosition(ds.width / 2 - 30, ds.height / 2 - 30);
    auto copy = button("line/friend/btn_copy.png");
    copy->setPosition(ds.width - copy->getContentSize().width / 2 - 30, ds.height / 2 - 30);
    for (const auto& part : {close, line, lineSmall, bubble, copy}) {
        dialog->addChild(part);
    }

    // The same string is shown in the bubble and copied to the clipboard, so the player gets
    // exactly what is displayed.
    const std::string title = Localize::getString("app_title");
    auto titleLabel = Utility::createCustomLabel(title, kDialogFontSize, ds.width / 2, engine::Color4B::BLACK);
    titleLabel->setHorizontalAlignment(engine::TextHAlignment::Center);
    const engine::Size bubbleSize = bubble->getContentSize();
    titleLabel->setPosition(bubbleSize.width / 2, bubbleSize.height / 2);
    bubble->addChild(titleLabel);

    const std::weak_ptr<RetryPopup> self = std::static_pointer_cast<RetryPopup>(shared());
    const std::weak_ptr<engine::Node> weakOverlay = overlay;
    close->setOnTouchEnded([self, weakOverlay] {
        auto popup = self.lock();
        auto shown = weakOverlay.lock();
        if (popup && shown) {
            playTapSound();
            popup->closeOverlayShowingRectangle(shown);
        }
    });
    BackKey::pressOnBack(overlay, close);
    // Two buttons share this handler. It leaves the dialog open and only reports the wish through
    // onOpenLine.
    const auto openLine = [self] {
        if (auto popup = self.lock()) {
            playTapSound();
            run(popup->onOpenLine);
        }
    };
    line->setOnTouchEnded(openLine);
    lineSmall->setOnTouchEnded(openLine);
    // Captures the title by value because the handler runs long after this method has returned; it
    // needs nothing from the popup.
    const auto copyTitle = [title] { NativeManager::copyToClipBoard(title); };
    bubble->setOnTouchEnded(copyTitle);
    copy->setOnTouchEnded(copyTitle);
}

void RetryPopup::showFailedDialog() {
    auto overlay = openOverlay();
    const engine::Size size = getContentSize();
    auto bg = sprite("popup/popup_bg.png");
    bg->setPosition(size.width / 2, size.height / 2);
    overlay->addChild(bg);
    const engine::Size bs = bg->getContentSize();

    auto message = Utility::createCustomLabel(Localize::getString("keyword_wrong"), kDialogFontSize, bs.width - 120, engine::Color4B::WHITE);
    // Keeps the message's top 50 below the picture's, however many lines it wraps to: 400 and 60
    // high give 400 - 30 - 50 = 320, with the top at 350.
    message->setPosition(bs.width / 2, bs.height - message->getContentSize().height / 2 - 50);
    bg->addChild(message);

    auto close = button("popup/btn_close.png");
    close->setPosition(bs.width / 2, close->getContentSize().height / 2 + 30);
    bg->addChild(close);
    const std::weak_ptr<engine::Node> weakOverlay = overlay;
    // Only removes the overlay and does not show the host rectangle again: after a wrong keyword,
    // the keyword dialog is still open below and needs it hidden.
    close->setOnTouchEnded([weakOverlay] {
        if (auto shown = weakOverlay.lock()) {
            playTapSound();
            shown->removeFromParent();
        }
    });
    BackKey::pressOnBack(overlay, close);
}

void RetryPopup::editBoxEditingDidBegin(engine::EditBox* box) {
    // Ignores a box that is no longer the current one. The null test comes first so that a null
    // argument cannot match an already forgotten box and reach the hint label, which is null by
    // then.
    if (!keywordBox || box != keywordBox.get()) {
        return;
    }
    keywordHintLabel->setVisible(false);
}

void RetryPopup::editBoxEditingDidEnd(engine::EditBox* box) {
    if (!keywordBox || box != keywordBox.get()) {
        return;
    }
    // Judged by typedKeyword rather than by the box, so it relies on editBoxTextChanged having
    // stored the latest text. The hint returns only when nothing is left.
    if (typedKeyword.empty()) {
        keywordHintLabel->setVisible(true);
    }
}

void RetryPopup::editBoxTextChanged(engine::EditBox* box, const std::string& text) {
    if (keywordBox && box == keywordBox.get()) {
        // The only place that writes typedKeyword; checkKeyword compares this copy and does not
        // read the box.
        typedKeyword = text;
    }
}
