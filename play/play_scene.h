// play_scene.h — the play scene: one section of one stage under a header bar, the question panel,
// the tap judged by the illustration, and the flows that follow (miss, clear, next, retry,
// hints, review request, trap popup). Sections change inside the same scene (setIllust).
// Depends on the catalogue records, IllustrationView and the engine's layers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "catalogue/stage_manager.h"
#include "engine/core/node.h"
#include "util/util_date.h"

namespace engine {
class Action;
class Button;
class Scene;
class Sprite;
}  // namespace engine

class IllustrationView;
class ResultPopup;
class RetryPopup;

class PlayScene : public engine::Layer {
public:
    // The section id whose empty question makes a choice section.
    static constexpr int CHOICE_SECTION_ID = 4;

    // A new scene holding a Play built for that stage and section (node name "main_layer").
    static std::shared_ptr<engine::Scene> createScene(int stageId, int sectionId);
    // Builds the layer and opens the section (call once, right after make_shared).
    void init(int stageId, int sectionId);

    // --- the section (play_scene.cpp) ----------------------------------------------------
    void setIllust(int stageId, int sectionId);
    void setQuestion();
    void openQuestion();
    void openSettings();
    void showReviewDialog(const std::string& text, std::function<void()> onReview);

    // --- results (play_result.cpp) --------------------------------------------------------
    void openMiss();
    void openClear();
    void openNext(const std::shared_ptr<engine::Node>& clearPopup);

    // --- answer pacing and the trap popup (play_pacing.cpp) --------------------------------
    void measurementTiming();
    float getTimingShowAd();
    void showTrap();

    // --- retry and answer unlock (play_retry.cpp) -----------------------------------------
    void openRetry(const std::shared_ptr<engine::Node>& missPopup);
    void showVideoFromRetry(const std::shared_ptr<RetryPopup>& retryLayer);

    // --- hints (play_hint.cpp) -------------------------------------------------------------
    void openHintDialog();
    void openHint();

    // --- state, read by the play flows and by tests -----------------------------------------
    StageManager::StageData stageRecord;
    StageManager::SectionData sectionRecord;
    int sectionId = 0;
    std::shared_ptr<engine::Sprite> background;
    std::shared_ptr<IllustrationView> illustrationView;
    std::shared_ptr<engine::Sprite> choiceBackground;
    std::shared_ptr<engine::Button> backButton, settingsButton, questionButton, hintButton;
    std::shared_ptr<engine::Action> pendingTrap;
    UtilDate::TimeWithMilliseconds measureStart{};
    bool isMeasuring = false;

    // True while a recognised tap's flash runs. NOTE: the header ignores presses meanwhile, so
    // the verdict is the one popup that follows a tap: a hint, question or settings popup
    // opened during the flash would end up under it, and outlive the section it was asked for.
    bool isJudgingTap() const;

private:
    void createHeader();
    // Turns touch on or off for the four header buttons (the review dialog is modal).
    void setHeaderTouchEnabled(bool enabled);
    // The pacing step both result flows run after adding their popup.
    void runPacingStep();
    // Shows a miss or clear popup: closing it ends the measurement, cancels a pending trap and
    // leads on to `next` with the popup; then the ad slot and the pacing step.
    void presentResultPopup(const std::shared_ptr<ResultPopup>& popup,
                            void (PlayScene::*next)(const std::shared_ptr<engine::Node>&));
};
