// hint_popups.h — the hint of a section: the popup that asks before a hint is first granted
// (HintOfferPopup), and the hint itself (HintPopup), a text in a popup or an image drawn over
// the stage's illustration: from the image cache, else the picture the game ships under the
// same file name, else downloaded once into the cache. Until the picture is there a message
// says it is coming, and says so when it cannot come. Both are modal.
// Depends on the engine's colour layer, sprite, label and button, the catalogue records,
// IllustFileManager (cached and downloaded images), Localize, Utility and SoundManager.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "catalogue/stage_manager.h"
#include "ui/modal_popup.h"

namespace engine {
class Button;
class Label;
class Sprite;
}  // namespace engine

class HintOfferPopup : public ModalPopup {
public:
    // The popup, the size of the visible area (ModalPopup::open builds it).
    explicit HintOfferPopup(Key key);

    // Run by the see button (the opener must set it) / the close button (onClose, optional),
    // each just before the popup removes itself.
    std::function<void()> onSee;

    std::shared_ptr<engine::Button> getSeeButton() const { return seeButton; }
    std::shared_ptr<engine::Button> getCloseButton() const { return closeButton; }

private:
    void build() override;
    void see();

    std::shared_ptr<engine::Button> seeButton, closeButton;
};

class HintPopup : public ModalPopup {
public:
    // Seconds after which an image hint that has not arrived may be closed all the same.
    static constexpr float kLeaveWithoutImageSeconds = 10;

    // True when the hint text names an image: it contains "http" anywhere.
    static bool isImageHint(const std::string& hint);
    // The picture the game ships for an image hint: "hint/<the address's file name>" in the
    // edition's image folder (Localize::getImagePath); empty when the address ends in no
    // plain file name. Whether the file is there is not looked at.
    static std::string shippedHintPath(const std::string& hintUrl);

    // The hint of section in stage stageId, the size of the visible area (ModalPopup::open
    // builds it). An image hint is drawn over the stage's cached illustration, or over
    // fallbackIllust (an image path) when that file is not in the cache.
    HintPopup(Key key, const StageManager::SectionData& section, int stageId, const std::string& fallbackIllust);

    // True once the hint image has been placed (always false for a text hint).
    bool isShown() const { return shown; }
    // True once the hint image is known not to come (the download failed or was no picture):
    // the message says so and close works.
    bool isUnavailable() const { return unavailable; }
    // What the image hint says while its picture is not there (hidden once it is), or nullptr.
    std::shared_ptr<engine::Label> getMessageLabel() const { return messageLabel; }
    // The placed hint image, or nullptr.
    std::shared_ptr<engine::Sprite> getHintSprite() const { return hintSprite; }
    std::shared_ptr<engine::Button> getCloseButton() const { return closeButton; }

private:
    void build() override;
    void buildText();
    void buildImage();
    // Places a hint picture over the illustration; false (nothing placed) for a sprite
    // without an image.
    bool placeHint(const std::shared_ptr<engine::Sprite>& sprite);
    // The strip over the illustration that says the picture is coming.
    void showLoadingMessage();
    void showUnavailable();
    void closeImage();

    StageManager::SectionData sectionRecord;
    int stageId = 0;
    std::string fallbackIllust;
    std::shared_ptr<engine::Sprite> illustrationView;
    std::shared_ptr<engine::Sprite> hintSprite;
    std::shared_ptr<engine::Button> closeButton;
    std::shared_ptr<engine::Node> messageStrip;
    std::shared_ptr<engine::Label> messageLabel;
    bool shown = false;
    bool unavailable = false;
    bool waitedLongEnough = false;
};
