/*
 * Lays two lists side by side on one background and slides both to show one or the other. init
 * builds them and fills the stage list; choosing a stage runs moveView, which fills the section
 * list and slides it in, and backView slides back. Both views share one back button, whose effect
 * is held in backAction and swapped with the view. Choosing a section pushes a play scene on top,
 * and onBecameVisible refreshes the stage list and counter when this scene shows again.
 */
#include "navigation/stage.h"

#include <string>

#include "app/top.h"
#include "catalogue/stage_manager.h"
#include "engine/core/action.h"
#include "engine/core/director.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "host/native_manager.h"
#include "host/reachability_manager.h"
#include "host/sound_manager.h"
#include "navigation/section_select_layer.h"
#include "navigation/stage_select_layer.h"
#include "play/play.h"
#include "util/localize.h"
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

std::string counterText() {
    const auto& stages = Singleton<StageManager>::getInstance();
    return std::to_string(stages.getStageCount(StageManager::Cleared)) + "/" +
           std::to_string(stages.getAllStageCount());
}

}  // namespace

std::shared_ptr<engine::Scene> Stage::createScene() {
    auto scene = engine::Scene::create();
    auto layer = std::make_shared<Stage>();
    layer->setName("main_layer");
    scene->addChild(layer);
    // init takes a shared pointer to the layer itself, so it has to run after make_shared; inside
    // a constructor no shared_ptr owns the layer yet.
    layer->init();
    return scene;
}

void Stage::open() {
    engine::Director::getInstance().replaceAllScenes(createScene(), kFadeSeconds);
}

void Stage::init() {
    ReachabilityManager::checkNetwork();

    background = engine::Sprite::create(Localize::getImagePath("stage/bg.png"));
    background->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    addChild(background);
    const engine::Size bg = background->getContentSize();

    auto header = engine::Sprite::create();
    header->setPosition(bg.width / 2, bg.height - kHeaderTop);
    background->addChild(header);
    counterLabel = Utility::createCustomLabel(counterText(), kCounterFontSize, kNoWrap,
                                              UtilColor::getColorForHex(kCounterColor, 255));
    counterLabel->enableOutline(engine::Color4B::WHITE, kOutlineWidth);
    counterLabel->setHorizontalAlignment(engine::TextHAlignment::Center);
    // The header is a sprite without an image that serves as an anchor, so the two offsets add up:
    // on a background 1000 high it sits at 985 and the counter at 915.
    counterLabel->setPosition(0, -kCounterDrop);
    header->addChild(counterLabel);

    // The back button and the stage list store callbacks that hold this layer weakly; a strong
    // pointer would make the layer and its children keep each other alive.
    std::weak_ptr<Stage> weakSelf = std::static_pointer_cast<Stage>(shared());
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

    stageSelect = StageSelectLayer::create();
    // Puts the stage list's bottom edge 100 above the background's: a list 800 high gets its
    // centre at 500.
    const float listY = stageSelect->getContentSize().height / 2 + kListBottom;
    stageSelect->setPosition(bg.width * 0.5f, listY);
    stageSelect->onStageSelected = [weakSelf](int stageId) {
        if (auto self = weakSelf.lock()) {
            playTap();
            self->moveView(stageId);
        }
    };
    background->addChild(stageSelect);

    sectionSelect = SectionSelectLayer::create();
    sectionSelect->setPosition(bg.width * 1.5f, listY);
    sectionSelect->onSectionSelected = [](int stageId, int sectionId) {
        playTap();
        engine::Director::getInstance().pushScene(Play::createScene(stageId, sectionId), kFadeSeconds);
    };
    background->addChild(sectionSelect);

    // Built now as well as when shown, so the fade in already shows the list.
    refresh();
}

void Stage::refresh() {
    stageSelect->resetScroll();
    counterLabel->setString(counterText());
}

void Stage::onBecameVisible() {
    engine::Layer::onBecameVisible();
    refresh();
    // Runs on the first showing too, where the lists already stand at their targets and nothing
    // moves. After a play scene it slides from the section view back to the stages and resets the
    // back button.
    backView();
}

void Stage::moveView(int stageId) {
    NativeManager::sendScreen(kSectionViewScreen);
    // Filled before the slide starts, so the new stage's cards are in place while the list comes
    // in.
    sectionSelect->resetScroll(stageId);
    slideTo(-0.5f * background->getContentSize().width);
    std::weak_ptr<Stage> weakSelf = std::static_pointer_cast<Stage>(shared());
    backAction = [weakSelf] {
        if (auto self = weakSelf.lock()) {
            self->backView();
        }
    };
}

void Stage::backView() {
    NativeManager::sendScreen(kStageViewScreen);
    slideTo(0.5f * background->getContentSize().width);
    setBackToTop();
}

// Takes the stage list's x and sends the section list one width to its right. With a 640 wide
// background the stage view puts them at 320 and 960, the section view at -320 and 320. Equal
// times and distances make the two move as one strip.
void Stage::slideTo(float stageListX) {
    const float width = background->getContentSize().width;
    const float y = stageSelect->getPositionY();
    // A slide asked for mid-slide takes over from where the lists are.
    stageSelect->stopAllActions();
    sectionSelect->stopAllActions();
    stageSelect->runAction(engine::moveTo(kSlideSeconds, engine::Vec2(stageListX, y)));
    sectionSelect->runAction(engine::moveTo(kSlideSeconds, engine::Vec2(stageListX + width, y)));
}

void Stage::setBackToTop() {
    backAction = [] { Top::open(); };
}
