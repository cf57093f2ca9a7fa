// question_popup.h — the question panel: the section's number and question text in a large
// popup over the play scene, closed by its one button. Modal: it swallows every touch.
// Depends on the engine's colour layer, sprite, label and button, the catalogue records
// (StageManager), Localize, Utility (labels) and SoundManager (tap sound).
#pragma once

#include <memory>
#include <string>

#include "catalogue/stage_manager.h"
#include "ui/modal_popup.h"

namespace engine {
class Button;
class Label;
class Sprite;
}  // namespace engine

class QuestionPopup : public ModalPopup {
public:
    // The panel for a section, the size of the visible area (ModalPopup::open builds it).
    QuestionPopup(Key key, const StageManager::SectionData& section);

    // The panel's parts, for whoever needs to find them on screen.
    std::shared_ptr<engine::Button> getCloseButton() const { return closeButton; }
    std::shared_ptr<engine::Label> getTitleLabel() const { return titleLabel; }
    std::shared_ptr<engine::Label> getQuestionLabel() const { return questionLabel; }

    // The title text: format with its first "%d" replaced by number and "%%" read as "%".
    // NOTE: the format comes from the string table, so nothing else in it is interpreted.
    static std::string formatTitle(const std::string& format, int number);


private:
    void build() override;

    StageManager::SectionData sectionRecord;
    std::shared_ptr<engine::Sprite> background;
    std::shared_ptr<engine::Label> titleLabel;
    std::shared_ptr<engine::Label> questionLabel;
    std::shared_ptr<engine::Button> closeButton;
};
