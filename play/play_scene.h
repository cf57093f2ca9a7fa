// play_scene.h — the play scene: one section of one stage under a header bar, the question panel,
// the tap judged by the illustration, and the flows that follow (miss, clear, next, retry,
// hints, review request, trap popup). Sections change inside the same scene (setIllust).
// Depends on the catalogue records, IllustrationView and the engine's scene, sprites and buttons.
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
class Sprite;
}  // namespace engine

class IllustrationView;
class ResultPopup;
class RetryPopup;

class PlayScene : public engine::Scene {
public:
    // The section id whose empty question makes a choice section.
    static constexpr int CHOICE_SECTION_ID = 4;

    // The play scene opening that section of that stage (engine::Scene::make builds it).
    PlayScene(Key key, int stageId, int sectionId);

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
    void showVideoFromRetry(const std::shared_ptr<RetryPopup>& retry);

    // --- hints (play_hint.cpp) -------------------------------------------------------------
    void openHintDialog();
    void openHint();

    // --- what the scene shows ------------------------------------------------------------------
    const StageManager::StageData& getStageRecord() const { return stageRecord; }
    const StageManager::SectionData& getSectionRecord() const { return sectionRecord; }
    int getSectionId() const { return sectionId; }
    std::shared_ptr<engine::Sprite> getBackground() const { return background; }
    // The section's illustration, or nullptr on a choice section.
    std::shared_ptr<IllustrationView> getIllustrationView() const { return illustrationView; }
    // The choice panel of a choice section, or nullptr.
    std::shared_ptr<engine::Sprite> getChoiceBackground() const { return choiceBackground; }
    std::shared_ptr<engine::Button> getBackButton() const { return backButton; }
    std::shared_ptr<engine::Button> getSettingsButton() const { return settingsButton; }
    std::shared_ptr<engine::Button> getQuestionButton() const { return questionButton; }
    std::shared_ptr<engine::Button> getHintButton() const { return hintButton; }
    // True while the trap popup waits for its delay after a result popup.
    bool hasPendingTrap() const { return pendingTrap != nullptr; }
    // True while the time to answer is being measured.
    bool isMeasuringAnswer() const { return isMeasuring; }

    // True while a recognised tap's flash runs. NOTE: the header ignores presses meanwhile, so
    // the verdict is the one popup that follows a tap: a hint, question or settings popup
    // opened during the flash would end up under it, and outlive the section it was asked for.
    bool isJudgingTap() const;

private:
    // The background, the header and the section first opened.
    void build() override;
    void createHeader();
    // Turns touch on or off for the four header buttons (the review dialog is modal).
    void setHeaderTouchEnabled(bool enabled);
    // The pacing step both result flows run after adding their popup.
    void runPacingStep();
    // Shows a miss or clear popup: closing it ends the measurement, cancels a pending trap and
    // leads on to `next` with the popup; then the ad slot and the pacing step.
    void presentResultPopup(const std::shared_ptr<ResultPopup>& popup,
                            void (PlayScene::*next)(const std::shared_ptr<engine::Node>&));

    // The section the scene was made for, opened by build.
    StageManager::SectionPosition opening;
    // The stage and section shown (sectionId is kept apart: a section the stage lacks still
    // has its number).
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
};
