/*
 * Builds the play screen and swaps sections inside it. build lays down the background and header
 * once; after that setIllust does each change of section, replacing the old view, loading the
 * records and opening the question panel. A tap judged by the illustration comes back through
 * onAnswer and goes on to openClear or openMiss, whose later steps call setIllust again. Callbacks
 * hold the scene weakly, and header buttons ignore presses while a tap is being judged.
 */
#include "play/play_scene.h"

#include <algorithm>
#include <string>

#include "player/player_flags.h"
#include "engine/core/action.h"
#include "engine/events/touch.h"
#include "engine/widgets/button.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/label.h"
#include "engine/widgets/sprite.h"
#include "host/native_manager.h"
#include "host/reachability_manager.h"
#include "host/sound_manager.h"
#include "play/illustration_view.h"
#include "play/question_popup.h"
#include "remote/remote_settings.h"
#include "settings/settings_popup.h"
#include "util/back_key.h"
#include "util/localize.h"
#include "util/scene_changes.h"
#include "util/singleton.h"
#include "util/utility.h"

namespace {

const engine::Color4B kReviewMessageColor(32, 23, 21, 255);
constexpr float kChoiceScale = 0.9f;

void playTap() { Singleton<SoundManager>::getInstance().playSe(SoundManager::SeType::Tap); }

// A button on parent that plays the tap sound and then runs action on the play scene, if it
// is still there and no tap is being judged.
std::shared_ptr<engine::Button> headerButton(const std::string& image, const std::weak_ptr<PlayScene>& play,
                                             void (*action)(PlayScene&)) {
    auto button = engine::Button::create(Localize::getImagePath(image));
    // The scene keeps these buttons as members, so a strong capture of it here would form a cycle
    // and neither would be freed. The judging check comes before the sound, so an ignored press is
    // silent as well.
    button->setOnTouchEnded([play, action] {
        auto self = play.lock();
        if (!self || self->isJudgingTap()) return;
        playTap();
        action(*self);
    });
    return button;
}

}  // namespace

// Only stores the ids. Opening the section is left to build, since the callbacks made there need
// shared(), and no shared_ptr owns the object yet during construction.
PlayScene::PlayScene(Key key, int stageId, int sectionId) : engine::Scene(key), opening{stageId, sectionId} {}

// The background has to exist first: createHeader reads its size and attaches the header to it,
// and setIllust adds the illustration or choice card as its child.
void PlayScene::build() {
    ReachabilityManager::checkNetwork();
    const int stageId = opening.stageId;
    const int sectionIdToOpen = opening.sectionId;
    stageRecord = Singleton<StageManager>::getInstance().getStageData(stageId);
    sectionId = sectionIdToOpen;

    background = engine::Sprite::create(Localize::getImagePath("play/bg.png"));
    background->setPosition(getContentSize().width / 2, getContentSize().height / 2);
    addChild(background);

    createHeader();
    setIllust(stageId, sectionIdToOpen);
}

void PlayScene::createHeader() {
    auto header = engine::Sprite::create(Localize::getImagePath("play/header.png"));
    const engine::Size bg = background->getContentSize();
    const engine::Size size = header->getContentSize();
    header->setPosition(bg.width / 2, bg.height - size.height / 2);
    background->addChild(header);

    const std::weak_ptr<PlayScene> self = std::static_pointer_cast<PlayScene>(shared());
    // These lambdas capture nothing, which lets them convert to the plain function pointer
    // headerButton takes; the scene reaches them as an argument.
    backButton = headerButton("play/btn_back.png", self, [](PlayScene&) { SceneChanges::open(SceneChanges::Target::Stages); });
    settingsButton = headerButton("play/btn_config.png", self, [](PlayScene& play) { play.openSettings(); });
    questionButton = headerButton("play/btn_question.png", self, [](PlayScene& play) { play.openQuestion(); });
    hintButton = headerButton("play/btn_hint.png", self, [](PlayScene& play) { play.openHintDialog(); });

    const engine::Size back = backButton->getContentSize();
    backButton->setPosition(back.width / 2 + 10, size.height - 50);
    const float y = backButton->getPositionY();

    const engine::Size config = settingsButton->getContentSize();
    settingsButton->setPosition(size.width - config.width / 2 - 10, y);

    const engine::Size question = questionButton->getContentSize();
    // The right-hand buttons are placed from right to left with gaps of 10, each from its
    // neighbour's centre. With a header 640 wide and widths of 80, 60 and 70, settings is centred
    // at 640 - 40 - 10 = 590, question at 590 - 40 - 10 - 30 = 510 and hint at 510 - 30 - 10 - 35
    // = 435.
    questionButton->setPosition(settingsButton->getPositionX() - config.width / 2 - 10 - question.width / 2, y - 3);

    const engine::Size hint = hintButton->getContentSize();
    hintButton->setPosition(questionButton->getPositionX() - question.width / 2 - 10 - hint.width / 2, y);

    for (const auto& button : {backButton, settingsButton, questionButton, hintButton}) {
        header->addChild(button);
    }
    BackKey::pressOnBack(shared(), backButton);
}

bool PlayScene::isJudgingTap() const {
    // A choice section has no illustration, so the answer there is false and the header stays
    // usable.
    return illustrationView && illustrationView->isFlashing();
}

void PlayScene::setHeaderTouchEnabled(bool enabled) {
    for (const auto& button : {backButton, settingsButton, questionButton, hintButton}) {
        if (button) button->setTouchEnabled(enabled);
    }
}

// Shows a section in the running scene; used for the first opening, a replay and the move to the
// next one. The order matters: old views go first, then the records are replaced, then the new
// view and the question panel are built from those records.
void PlayScene::setIllust(int stageId, int sectionIdToOpen) {
    auto& stages = Singleton<StageManager>::getInstance();
    stages.setLastPlayedStage(stageId);
    stages.setLastPlayedSection(sectionIdToOpen);
    NativeManager::sendScreen("ステージ" + std::to_string(stageId) + "_" + std::to_string(sectionIdToOpen));

    // The background holds the view as a child too, so resetting the pointer alone would leave the
    // old picture on screen. The reset is still needed: on a choice section nothing is assigned
    // afterwards, and a stale view would keep being returned and asked whether it is flashing.
    if (illustrationView) {
        illustrationView->removeFromParent();
        illustrationView.reset();
    }
    if (choiceBackground) {
        choiceBackground->removeFromParent();
        choiceBackground.reset();
    }

    stageRecord = stages.getStageData(stageId);
    sectionRecord = stageRecord.getSectionData(sectionIdToOpen);
    // Taken from the argument, not from sectionRecord, so the number asked for is kept even if the
    // stage has no such section.
    sectionId = sectionIdToOpen;

    // Both conditions count: section 4 with a question text is an ordinary illustration section,
    // and so is any other section whose question is empty.
    if (sectionRecord.sectionId == CHOICE_SECTION_ID && sectionRecord.question.empty()) {
        setQuestion();
    } else {
        illustrationView = IllustrationView::create(stageRecord, sectionRecord);
        const std::weak_ptr<PlayScene> self = std::static_pointer_cast<PlayScene>(shared());
        // Runs once the illustration has a tap to judge. The view stores this callback and the
        // scene owns the view, hence the weak capture; the second check covers a view that
        // setIllust has since dropped.
        illustrationView->onAnswer = [self] {
            auto play = self.lock();
            if (!play || !play->illustrationView) return;
            if (play->illustrationView->answerCheck()) {
                play->openClear();
            } else {
                play->openMiss();
            }
        };
        illustrationView->setPosition(IllustrationView::FRAME_LEFT, IllustrationView::FRAME_BOTTOM);
        background->addChild(illustrationView);
    }

    // Opened last, over the view just built, and for choice sections as well as illustrations.
    openQuestion();

    auto& game = Singleton<PlayerFlags>::getInstance();
    // The counter is asked only while the review is still wanted: asking it counts the opening.
    if (game.isReviewUnwritten() && game.reachedReviewThreshold(Singleton<RemoteSettings>::getInstance().reviewInterval())) {
        showReviewDialog(Localize::getString("review_fivestar_normal"), [] {});
    }
}

void PlayScene::setQuestion() {
    // setIllust has already dropped the old card, but this method is public: a direct call would
    // otherwise leave the earlier card on the background under the new one.
    if (choiceBackground) {
        choiceBackground->removeFromParent();
    }
    choiceBackground = engine::Sprite::create(Localize::getImagePath("play/bg_choice.png"));
    // In the illustration's frame, at 0.9 unless that would overhang it.
    const engine::Size card = choiceBackground->getContentSize();
    float scale = kChoiceScale;
    if (card.width > 0 && card.height > 0) {
        // The smallest factor wins, so the card fits both ways and is never scaled above 0.9. A
        // card of 800 x 500 in a frame of 600 x 600 gives min(0.9, 0.75, 1.2) = 0.75. The size
        // check above avoids dividing by zero for an empty picture, which keeps 0.9.
        scale = std::min({scale, IllustrationView::FRAME_WIDTH / card.width, IllustrationView::FRAME_HEIGHT / card.height});
    }
    choiceBackground->setScale(scale);
    choiceBackground->setPosition(IllustrationView::FRAME_LEFT + IllustrationView::FRAME_WIDTH / 2,
                                  IllustrationView::FRAME_BOTTOM + IllustrationView::FRAME_HEIGHT / 2);
    background->addChild(choiceBackground);
}

void PlayScene::openQuestion() {
    ModalPopup::open<QuestionPopup>(*this, stageRecord.getSectionData(sectionId));
}

void PlayScene::openSettings() {
    auto config = ModalPopup::open<SettingsPopup>(*this);
    config->onShare = [] {
        NativeManager::shareTwitter(
            Localize::getString("share_text_config") + Singleton<RemoteSettings>::getInstance().share_link,
            Localize::getImagePath("icon.png"), [] {});
    };
}

// Shows the review request over the whole scene. Touch is blocked twice: the header buttons are
// switched off, and the overlay swallows what lands elsewhere. Each way out must therefore switch
// the header back on, or the player could no longer leave or open the settings. onReview may be
// empty; it runs only when the review button is chosen.
void PlayScene::showReviewDialog(const std::string& text, std::function<void()> onReview) {
    setHeaderTouchEnabled(false);
    const engine::Size size = getContentSize();

    auto overlay = engine::LayerColor::create(engine::Color4B(0, 0, 0, 150), size.width, size.height);
    overlay->setName("review_dialog");
    addChild(overlay);

    auto bg = engine::Sprite::create(Localize::getImagePath("review/bg_review.png"));
    bg->setPosition(size.width / 2, size.height / 2);
    bg->setScale(0.1f);
    bg->runAction(engine::scaleTo(0.1, 1.0f));
    overlay->addChild(bg);
    const engine::Size bgSize = bg->getContentSize();

    auto message = Utility::createCustomLabel(text, 26, bgSize.width - 140, kReviewMessageColor);
    message->setDimensions(400, 240);
    message->setHorizontalAlignment(engine::TextHAlignment::Left);
    message->setVerticalAlignment(engine::TextVAlignment::Center);
    message->setLineHeight(27);
    message->setPosition(bgSize.width / 2 + 10, bgSize.height / 2 - 50);
    bg->addChild(message);

    auto noThanks = engine::Button::create(Localize::getImagePath("review/btn_nothanks.png"));
    const engine::Size noThanksSize = noThanks->getContentSize();
    noThanks->setPosition(noThanksSize.width / 2 + 25, noThanksSize.height / 2 + 30);
    bg->addChild(noThanks);

    auto review = engine::Button::create(Localize::getImagePath("review/btn_review.png"));
    const engine::Size reviewSize = review->getContentSize();
    review->setPosition(bgSize.width - reviewSize.width / 2 - 25, reviewSize.height / 2 + 30);
    bg->addChild(review);

    const std::weak_ptr<PlayScene> self = std::static_pointer_cast<PlayScene>(shared());
    // The buttons sit inside the overlay and store the callbacks below, so strong captures of the
    // overlay, its panel or the buttons would keep the closed dialog alive.
    const std::weak_ptr<engine::Node> weakOverlay = overlay;
    const std::weak_ptr<engine::Node> weakBg = bg;
    const std::weak_ptr<engine::Button> weakNoThanks = noThanks, weakReview = review;
    // Either answer ends the dialog: the other button must not act while it shrinks away.
    auto disableAnswers = [weakNoThanks, weakReview] {
        for (const auto& weakButton : {weakNoThanks, weakReview}) {
            if (auto button = weakButton.lock()) button->setEnabled(false);
        }
    };

    noThanks->setOnTouchEnded([self, weakOverlay, weakBg, disableAnswers] {
        disableAnswers();
        if (auto play = self.lock()) play->setHeaderTouchEnabled(true);
        auto dialog = weakBg.lock();
        if (!dialog) return;
        // The panel shrinks first and the overlay is removed by the step after it, so the overlay
        // goes on swallowing touches during the animation. The header was already enabled above.
        // Declining marks nothing, so the request can come back at a later opening.
        dialog->runAction(engine::sequence({engine::scaleTo(0.1, 0.0f), engine::callFunc([weakOverlay] {
                                                if (auto layer = weakOverlay.lock()) layer->removeFromParent();
                                            })}));
    });
    review->setOnTouchEnded([self, weakOverlay, onReview, disableAnswers] {
        disableAnswers();
        if (onReview) onReview();
        NativeManager::openURL(Singleton<RemoteSettings>::getInstance().share_link);
        if (auto play = self.lock()) play->setHeaderTouchEnabled(true);
        if (auto layer = weakOverlay.lock()) layer->removeFromParent();
        // Clears the state that setIllust tests through isReviewUnwritten, so later openings
        // neither ask again nor advance the review counter.
        Singleton<PlayerFlags>::getInstance().markReviewWritten();
    });

    auto swallow = engine::TouchListener::create();
    swallow->setSwallowTouches(true);
    // Returning true claims the touch; together with swallowing, that keeps it from the nodes
    // beneath the overlay.
    swallow->onTouchBegan = [](const engine::Touch&) { return true; };
    overlay->addTouchListener(swallow);
}
