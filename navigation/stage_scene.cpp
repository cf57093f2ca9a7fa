/*
 * Holds the stage list and the section list side by side on one background and slides between
 * them. build() creates and wires both; a chosen stage goes to moveView(), which fills the section
 * list and slides it in, and a chosen section pushes a play scene on top. The back button runs
 * whatever backAction holds, and moveView() and backView() exchange it so that it fits the list in
 * view. When the scene becomes visible it returns to the stage list, rebuilding it except on the
 * first showing.
 */
#include "navigation/stage_scene.h"

#include <string>

#include "catalogue/stage_manager.h"
#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "host/native_manager.h"
#include "host/reachability_manager.h"
#include "host/sound_manager.h"
#include "navigation/section_list_layer.h"
#include "navigation/group_list_layer.h"
#include "play/play_scene.h"
#include "util/back_key.h"
#include "util/localize.h"
#include "util/scene_changes.h"
#include "util/singleton.h"
#include "util/util_color.h"
#include "util/utility.h"

namespace {

constexpr float kFadeSeconds = 0.5f;
constexpr float kSlideSeconds = 0.5f;
constexpr float kHeaderTop = 15;
constexpr float kCounterDrop = 70;
constexpr float kCounterFontSize = 35;
constexpr float kNoWrap = -40;
constexpr int32_t kCounterColor = 0x111111;
constexpr int kOutlineWidth = 5;
constexpr float kBackInsetX = 15;
constexpr float kBackInsetY = 10;
constexpr float kListBottom = 100;

const char* const kStageViewScreen = "ステージ選択";
const char* const kSectionViewScreen = "質問選択";

void playTap() {
    Singleton<SoundManager>::getInstance().playSe(SoundManager::SeType::Tap);
}

// Cleared sections of all sections, the tutorial's included: every new player plays it.
std::string counterText() {
    const auto& stages = Singleton<StageManager>::getInstance();
    const StageManager::StageData tutorial = stages.getStageData(StageManager::kTutorialStageId);
    // The tutorial's sections are added to both sides, which is right as long as these two counts
    // leave them out: 12 of 300 plus 2 of 5 in the tutorial reads "14/305".
    int32_t cleared = stages.getStageCount(StageManager::Cleared);
    for (const StageManager::SectionData& section : tutorial.sections) {
        if (stages.getSectionStatus(tutorial.stageId, section.sectionId) == StageManager::Cleared) ++cleared;
    }
    const size_t all = static_cast<size_t>(stages.getAllStageCount()) + tutorial.sections.size();
    return std::to_string(cleared) + "/" + std::to_string(all);
}

}  // namespace

StageScene::StageScene(Key key) : engine::Scene(key) {}

void StageScene::open() {
    engine::Director::getInstance().replaceAllScenes(engine::Scene::make<StageScene>(), kFadeSeconds);
}

void StageScene::build() {
    ReachabilityManager::checkNetwork();

    background = engine::Sprite::create(Localize::getImagePath("stage/bg.png"));
    background->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    addChild(background);
    const engine::Size bg = background->getContentSize();

    // An image-less sprite that serves as the counter's origin: the label hangs 70 below it, so
    // its centre is 85 below the background's top.
    auto header = engine::Sprite::create();
    header->setPosition(bg.width / 2, bg.height - kHeaderTop);
    background->addChild(header);
    counterLabel = Utility::createCustomLabel(counterText(), kCounterFontSize, kNoWrap,
                                              UtilColor::getColorForHex(kCounterColor, 255));
    counterLabel->enableOutline(engine::Color4B::WHITE, kOutlineWidth);
    counterLabel->setHorizontalAlignment(engine::TextHAlignment::Center);
    counterLabel->setPosition(0, -kCounterDrop);
    header->addChild(counterLabel);

    // The scene holds the button and the lists, so their callbacks hold it weakly; a strong
    // capture would keep the scene alive for good.
    std::weak_ptr<StageScene> weakSelf = std::static_pointer_cast<StageScene>(shared());
    backButton = engine::Button::create(Localize::getImagePath("stage/btn_back.png"));
    const engine::Size back = backButton->getContentSize();
    backButton->setPosition(back.width / 2 + kBackInsetX, bg.height - back.height / 2 - kBackInsetY);
    backButton->setOnTouchEnded([weakSelf] {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        playTap();
        // A copy: the action may replace itself (backView) or end the scene (top screen).
        const auto action = self->backAction;
        if (action) {
            action();
        }
    });
    background->addChild(backButton);
    setBackToTop();
    BackKey::pressOnBack(shared(), backButton);

    groupList = GroupListLayer::create();
    // Half the list's height plus 100 puts its bottom edge at 100: a list 870 high is centred at
    // 535.
    const float listY = groupList->getContentSize().height / 2 + kListBottom;
    groupList->setPosition(bg.width * 0.5f, listY);
    groupList->onStageSelected = [weakSelf](int stageId) {
        if (auto self = weakSelf.lock()) {
            playTap();
            self->moveView(stageId);
        }
    };
    background->addChild(groupList);

    sectionList = SectionListLayer::create();
    // One background width to the right of the stage list, out of view; slideTo() keeps that
    // distance.
    sectionList->setPosition(bg.width * 1.5f, listY);
    sectionList->onSectionSelected = [](int stageId, int sectionId) {
        playTap();
        // Pushed, not replaced: this scene stays underneath with its lists and refreshes when it
        // is shown again.
        engine::Director::getInstance().pushScene(engine::Scene::make<PlayScene>(stageId, sectionId), kFadeSeconds);
    };
    background->addChild(sectionList);

    // Built now, so the fade in already shows the list; its first showing keeps it.
    refresh();
    builtForFirstShow_ = true;
}

void StageScene::refresh() {
    // The section list needs no refresh here, because moveView() fills it anew for every stage
    // chosen.
    groupList->resetScroll();
    counterLabel->setString(counterText());
}

void StageScene::onBecameVisible() {
    engine::Scene::onBecameVisible();
    // build() has just filled the list, so the first showing skips the work; later ones rebuild
    // it, since progress may have changed in between.
    if (!builtForFirstShow_) {
        refresh();
    }
    builtForFirstShow_ = false;
    // On the first showing the lists are already in place and nothing moves, but the screen name
    // is still sent.
    backView();
}

void StageScene::moveView(int stageId) {
    NativeManager::sendScreen(kSectionViewScreen);
    // Filled before the slide starts, so the list comes into view with the new stage's cards.
    sectionList->resetScroll(stageId);
    // On a 640 wide background the stage list goes to x -320 and the section list to 320, the
    // middle; backView() returns them to 320 and 960.
    slideTo(-0.5f * background->getContentSize().width);
    std::weak_ptr<StageScene> weakSelf = std::static_pointer_cast<StageScene>(shared());
    // The scene stores this function itself, so a strong capture would make it own itself.
    backAction = [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->backView();
        }
    };
}

void StageScene::backView() {
    NativeManager::sendScreen(kStageViewScreen);
    slideTo(0.5f * background->getContentSize().width);
    setBackToTop();
}

void StageScene::slideTo(float stageListX) {
    const float width = background->getContentSize().width;
    const float y = groupList->getPositionY();
    // A slide asked for mid-slide takes over from where the lists are.
    groupList->stopAllActions();
    sectionList->stopAllActions();
    // Same duration and same distance for both, so the lists stay one width apart all the way,
    // even when a slide is taken over midway.
    groupList->runAction(engine::moveTo(kSlideSeconds, engine::Vec2(stageListX, y)));
    sectionList->runAction(engine::moveTo(kSlideSeconds, engine::Vec2(stageListX + width, y)));
}

void StageScene::setBackToTop() {
    backAction = [] { SceneChanges::open(SceneChanges::Target::Top); };
}
