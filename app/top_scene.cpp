/*
 * Builds the menu screen as one centred picture whose children are the four buttons, and turns
 * presses into scene changes, opened links, a sound switch or a message strip. build() registers
 * the consent listener first, then creates the picture, because the button layout is computed from
 * its size. Start picks its destination when pressed, from the player's progress and the catalogue
 * as they stand then. Callbacks that need the screen hold a weak pointer and lock it on use, so a
 * late call finds either a live screen or nothing.
 */
#include "app/top_scene.h"

#include <string>

#include "app/first_tutorial.h"
#include "player/player_flags.h"
#include "catalogue/stage_manager.h"
#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "engine/widgets/button.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "host/native_callbacks.h"
#include "host/native_manager.h"
#include "host/reachability_manager.h"
#include "host/sound_manager.h"
#include "play/play_scene.h"
#include "remote/remote_settings.h"
#include "settings/settings_popup.h"
#include "util/back_key.h"
#include "util/localize.h"
#include "util/singleton.h"
#include "util/utility.h"

namespace {

constexpr float kFadeSeconds = 0.5f;
constexpr float kCornerInset = 15;
constexpr float kButtonGap = 20;
constexpr float kStartY = 200;
// Also the strip's z on the scene, so raising or lowering it moves both.
constexpr int kInfoButtonZ = 100;
constexpr float kInfoButtonScale = 0.9f;
// The strip that says there is nothing to play, above the start button.
const engine::Color4B kMessageStripColor(32, 23, 21, 200);
constexpr float kMessageStripY = 300;
constexpr float kMessageStripHeight = 130;
constexpr float kMessageInset = 30;
constexpr float kMessageFontSize = 28;

// The sound button's picture for a sound setting.
std::string soundImagePath(bool enabled) {
    // The extension is added after the path lookup, so getImagePath() gets this name without
    // ".png", unlike the other pictures here.
    return Localize::getImagePath(enabled ? "top/btn_music_on" : "top/btn_music_off") + ".png";
}

void playTap() {
    Singleton<SoundManager>::getInstance().playSe(SoundManager::SeType::Tap);
}

}  // namespace

TopScene::TopScene(Key key) : engine::Scene(key) {}

void TopScene::open() {
    engine::Director::getInstance().replaceScene(engine::Scene::make<TopScene>(), kFadeSeconds);
}

void TopScene::build() {
    standbyConsentEvent();
    ReachabilityManager::checkNetwork();
    Singleton<SoundManager>::getInstance().playBgm();
    NativeManager::sendScreen("トップ");

    // Has to be set before createButtons(), which reads its size and adds the buttons to it.
    background = engine::Sprite::create(Localize::getImagePath("top/bg.png"));
    const engine::Size& size = getContentSize();
    background->setPosition(size.width / 2, size.height / 2);
    addChild(background);
    createButtons();
    countBackgroundPresses();
    // The first screen: back leaves the game, as it leaves an app on a phone.
    BackKey::onBack(shared(), [] { engine::Director::getInstance().end(); });
}

void TopScene::standbyConsentEvent() {
    std::weak_ptr<TopScene> weakTop = std::static_pointer_cast<TopScene>(shared());
    // Bound to this screen: once it is gone, a late event reaches nobody.
    HostEvents::awaitFirst(weakTop, {{HostEvents::kShowGdprPopup, [weakTop] {
                                          // The popup is opened in a task on the engine thread,
                                          // and the screen is locked inside that task because it
                                          // may have been replaced between the event and the task.
                                          engine::Director::getInstance().runOnEngineThread([weakTop] {
                                              auto top = weakTop.lock();
                                              if (!top) {
                                                  return;
                                              }
                                              ModalPopup::open<SettingsPopup>(*top)->onShare = [] {};
                                          });
                                      }}});
}

// Positions are in the picture's own coordinates, as the buttons are its children. The row is laid
// out outwards from Start, so Start has to be placed before its neighbours.
void TopScene::createButtons() {
    const engine::Size bg = background->getContentSize();

    auto info = engine::Button::create(Localize::getImagePath("top/btn_i.png"));
    const engine::Size infoSize = info->getContentSize();
    // The inset is taken from the unscaled size. For a button 60 wide the centre is 30 + 15 = 45
    // from the edge; scaled to 0.9 it is 54 wide, so the visible gap is 18.
    info->setPosition(bg.width - infoSize.width / 2 - kCornerInset, bg.height - infoSize.height / 2 - kCornerInset);
    info->setScale(kInfoButtonScale);
    info->setOnTouchEnded([] {
        playTap();
        NativeManager::openURL(Localize::getString("privacy_url"));
    });
    background->addChild(info, kInfoButtonZ);

    auto start = engine::Button::create(Localize::getImagePath("top/btn_start.png"));
    start->setPosition(bg.width / 2, kStartY);
    // Weak because the screen owns the picture, which owns the buttons and their callbacks; a
    // shared pointer here would close a cycle and keep the screen alive.
    std::weak_ptr<TopScene> weakTop = std::static_pointer_cast<TopScene>(shared());
    start->setOnTouchEnded([weakTop] {
        playTap();
        // A new player's first Start (outside the consent region nothing else leads there).
        if (FirstTutorial::isDue()) {
            FirstTutorial::open();
            return;
        }
        const StageManager& stages = Singleton<StageManager>::getInstance();
        int32_t stage = stages.getLastPlayedStage(), section = stages.getLastPlayedSection();
        // Left inside a tutorial that a later catalogue no longer has: go on where it leads.
        if (stage == StageManager::kTutorialStageId && !stages.hasSection(stage, section)) {
            // The replacement pair is not taken on trust: it goes through the same catalogue check
            // below as a saved one.
            stage = 1;
            section = 1;
        }
        if (!stages.hasSection(stage, section)) {
            // A play scene without its section would be an empty "No.0".
            if (auto top = weakTop.lock()) top->showNoSectionMessage();
            return;
        }
        engine::Director::getInstance().replaceScene(engine::Scene::make<PlayScene>(stage, section), kFadeSeconds);
    });
    background->addChild(start);
    const engine::Vec2 startAt = start->getPosition();
    const float startHalfWidth = start->getContentSize().width / 2;

    soundButton = engine::Button::create(soundImagePath(Singleton<PlayerFlags>::getInstance().isSoundEnabled()));
    // Half of each width plus the gap separates the centres. With Start 200 wide at x 320 and a
    // neighbour 80 wide, sound lands at 320 - 100 - 40 - 20 = 160 and review at 480.
    soundButton->setPosition(startAt.x - startHalfWidth - soundButton->getContentSize().width / 2 - kButtonGap,
                             startAt.y);
    soundButton->setOnTouchEnded([weakTop] {
        if (auto top = weakTop.lock()) {
            top->toggleSound();
        }
    });
    background->addChild(soundButton);

    auto review = engine::Button::create(Localize::getImagePath("top/btn_review.png"));
    review->setPosition(startAt.x + startHalfWidth + review->getContentSize().width / 2 + kButtonGap, startAt.y);
    review->setOnTouchEnded([] {
        playTap();
        NativeManager::openURL(Singleton<RemoteSettings>::getInstance().share_link);
    });
    background->addChild(review);
}

void TopScene::showNoSectionMessage() {
    // The name doubles as the guard: further Start presses find the strip and do not stack
    // another.
    if (getChildByName(kNoSectionMessageName)) return;
    const engine::Size& size = getContentSize();
    auto strip = engine::LayerColor::create(kMessageStripColor, size.width, kMessageStripHeight);
    strip->setName(kNoSectionMessageName);
    strip->setPosition(0, kMessageStripY);
    auto message = Utility::createCustomLabel(Localize::getString("no_playable_section"), kMessageFontSize,
                                              size.width - 2 * kMessageInset, engine::Color4B(255, 255, 255, 255));
    // The box fills the strip's height, so centring in both directions keeps a message of one line
    // or several in the middle.
    message->setDimensions(size.width - 2 * kMessageInset, kMessageStripHeight);
    message->setHorizontalAlignment(engine::TextHAlignment::Center);
    message->setVerticalAlignment(engine::TextVAlignment::Center);
    message->setPosition(size.width / 2, kMessageStripHeight / 2);
    strip->addChild(message);
    // Added to the scene rather than the picture, so its z competes with the picture's own and the
    // strip is drawn over the picture and its buttons.
    addChild(strip, kInfoButtonZ);
}

void TopScene::toggleSound() {
    // switchSound() returns the setting that picks the new picture, so no copy of it is kept here.
    soundButton->loadTextureNormal(soundImagePath(Singleton<SoundManager>::getInstance().switchSound()));
}

void TopScene::countBackgroundPresses() {
    auto listener = engine::TouchListener::create();
    listener->setSwallowTouches(true);
    std::weak_ptr<TopScene> weakTop = std::static_pointer_cast<TopScene>(shared());
    // The buttons sit above the scene and take their own presses, so only presses elsewhere
    // arrive here.
    listener->onTouchBegan = [weakTop](const engine::Touch&) {
        auto top = weakTop.lock();
        if (!top) {
            return false;
        }
        // The equality holds only on the 40th press; the 41st and later just count. The count
        // belongs to this screen, so a new top screen starts again from 0.
        if (++top->backgroundPressCount == kDebugClearPresses) {
            Singleton<SoundManager>::getInstance().playSe(SoundManager::SeType::CorrectAnswer);
            StageManager& stages = Singleton<StageManager>::getInstance();
            stages.debugClearSections(stages.getAllStageCount() - 1);
        }
        return true;
    };
    addTouchListener(listener);
}
