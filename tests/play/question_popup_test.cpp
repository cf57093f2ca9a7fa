/*
 * Checks the question panel over a headless illustration scene: which touches it holds back, which
 * number its title shows and how the title format is filled in. The cases that need a panel open
 * it through openPanel, which steps one frame before handing it back. The touch test compares the
 * same tap with the panel open and after it has closed.
 */
#include <gtest/gtest.h>

#include "engine/core/director.h"
#include "engine/widgets/button.h"
#include "engine/widgets/label.h"
#include "play/illustration_view.h"
#include "play/question_popup.h"
#include "tests/play/play_fixture.h"

namespace {

class QuestionPopupTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // Stand-ins behind the shipped art, so the panel can be closed whatever resources/ holds.
        writePlainPicture("popup/popup_big_bg.png", 560, 760, engine::Color4B(250, 244, 228, 255));
        writePlainPicture("popup/btn_close.png", 200, 70, engine::Color4B(90, 160, 90, 255));
    }
    std::shared_ptr<QuestionPopup> openPanel(const StageManager::SectionData& section) {
        auto panel = ModalPopup::open<QuestionPopup>(*scene, section);
        harness->stepFrames(1);
        return panel;
    }
};

TEST_F(QuestionPopupTest, PanelSwallowsEveryTouchUntilItsCloseButton) {
    // The picture is 1200 pixels wide and shown 600 wide, so illustration units are halved: the
    // answer centred on (300, 600) with size 100 x 80 becomes the red box at (125, 280), 50 x 40,
    // with its centre at (150, 300).
    writePicture("illust/example.png", 1200, 1600, engine::Rect(125, 280, 50, 40));
    const auto section = sectionWith(2, engine::Vec2(300, 600), engine::Size(100, 80));
    showIllust("example.png", section);
    auto panel = openPanel(section);
    int closed = 0;
    panel->onClose = [&] { ++closed; };
    screenshot("question_panel.png");

    // The first point lies on the answer itself, so a touch that leaked through would be judged as
    // correct.
    const engine::Vec2 elsewhere[] = {world(150, 300), world(590, 10), {2, 2}, {638, 1120}, {320, 568}};
    for (const engine::Vec2& p : elsewhere) {
        harness->tap(p);
        harness->drag(p, p + engine::Vec2(0, 10));
    }
    // Gives a leaked tap time to finish its flash and report, since an empty answers list would
    // prove nothing before that.
    settle();
    EXPECT_EQ(effectCount("play_tap.mp3") + effectCount("tap.mp3"), 0);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(closed, 0);
    ASSERT_EQ(panel->getParent(), scene.get());

    auto button = panel->getCloseButton();
    const engine::Size size = button->getContentSize();
    harness->tap(button->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    EXPECT_EQ(effectCount("tap.mp3"), 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(panel->getParent(), nullptr);

    // The same point that was swallowed before now counts, so it was the panel that held the touch
    // back.
    tapNode(150, 300);
    settle();
    EXPECT_EQ(effectCount("play_tap.mp3"), 1);
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(QuestionPopupTest, TitleShowsTheSectionIdNotItsPlaceInTheStage) {
    auto stage = stageWith("example.png");
    stage.sections = {sectionWith(3, {}, {}), sectionWith(7, {}, {})};
    // This section is second in the list but has id 7, so a title built from the position would
    // differ.
    stage.sections[1].question = "Where is the cat's bell?";
    auto panel = openPanel(stage.sections[1]);
    EXPECT_EQ(panel->getTitleLabel()->getString(), "第7問");
    EXPECT_EQ(panel->getQuestionLabel()->getString(), "Where is the cat's bell?");
}

TEST_F(QuestionPopupTest, TitleFormatOnlyPlacesTheNumber) {
    struct Case {
        const char* format;
        int number;
        const char* title;
    };
    // Only the first %d is replaced (4 in "%d/%d" gives "4/%d") and %% becomes one percent sign.
    // Other specifiers stay as text, so none of them asks for an argument.
    const Case cases[] = {
        {"第%d問", 7, "第7問"},      {"Q%d", 12, "Q12"},       {"%d%%", 5, "5%"},
        {"%s %d", 3, "%s 3"},        {"%d/%d", 4, "4/%d"},     {"%n%x%d", 1, "%n%x1"},
        {"no number", 3, "no number"}, {"", 1, ""},           {"100%", 2, "100%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QuestionPopup::formatTitle(c.format, c.number), c.title) << c.format;
    }
}

}  // namespace
