#include "play/hint_popups.h"

#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "engine/platform/file_utils.h"
#include "engine/widgets/button.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "host/sound_manager.h"
#include "images/illust_file_manager.h"
#include "play/illustration_view.h"
#include "util/back_key.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "util/utility.h"

namespace {

const engine::Color4B kOverlayColor(0, 0, 0, 200);
const engine::Color4B kConfirmColor(1, 0, 0, 255);
constexpr float kMessageFontSize = 35;
constexpr float kTitleFontSize = 70;
// The strip across the illustration that says where the hint picture is.
const engine::Color4B kStatusStripColor(32, 23, 21, 210);
constexpr float kStatusStripHeight = 170;
constexpr float kStatusInset = 30;
constexpr float kStatusFontSize = 30;
constexpr int kStatusZ = 3;
// The illustration frame of the play scene is 600 wide; images are shown at that width.
constexpr float kIllustWidth = 600;

// Scales both axes alike: a 1200 x 800 picture becomes 600 x 400 and a 300 wide one is doubled. A
// sprite of width 0 keeps its scale, which avoids a division by zero.
void fitToIllustWidth(engine::Sprite& sprite) {
    const float width = sprite.getContentSize().width;
    if (width > 0) {
        sprite.setScale(kIllustWidth / width);
    }
}

std::string hintFileName(int stageId, int sectionId) {
    return "daily_hint_" + std::to_string(stageId) + "_" + std::to_string(sectionId) + ".png";
}

}  // namespace

// --- HintOfferPopup ---------------------------------------------------------------------

HintOfferPopup::HintOfferPopup(Key key) : ModalPopup(key, kOverlayColor) {}

void HintOfferPopup::build() {
    const engine::Size size = getContentSize();
    auto bg = engine::Sprite::create(Localize::getImagePath("popup/popup_bg.png"));
    bg->setPosition(size.width / 2, size.height / 2);
    addChild(bg);
    const engine::Size bs = bg->getContentSize();

    auto message = Utility::createCustomLabel(Localize::getString("hint_confirm"), kMessageFontSize, bs.width,
                                              kConfirmColor);
    message->setHorizontalAlignment(engine::TextHAlignment::Center);
    message->setPosition(bs.width / 2, bs.height - message->getContentSize().height / 2 - 40);
    bg->addChild(message);

    seeButton = engine::Button::create(Localize::getImagePath("popup/btn_hint_see.png"));
    seeButton->setPosition(bs.width / 2, bs.height / 2);
    bg->addChild(seeButton);
    closeButton = engine::Button::create(Localize::getImagePath("popup/btn_close.png"));
    closeButton->setPosition(bs.width / 2, seeButton->getPositionY() - closeButton->getContentSize().height - 20);
    bg->addChild(closeButton);
    BackKey::pressOnBack(shared(), closeButton);
    onRelease(*seeButton, &HintOfferPopup::see);
    onRelease(*closeButton, &HintOfferPopup::close);
}

void HintOfferPopup::see() { closeWith(onSee); }

// --- HintPopup -----------------------------------------------------------------------------

bool HintPopup::isImageHint(const std::string& hint) {
    // Matches anywhere in the string, and the answer decides whether create treats the hint as an
    // address to fetch or as text to print.
    return hint.find("http") != std::string::npos;
}

std::string HintPopup::shippedHintPath(const std::string& hintUrl) {
    const std::string address = hintUrl.substr(0, hintUrl.find_first_of("?#"));
    const size_t slash = address.find_last_of('/');
    if (slash == std::string::npos) return "";
    const std::string name = address.substr(slash + 1);
    // The name becomes a resource path: nothing that climbs or names a folder.
    if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) return "";
    return Localize::getImagePath("hint/" + name);
}

HintPopup::HintPopup(Key key, const StageManager::SectionData& section, int stageId, const std::string& fallbackIllust)
    : ModalPopup(key, kOverlayColor), sectionRecord(section), stageId(stageId), fallbackIllust(fallbackIllust) {}

void HintPopup::build() {
    if (isImageHint(sectionRecord.hint)) {
        buildImage();
    } else {
        buildText();
    }
}

void HintPopup::buildText() {
    const engine::Size size = getContentSize();
    auto bg = engine::Sprite::create(Localize::getImagePath("popup/popup_bg.png"));
    bg->setScale(1);
    bg->setPosition(size.width / 2, size.height / 2);
    addChild(bg);
    const engine::Size bs = bg->getContentSize();

    auto title = Utility::createCustomLabel(Localize::getString("hint"), kTitleFontSize, bs.width - 20,
                                            engine::Color4B::BLACK);
    title->setHorizontalAlignment(engine::TextHAlignment::Center);
    const float titleHeight = title->getContentSize().height;
    title->setPosition(bs.width / 2, bs.height - titleHeight / 2 - 20);
    bg->addChild(title);

    auto body = Utility::createCustomLabel(sectionRecord.hint, kMessageFontSize, bs.width - 40,
                                           engine::Color4B::BLACK);
    const float bodyHeight = body->getContentSize().height;
    body->setPosition(bs.width / 2, title->getPositionY() - titleHeight / 2 - 30 - bodyHeight / 2 - 10);
    bg->addChild(body);

    closeButton = engine::Button::create(Localize::getImagePath("popup/btn_close.png"));
    closeButton->setPosition(bs.width / 2, -20 - closeButton->getContentSize().height / 2);
    bg->addChild(closeButton);
    BackKey::pressOnBack(shared(), closeButton);
    onRelease(*closeButton, &HintPopup::close);
}

void HintPopup::buildImage() {
    const engine::Size size = getContentSize();
    IllustFileManager& files = Singleton<IllustFileManager>::getInstance();
    // Nothing in the game writes the stage's illustration into the cache, so the picture the
    // player has been looking at stands in when the cached one is missing.
    const std::string cachedIllust = files.getIllustFilePath(stageId);
    const bool cached = engine::Director::getInstance().getFileUtils().isFileExist(cachedIllust);
    illustrationView = engine::Sprite::create(cached ? cachedIllust : fallbackIllust);
    if (cached && !illustrationView->getTexture()) {
        illustrationView = engine::Sprite::create(fallbackIllust);
    }
    fitToIllustWidth(*illustrationView);
    // Right over the play scene's frame, top edges together as the frame shows the picture, so
    // the hint's marks land on what the player was looking at.
    const float shownHeight = illustrationView->getContentSize().height * illustrationView->getScaleY();
    illustrationView->setPosition(IllustrationView::FRAME_LEFT + IllustrationView::FRAME_WIDTH / 2,
                                  IllustrationView::FRAME_BOTTOM + IllustrationView::FRAME_HEIGHT - shownHeight / 2);
    addChild(illustrationView);

    const int sectionId = sectionRecord.sectionId;
    const bool placedFromCache = files.hasHintFile(stageId, sectionId) &&
                                 placeHint(engine::Sprite::create(files.getHintFilePath(stageId, sectionId)));
    // The pictures of the built-in catalogue's hints come with the game: no network needed.
    const std::string shipped = shippedHintPath(sectionRecord.hint);
    const bool placedFromShipped =
        !placedFromCache && !shipped.empty() &&
        !engine::Director::getInstance().getFileUtils().fullPathForFilename(shipped).empty() &&
        placeHint(engine::Sprite::create(shipped));
    const std::weak_ptr<HintPopup> self = std::static_pointer_cast<HintPopup>(shared());
    if (!placedFromCache && !placedFromShipped) {
        showLoadingMessage();
        // A cached file that no longer decodes is fetched again and replaced.
        files.download(
            sectionRecord.hint, hintFileName(stageId, sectionId),
            [self](std::shared_ptr<engine::Sprite> sprite) {
                auto popup = self.lock();
                if (popup && !popup->placeHint(sprite)) popup->showUnavailable();
            },
            [self](const std::string&) {
                if (auto popup = self.lock()) popup->showUnavailable();
            });
        // A download that never ends (a stalled host) says nothing; without this the popup
        // would hold the player for good.
        scheduleOnce(
            [self] {
                if (auto popup = self.lock()) {
                    popup->waitedLongEnough = true;
                }
            },
            kLeaveWithoutImageSeconds, "leave_without_image");
    }

    closeButton = engine::Button::create(Localize::getImagePath("popup/btn_close.png"));
    closeButton->setPosition(size.width / 2, closeButton->getContentSize().height / 2 + 110);
    addChild(closeButton, 2);
    BackKey::pressOnBack(shared(), closeButton);
    onRelease(*closeButton, &HintPopup::closeImage);
}

bool HintPopup::placeHint(const std::shared_ptr<engine::Sprite>& sprite) {
    if (shown) {
        return true;
    }
    if (!sprite || !sprite->getTexture() || sprite->getContentSize().width <= 0) {
        return false;
    }
    sprite->setPosition(illustrationView->getPosition());
    fitToIllustWidth(*sprite);
    addChild(sprite, 1);
    hintSprite = sprite;
    shown = true;
    if (messageStrip) messageStrip->setVisible(false);
    return true;
}

void HintPopup::showLoadingMessage() {
    const engine::Size size = getContentSize();
    auto strip = engine::LayerColor::create(kStatusStripColor, size.width, kStatusStripHeight);
    strip->setName("hint_message");
    strip->setPosition(0, IllustrationView::FRAME_BOTTOM + (IllustrationView::FRAME_HEIGHT - kStatusStripHeight) / 2);
    const float width = size.width - 2 * kStatusInset;
    messageLabel = Utility::createCustomLabel(Localize::getString("hint_loading"), kStatusFontSize, width,
                                              engine::Color4B(255, 255, 255, 255));
    messageLabel->setDimensions(width, kStatusStripHeight);
    messageLabel->setHorizontalAlignment(engine::TextHAlignment::Center);
    messageLabel->setVerticalAlignment(engine::TextVAlignment::Center);
    messageLabel->setPosition(size.width / 2, kStatusStripHeight / 2);
    strip->addChild(messageLabel);
    addChild(strip, kStatusZ);
    messageStrip = strip;
}

void HintPopup::showUnavailable() {
    if (shown || unavailable) return;
    unavailable = true;
    if (messageLabel) messageLabel->setString(Localize::getString("hint_unavailable"));
}

void HintPopup::closeImage() {
    if (!shown && !waitedLongEnough && !unavailable) {
        return;
    }
    close();
}
