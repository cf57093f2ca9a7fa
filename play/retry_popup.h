// retry_popup.h — the retry screen after a miss: play the section again, go back to the stage
// list, or unlock the answer (the LINE keyword once per installation, else a reward video),
// with the keyword, LINE and wrong-keyword dialogs over it.
// Depends on the engine's layers, sprites, labels, buttons and edit box, NativeManager and
// HostEvents (host dialogs and videos), RemoteSettings (use_line_at, answer_key), the settings store
// ("AnswerKeyInputed"), Localize, Utility and SoundManager.
//
// The screen reports through its five callbacks; the opener (PlayScene::openRetry) sets them.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/widgets/edit_box.h"
#include "ui/modal_popup.h"

namespace engine {
class Button;
class Label;
class LayerColor;
class Sprite;
}  // namespace engine

class RetryPopup : public ModalPopup, public engine::EditBoxDelegate {
public:
    // Store key: true once the LINE keyword has been entered correctly.
    static constexpr const char* kAnswerKeyEnteredKey = "AnswerKeyInputed";

    // The screen, the size of the visible area (ModalPopup::open builds it). Asks the host to
    // check the network, and disables the answer button for good when no video is ready now.
    explicit RetryPopup(Key key);
    ~RetryPopup() override;

    // Set by the opener; an empty one is skipped.
    std::function<void()> onRetry;
    std::function<void()> onBackToStages;
    std::function<void()> onRevealAnswer;
    std::function<void()> onOpenLine;
    std::function<void()> onVideoAnswer;

    // Plays the reward video; once it has been watched, onRevealAnswer runs at the next frame.
    void showMovie();
    // The dialog where the player types the keyword published by the LINE account.
    void showKeyInputDialog();
    // The dialog that tells how to follow the LINE account.
    void showLineDialog();
    // The wrong-keyword message over whatever is open.
    void showFailedDialog();

    // Whether the keyword was entered correctly on this installation / records that it was.
    static bool isAnswerKeyEntered();
    static void setAnswerKeyEntered();

    // The keyword as last typed (kept while the screen lives; a reopened dialog shows it).
    const std::string& getTypedKeyword() const { return typedKeyword; }
    // The screen's parts, for whoever needs to find them on screen.
    std::shared_ptr<engine::Button> getAgainButton() const { return againButton; }
    std::shared_ptr<engine::Button> getListButton() const { return listButton; }
    std::shared_ptr<engine::Button> getAnswerButton() const { return answerButton; }
    // The keyword dialog's edit box and hint label while that dialog is open, else nullptr.
    std::shared_ptr<engine::EditBox> getKeywordBox() const { return keywordBox; }
    std::shared_ptr<engine::Label> getKeywordHintLabel() const { return keywordHintLabel; }

    // The keyword box's delegate: the hint label hides while editing, the text is kept.
    void editBoxEditingDidBegin(engine::EditBox* box) override;
    void editBoxEditingDidEnd(engine::EditBox* box) override;
    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;

private:
    void build() override;
    // The again, list and answer buttons.
    void retry();
    void backToStages();
    void tapAnswer();
    void pressAnswer();
    // Asks the host to confirm the answer video; a yes runs showMovie.
    void confirmMovie();
    void checkKeyword();
    // Hides the host rectangle, then adds a modal overlay the size of the screen and returns it.
    std::shared_ptr<engine::LayerColor> openOverlay();
    // Closes an overlay opened by a dialog that hid the host rectangle, and shows it again.
    void closeOverlayShowingRectangle(const std::shared_ptr<engine::Node>& overlay);
    // Forgets the keyword dialog's parts (the dialog has gone).
    void forgetKeywordDialog();

    std::string typedKeyword;
    std::shared_ptr<engine::Sprite> background;
    std::shared_ptr<engine::Button> againButton, listButton, answerButton;
    // The keyword dialog, while it is open.
    std::shared_ptr<engine::Node> keywordOverlay;
    std::shared_ptr<engine::Label> keywordHintLabel;
    std::shared_ptr<engine::EditBox> keywordBox;
};
