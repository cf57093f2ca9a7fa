/*
 * Lays out the question panel: a title made from the section's number, the question text, and a
 * close button that the back key is tied to. Everything is placed relative to the background
 * picture, so build creates and measures that first.
 */
#include "play/question_popup.h"

#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "host/sound_manager.h"
#include "util/back_key.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "util/util_string.h"
#include "util/utility.h"

namespace {

const engine::Color4B kOverlayColor(0, 0, 0, 200);
const engine::Color4B kTitleColor(1, 0, 0, 255);
const engine::Color4B kQuestionColor(0, 0, 0, 255);
constexpr float kTitleFontSize = 70;
constexpr float kQuestionFontSize = 28;

}  // namespace

// The section is copied into the popup, so the panel does not depend on the caller's record, which
// may be a temporary.
QuestionPopup::QuestionPopup(Key key, const StageManager::SectionData& section)
    : ModalPopup(key, kOverlayColor), sectionRecord(section) {}

std::string QuestionPopup::formatTitle(const std::string& format, int number) {
    // With the format "No.%d" and number 3 the title is "No.3".
    return UtilString::fillPlaceholders(format, 'd', {std::to_string(number)});
}

void QuestionPopup::build() {
    const engine::Size visible = getContentSize();

    background = engine::Sprite::create(Localize::getImagePath("popup/popup_big_bg.png"));
    background->setPosition(visible.width / 2, visible.height / 2);
    addChild(background);
    const engine::Size bg = background->getContentSize();

    titleLabel = Utility::createCustomLabel(
        formatTitle(Localize::getString("section_file"), sectionRecord.sectionId), kTitleFontSize,
        bg.width - 20, kTitleColor);
    titleLabel->setHorizontalAlignment(engine::TextHAlignment::Center);
    // Places the title's top edge 20 below the panel's: with a panel 600 high and a label 70 high
    // the centre is at 600 - 35 - 20 = 545.
    titleLabel->setPosition(bg.width / 2, bg.height - titleLabel->getContentSize().height / 2 - 20);
    background->addChild(titleLabel);

    questionLabel = Utility::createCustomLabel(sectionRecord.question, kQuestionFontSize,
                                               bg.width - 80, kQuestionColor);
    questionLabel->setPosition(bg.width / 2, bg.height / 2);
    background->addChild(questionLabel);

    closeButton = engine::Button::create(Localize::getImagePath("popup/btn_close.png"));
    // Hangs the button over the panel's lower edge: at a height of 100 its centre is at 50 - 80 =
    // -30, so it reaches from -80 to 20.
    closeButton->setPosition(bg.width / 2, closeButton->getContentSize().height / 2 - 80);
    onRelease(*closeButton, &QuestionPopup::close);
    background->addChild(closeButton);
    BackKey::pressOnBack(shared(), closeButton);
}
