// result_popups.h — the popups that follow a judged tap: the miss popup, the clear popup and
// the next screen (answer picture, explanation, and the share / next / list buttons). Each is
// modal (it swallows every touch) and reports through callbacks the play scene sets.
// Depends on the engine's layer, sprite, label, scroll view and button, the catalogue records
// (StageManager), Localize, Utility (labels), SoundManager and NativeManager (ad slot).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "catalogue/stage_manager.h"
#include "ui/modal_popup.h"
#include "engine/core/node.h"

namespace engine {
class Button;
class Label;
class ScrollView;
class Sprite;
}  // namespace engine

// What the miss and clear popups share: a full-screen picture with a close button. Closing
// disables the button, plays the tap sound, hands the result ad slot back and runs onClose
// (so it runs once); the popup stays where it is until its opener removes it.
class ResultPopup : public ModalPopup {
public:
    std::shared_ptr<engine::Sprite> getBackground() const { return background; }
    std::shared_ptr<engine::Button> getCloseButton() const { return closeButton; }

protected:
    // A popup laid out from its image folder ("result/miss" or "result/clear").
    ResultPopup(Key key, std::string folder);

private:
    void build() override;
    void closeResult();

    std::string folder;
    std::shared_ptr<engine::Sprite> background;
    std::shared_ptr<engine::Button> closeButton;
};

class MissPopup : public ResultPopup {
public:
    // The miss popup, the size of the visible area (ModalPopup::open builds it); plays the
    // miss sound.
    explicit MissPopup(Key key);
};

class ClearPopup : public ResultPopup {
public:
    // The clear popup, like the miss popup; plays the clear sound.
    explicit ClearPopup(Key key);
};

class AnswerPopup : public ModalPopup {
public:
    // The next screen for a cleared section, the size of the visible area (ModalPopup::open
    // builds it). Asks the host to check the network.
    AnswerPopup(Key key, const StageManager::StageData& stage, const StageManager::SectionData& section);
    // Starts decoding the pictures the popup of this section shows, so that it opens without
    // decoding them in its first frame. The clear popup, which always leads here, calls it.
    static void preparePictures(const StageManager::SectionData& section);

    // Set by the play scene. The next button runs onNext and then removes this layer; the
    // share button leaves it open; onList leads away from the play scene.
    std::function<void()> onShare;
    std::function<void()> onNext;
    std::function<void()> onList;

    std::shared_ptr<engine::Button> getNextButton() const { return nextButton; }
    std::shared_ptr<engine::Button> getShareButton() const { return shareButton; }
    std::shared_ptr<engine::Button> getListButton() const { return listButton; }
    std::shared_ptr<engine::Sprite> getAnswerImage() const { return answerImage; }
    std::shared_ptr<engine::ScrollView> getExplanationBox() const { return explanationBox; }
    std::shared_ptr<engine::Label> getExplanationLabel() const { return explanationLabel; }

    // The share text: format with its first two "%s" replaced by stageName and sectionName
    // and "%%" read as "%".
    // NOTE: the format comes from the string table, so nothing else in it is interpreted.
    static std::string formatShareText(const std::string& format, const std::string& stageName,
                                       const std::string& sectionName);

private:
    void build() override;
    void next();
    void share();
    void list();
    void buildExplanation(const std::shared_ptr<engine::Sprite>& bg);
    void buildButtons(const std::shared_ptr<engine::Sprite>& bg);

    StageManager::StageData stageRecord;
    StageManager::SectionData sectionRecord;
    std::shared_ptr<engine::Sprite> answerImage;
    std::shared_ptr<engine::ScrollView> explanationBox;
    std::shared_ptr<engine::Label> explanationLabel;
    std::shared_ptr<engine::Button> nextButton, shareButton, listButton;
};
