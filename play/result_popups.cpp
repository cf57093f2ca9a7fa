/*
 * Builds the popups shown after a judged tap and passes their button presses on to the opener.
 * MissPopup and ClearPopup share ResultPopup's layout and close path, and differ in sound and
 * picture folder. AnswerPopup shows the answer picture and a scrolling explanation, with three
 * buttons that each run their own callback. preparePictures can be called ahead of it to load the
 * same pictures. Each create fills in or makes the object first and builds it afterwards, because
 * the layout takes shared or weak pointers to the popup.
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

// Used by both preparePictures and build, so that the picture loaded ahead is the one the popup
// asks for.
std::string answerPicture(const StageManager::SectionData& section) {
    return Localize::getImagePath("answer/" + section.answerImage);
}

}  // namespace

// --- miss and clear popups -------------------------------------------------------------------

void ResultPopup::build(const std::string& folder) {
    // Nothing before this call gives the layer a size, and the lines below centre the picture by
    // that size, so it comes first.
    setUpModal(kNoFill);
    const engine::Size size = getContentSize();

    background = engine::Sprite::create(Localize::getImagePath(folder + "/bg.png"));
    background->setPosition(size.width / 2, size.height / 2);
    addChild(background);
    const engine::Size bg = background->getContentSize();

    closeButton = engine::Button::create(Localize::getImagePath(folder + "/btn_close.png"));
    closeButton->setPosition(bg.width / 2, bg.height / 2 + 50);
    std::weak_ptr<engine::Node> self = weak();
    closeButton->setOnTouchEnded([self] {
        if (auto layer = self.lock()) {
            // The weak pointer is to the base node, but it was taken from this very object, so the
            // cast back to ResultPopup holds.
            static_cast<ResultPopup&>(*layer).close();
        }
    });
    background->addChild(closeButton);
    BackKey::pressOnBack(shared(), closeButton);

}

void ResultPopup::close() {
    // Disabled first: a second release must not run onClose again.
    closeButton->setEnabled(false);
    playTapSound();
    NativeManager::hideRectangle(NativeManager::ResultRectangle);
    // The callback may remove the popup, which could free it in the middle of this method; the
    // pointer holds it until the end. The callback is copied for the same reason: it may replace
    // onClose while running.
    const auto keepAlive = shared();
    const auto callback = onClose;
    if (callback) {
        callback();
    }
}

std::shared_ptr<MissPopup> MissPopup::create() {
    auto layer = std::make_shared<MissPopup>();
    Singleton<SoundManager>::getInstance().playSe(SoundManager::SeType::IncorrectAnswer);
    layer->build("result/miss");
    return layer;
}

// Differs from the miss popup only in its sound and its image folder.
std::shared_ptr<ClearPopup> ClearPopup::create(int /*sectionId*/) {
    auto layer = std::make_shared<ClearPopup>();
    Singleton<SoundManager>::getInstance().playSe(SoundManager::SeType::CorrectAnswer);
    layer->build("result/clear");
    return layer;
}

// --- next screen -------------------------------------------------------------------------------

std::shared_ptr<AnswerPopup> AnswerPopup::create(const StageManager::StageData& stage,
                                             const StageManager::SectionData& section) {
    auto layer = std::make_shared<AnswerPopup>();
    layer->stageRecord = stage;
    // build takes the answer picture's name and the explanation from this record, so it must be
    // set before the call.
    layer->sectionRecord = section;
    layer->build();
    return layer;
}

void AnswerPopup::preparePictures(const StageManager::SectionData& section) {
    // The texture cache starts decoding a picture the first time it is asked for one.
    auto& textures = engine::Director::getInstance().getTextureCache();
    // These are the constants that build and buildButtons use. A picture added to the popup has to
    // be added here too, or it will be decoded only when the popup opens.
    for (const char* name : {kNextBackground, kNextFrame, kNextExplanationTitle, kNextClearLabel, kNextButton,
                             kShareButton, kListButton}) {
        textures.addImage(Localize::getImagePath(name));
    }
    // A missing answer picture is left to the popup, which logs it once.
    const std::string answer = answerPicture(section);
    // An empty path means the file was not found, and the picture is then not requested here.
    if (!engine::Director::getInstance().getFileUtils().fullPathForFilename(answer).empty()) textures.addImage(answer);
}

std::string AnswerPopup::formatShareText(const std::string& format, const std::string& stageName,
                                       const std::string& sectionName) {
    // The names fill the placeholders in order, stage first: "%s, %s cleared" with "Attic" and
    // "Door" gives "Attic, Door cleared".
    return UtilString::fillPlaceholders(format, 's', {stageName, sectionName});
}

void AnswerPopup::build() {
    ReachabilityManager::checkNetwork();
    setUpModal(kNoFill);
    const engine::Size size = getContentSize();

    auto bg = engine::Sprite::create(Localize::getImagePath(kNextBackground));
    bg->setPosition(size.width / 2, size.height / 2);
    addChild(bg);
    const engine::Size bgSize = bg->getContentSize();

    auto frame = engine::Sprite::create(Localize::getImagePath(kNextFrame));
    // Half the frame's height plus 40 leaves its top edge 40 below the background's, whatever the
    // picture's height.
    frame->setPosition(bgSize.width / 2, bgSize.height - frame->getContentSize().height / 2 - 40);
    bg->addChild(frame);

    auto kaisetsu = engine::Sprite::create(Localize::getImagePath(kNextExplanationTitle));
    kaisetsu->setPosition(bgSize.width / 2, bgSize.height / 2 - 70);
    bg->addChild(kaisetsu);

    // A missing answer picture gives an empty sprite; the screen is laid out all the same.
    answerImage = engine::Sprite::create(answerPicture(sectionRecord));
    answerImage->setPosition(bgSize.width / 2 + 5,
                             bgSize.height / 2 + answerImage->getContentSize().height + 90);
    addChild(answerImage);

    auto label = engine::Sprite::create(Localize::getImagePath(kNextClearLabel));
    // The label follows the answer picture's position, so the picture has to be placed first.
    label->setPosition(answerImage->getPositionX(), answerImage->getPositionY() + 140);
    bg->addChild(label);

    buildExplanation(bg);
    buildButtons(bg);
}

void AnswerPopup::buildExplanation(const std::shared_ptr<engine::Sprite>& bg) {
    explanationBox = engine::ScrollView::create(engine::Size(kBoxWidth, kBoxHeight));
    explanationBox->setScrollBarEnabled(true);
    // The bar stays in view, which shows the player that the text can be scrolled.
    explanationBox->setScrollBarAutoHide(false);

    explanationLabel = Utility::createCustomLabel(sectionRecord.answer, kExplanationFontSize,
                                                  kBoxWidth - 10, engine::Color4B(0, 0, 0, 255));
    explanationLabel->setHorizontalAlignment(engine::TextHAlignment::Left);
    const float labelHeight = explanationLabel->getContentSize().height;
    // Text as tall as the box or taller gets 60 extra, which the label's placing below splits into
    // 40 above and 20 under it. A label 400 high makes the content 460 high and is centred at 220,
    // so it spans 20 to 420. For shorter text the content is as high as the box, 300.
    const float innerHeight = labelHeight >= kBoxHeight ? labelHeight + 60 : kBoxHeight;
    explanationBox->setInnerContainerSize(engine::Size(kBoxWidth, innerHeight));
    explanationLabel->setPosition(kBoxWidth / 2, innerHeight - labelHeight / 2 - 40);
    explanationBox->addContent(explanationLabel);

    // This is the box's left edge, not its centre: a layer 640 wide gives (640 - 480) / 2 = 80.
    explanationBox->setPosition((getContentSize().width - kBoxWidth) / 2, 310);
    bg->addChild(explanationBox);
}

void AnswerPopup::buildButtons(const std::shared_ptr<engine::Sprite>& bg) {
    // The popup owns the buttons, so their handlers refer back to it weakly.
    std::weak_ptr<AnswerPopup> self = std::static_pointer_cast<AnswerPopup>(shared());

    nextButton = engine::Button::create(Localize::getImagePath(kNextButton));
    const engine::Size next = nextButton->getContentSize();
    // The next button is placed first, since the other two take their height and distance from it.
    // On a background 640 wide, with next 200 wide and the others 100, the centres are list 150,
    // next 320 and share 490.
    nextButton->setPosition(bg->getContentSize().width / 2, next.height / 2 + 140);
    nextButton->setOnTouchEnded([self] {
        auto layer = self.lock();
        if (!layer) return;
        playTapSound();
        if (layer->onNext) layer->onNext();
        // The locked pointer keeps the popup alive through onNext and the removal, even if onNext
        // has already taken it off the screen.
        layer->removeFromParent();
    });
    bg->addChild(nextButton);

    shareButton = engine::Button::create(Localize::getImagePath(kShareButton));
    shareButton->setPosition(
        nextButton->getPositionX() + next.width / 2 + shareButton->getContentSize().width / 2 + 20,
        nextButton->getPositionY());
    shareButton->setOnTouchEnded([self] {
        auto layer = self.lock();
        if (!layer) return;
        playTapSound();
        // The popup stays up after sharing, so the player can share again or go on.
        if (layer->onShare) layer->onShare();
    });
    bg->addChild(shareButton);

    listButton = engine::Button::create(Localize::getImagePath(kListButton));
    listButton->setPosition(
        nextButton->getPositionX() - next.width / 2 - listButton->getContentSize().width / 2 - 20,
        nextButton->getPositionY());
    listButton->setOnTouchEnded([self] {
        auto layer = self.lock();
        if (!layer) return;
        playTapSound();
        // The popup does not remove itself here; leaving is up to onList, and without that
        // callback the press only makes the sound.
        if (layer->onList) layer->onList();
    });
    bg->addChild(listButton);
    // The list button is the one given to BackKey, where the miss and clear popups give their
    // close button.
    BackKey::pressOnBack(shared(), listButton);
}
