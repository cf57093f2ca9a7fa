/*
 * Builds the popups shown after a tap has been judged and turns their buttons into callbacks. The
 * miss and clear popups share one layout and differ in their picture folder and in the sound their
 * constructors play; the answer popup combines a picture, a scrolling explanation and a row of
 * three buttons. The build methods create the widgets and wire the buttons, so the widget getters
 * have nothing to return until build has run. Calling preparePictures beforehand asks the texture
 * cache for the same paths that the answer popup's layout uses later.
 */
#include "play/result_popups.h"

#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "engine/platform/file_utils.h"
#include "engine/render/texture.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "host/native_manager.h"
#include "host/reachability_manager.h"
#include "host/sound_manager.h"
#include "util/back_key.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "util/util_string.h"
#include "util/utility.h"

namespace {

constexpr float kBoxWidth = 480;
constexpr float kBoxHeight = 300;
constexpr float kExplanationFontSize = 32;

// The miss, clear and answer popups are all picture: nothing is drawn behind them.
const engine::Color4B kNoFill(0, 0, 0, 0);

// The answer popup's pictures, besides the section's answer picture.
const char* const kNextBackground = "result/next/bg.png";
const char* const kNextFrame = "result/next/frame_clear.png";
const char* const kNextExplanationTitle = "result/next/kaisetsu.png";
const char* const kNextClearLabel = "result/next/label_clear.png";
const char* const kNextButton = "result/next/btn_next.png";
const char* const kShareButton = "result/next/btn_share.png";
const char* const kListButton = "result/next/btn_list.png";

// Both the preload and the layout take the path from here. Two separately written paths could
// drift apart, and the preload would then warm a picture that is not shown.
std::string answerPicture(const StageManager::SectionData& section) {
    return Localize::getImagePath("answer/" + section.answerImage);
}

}  // namespace

// --- miss and clear popups -------------------------------------------------------------------

ResultPopup::ResultPopup(Key key, std::string folder) : ModalPopup(key, kNoFill), folder(std::move(folder)) {}

// Needs the folder stored by the constructor, since both picture paths are made from it. The
// button is a child of the background, so it is placed in the background's coordinates, 50 above
// its middle.
void ResultPopup::build() {
    const engine::Size size = getContentSize();

    background = engine::Sprite::create(Localize::getImagePath(folder + "/bg.png"));
    background->setPosition(size.width / 2, size.height / 2);
    addChild(background);
    const engine::Size bg = background->getContentSize();

    closeButton = engine::Button::create(Localize::getImagePath(folder + "/btn_close.png"));
    closeButton->setPosition(bg.width / 2, bg.height / 2 + 50);
    onRelease(*closeButton, &ResultPopup::closeResult);
    background->addChild(closeButton);
    // The back key is tied to the button rather than to closeResult, which keeps a single way of
    // closing.
    BackKey::pressOnBack(shared(), closeButton);
}

void ResultPopup::closeResult() {
    // Disabled first: a second release must not run onClose again.
    closeButton->setEnabled(false);
    playTapSound();
    // Comes before onClose, so a callback that shows this rectangle again is not undone by a later
    // hide.
    NativeManager::hideRectangle(NativeManager::ResultRectangle);
    runKeptAlive(onClose);
}

// The sound belongs to construction, not to build: creating the popup is already heard, even
// before it is laid out.
MissPopup::MissPopup(Key key) : ResultPopup(key, "result/miss") {
    Singleton<SoundManager>::getInstance().playSe(SoundManager::SeType::IncorrectAnswer);
}

ClearPopup::ClearPopup(Key key) : ResultPopup(key, "result/clear") {
    Singleton<SoundManager>::getInstance().playSe(SoundManager::SeType::CorrectAnswer);
}

// --- next screen -------------------------------------------------------------------------------

AnswerPopup::AnswerPopup(Key key, const StageManager::StageData& stage, const StageManager::SectionData& section)
    : ModalPopup(key, kNoFill), stageRecord(stage), sectionRecord(section) {}

// Covers the seven fixed pictures and the answer picture that build and its two helpers load. A
// picture added to the layout belongs here too, or its decoding falls into the popup's first
// frame.
void AnswerPopup::preparePictures(const StageManager::SectionData& section) {
    // The texture cache starts decoding a picture the first time it is asked for one.
    auto& textures = engine::Director::getInstance().getTextureCache();
    for (const char* name : {kNextBackground, kNextFrame, kNextExplanationTitle, kNextClearLabel, kNextButton,
                             kShareButton, kListButton}) {
        textures.addImage(Localize::getImagePath(name));
    }
    // A missing answer picture is left to the popup, which logs it once.
    const std::string answer = answerPicture(section);
    if (!engine::Director::getInstance().getFileUtils().fullPathForFilename(answer).empty()) textures.addImage(answer);
}

// The order of the names matters: the stage goes into the first placeholder, the section into the
// second. "%s / %s 100%%" with "A" and "B" gives "A / B 100%".
std::string AnswerPopup::formatShareText(const std::string& format, const std::string& stageName,
                                       const std::string& sectionName) {
    return UtilString::fillPlaceholders(format, 's', {stageName, sectionName});
}

// Works from sectionRecord, the constructor's own copy, so the caller's record need not live until
// the layout. The answer image must be placed before the clear label, which derives its position
// from it.
void AnswerPopup::build() {
    ReachabilityManager::checkNetwork();
    const engine::Size size = getContentSize();

    auto bg = engine::Sprite::create(Localize::getImagePath(kNextBackground));
    bg->setPosition(size.width / 2, size.height / 2);
    addChild(bg);
    const engine::Size bgSize = bg->getContentSize();

    auto frame = engine::Sprite::create(Localize::getImagePath(kNextFrame));
    // Keeps 40 between the two top edges: a background 960 high and a frame 200 high give 960 -
    // 100 - 40 = 820, so the frame's top is at 920.
    frame->setPosition(bgSize.width / 2, bgSize.height - frame->getContentSize().height / 2 - 40);
    bg->addChild(frame);

    auto kaisetsu = engine::Sprite::create(Localize::getImagePath(kNextExplanationTitle));
    kaisetsu->setPosition(bgSize.width / 2, bgSize.height / 2 - 70);
    bg->addChild(kaisetsu);

    // A missing answer picture gives an empty sprite; the screen is laid out all the same.
    answerImage = engine::Sprite::create(answerPicture(sectionRecord));
    // The whole picture height is added, not half of it, so a taller picture also sits higher: at
    // 300 high its centre is 390 above the middle and its lower edge 240 above.
    answerImage->setPosition(bgSize.width / 2 + 5,
                             bgSize.height / 2 + answerImage->getContentSize().height + 90);
    addChild(answerImage);

    auto label = engine::Sprite::create(Localize::getImagePath(kNextClearLabel));
    label->setPosition(answerImage->getPositionX(), answerImage->getPositionY() + 140);
    bg->addChild(label);

    buildExplanation(bg);
    buildButtons(bg);
}

void AnswerPopup::buildExplanation(const std::shared_ptr<engine::Sprite>& bg) {
    explanationBox = engine::ScrollView::create(engine::Size(kBoxWidth, kBoxHeight));
    explanationBox->setScrollBarEnabled(true);
    explanationBox->setScrollBarAutoHide(false);

    // Created before the container is sized, because the height depends on how the text wraps at
    // 470.
    explanationLabel = Utility::createCustomLabel(sectionRecord.answer, kExplanationFontSize,
                                                  kBoxWidth - 10, engine::Color4B(0, 0, 0, 255));
    explanationLabel->setHorizontalAlignment(engine::TextHAlignment::Left);
    const float labelHeight = explanationLabel->getContentSize().height;
    // A label 400 high gives a container of 460 and a centre at 460 - 200 - 40 = 220, so the text
    // spans 20 to 420. A label 100 high gives 300 and a centre at 210, its top again 40 below the
    // container's.
    const float innerHeight = labelHeight >= kBoxHeight ? labelHeight + 60 : kBoxHeight;
    explanationBox->setInnerContainerSize(engine::Size(kBoxWidth, innerHeight));
    explanationLabel->setPosition(kBoxWidth / 2, innerHeight - labelHeight / 2 - 40);
    explanationBox->addContent(explanationLabel);

    explanationBox->setPosition((getContentSize().width - kBoxWidth) / 2, 310);
    bg->addChild(explanationBox);
}

// The next button comes first because the other two are set out from its centre and width.
void AnswerPopup::buildButtons(const std::shared_ptr<engine::Sprite>& bg) {
    nextButton = engine::Button::create(Localize::getImagePath(kNextButton));
    const engine::Size next = nextButton->getContentSize();
    nextButton->setPosition(bg->getContentSize().width / 2, next.height / 2 + 140);
    onRelease(*nextButton, &AnswerPopup::next);
    bg->addChild(nextButton);

    shareButton = engine::Button::create(Localize::getImagePath(kShareButton));
    // Half of each button plus a gap of 20: next 200 wide and share 100 wide put share 100 + 50 +
    // 20 = 170 to the right. The list button mirrors this on the left.
    shareButton->setPosition(
        nextButton->getPositionX() + next.width / 2 + shareButton->getContentSize().width / 2 + 20,
        nextButton->getPositionY());
    onRelease(*shareButton, &AnswerPopup::share);
    bg->addChild(shareButton);

    listButton = engine::Button::create(Localize::getImagePath(kListButton));
    listButton->setPosition(
        nextButton->getPositionX() - next.width / 2 - listButton->getContentSize().width / 2 - 20,
        nextButton->getPositionY());
    onRelease(*listButton, &AnswerPopup::list);
    bg->addChild(listButton);
    BackKey::pressOnBack(shared(), listButton);
}

// Goes through closeWith because this button also takes the popup down; share and list only run
// their callbacks.
void AnswerPopup::next() { closeWith(onNext); }

void AnswerPopup::share() {
    playTapSound();
    runKeptAlive(onShare);
}

void AnswerPopup::list() {
    playTapSound();
    runKeptAlive(onList);
}
