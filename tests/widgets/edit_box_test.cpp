// The single-line edit box: starting and ending editing, text input, the delegate.
#include "engine/widgets/edit_box.h"

#include <gtest/gtest.h>

#include "engine/widgets/label.h"
#include "tests/widgets/widget_fixtures.h"

using namespace engine;

namespace {

// Writes each callback down as a string, so that one comparison checks which callbacks came, in
// what order and with what text.
struct Recorder : EditBoxDelegate {
    std::vector<std::string> calls;
    void editBoxEditingDidBegin(EditBox*) override { calls.push_back("began"); }
    void editBoxEditingDidEnd(EditBox*) override { calls.push_back("ended"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { calls.push_back("changed:" + text); }
    void editBoxReturn(EditBox*) override { calls.push_back("return"); }
};

using Calls = std::vector<std::string>;

// A 400 x 60 box centred at (320, 568): x 120..520, y 538..598.
struct EditBoxFixture : testing::Test {
    Harness harness;
    std::shared_ptr<Scene> scene = widget_test::runScene(harness);
    Recorder recorder;
    std::shared_ptr<EditBox> box = EditBox::create(Size(400, 60));

    EditBoxFixture() {
        box->setPosition(320, 568);
        box->setFont("Arial", 28);
        box->setPlaceHolder("keyword");
        box->setReturnType(EditBox::ReturnType::Done);
        box->setDelegate(&recorder);
        scene->addChild(box);
        harness.stepFrames(1);
    }
    // Members are destroyed in reverse order, so the recorder goes while the scene may still hold
    // the box. A box that is still editing then would report its end to a dead recorder if the
    // delegate were not cleared here.
    ~EditBoxFixture() override { box->setDelegate(nullptr); }
};

TEST_F(EditBoxFixture, ATapStartsEditingAndATapElsewhereEndsIt) {
    EXPECT_EQ(EditBox::getEditing(), nullptr);
    harness.tap(Vec2(320, 568));
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(EditBox::getEditing(), box.get());
    harness.tap(Vec2(320, 568));  // again on the box: still editing, no second "began"
    harness.tap(Vec2(320, 200));
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(EditBox::getEditing(), nullptr);
    EXPECT_EQ(recorder.calls, (Calls{"began", "ended"}));
}

TEST_F(EditBoxFixture, TypedTextCompositionAndDeletionReachTheText) {
    box->beginEditing();
    box->insertText("ab");
    // Neither the composition nor the backspace during it may reach the delegate, which is why the
    // list below has no entry for them.
    box->setComposition("なぞ");
    EXPECT_EQ(box->getText(), "ab") << "a composition is not text yet";
    box->deleteBackward();
    EXPECT_EQ(box->getText(), "ab") << "the IME owns backspace while composing";
    box->insertText("謎");  // the committed composition
    // The first deletion takes the whole 謎, three bytes in UTF-8, and the second takes the b,
    // which leaves "a".
    box->deleteBackward();
    box->deleteBackward();
    // The line break \r\n becomes one space, the tab another, and the control character at the end
    // is dropped. The whole insertion is reported as one change.
    box->insertText("line\r\none\ttwo\x01");
    EXPECT_EQ(box->getText(), "aline one two");
    // Return also ends the editing, and the delegate hears "ended" before "return".
    box->returnPressed();
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(recorder.calls, (Calls{"began", "changed:ab", "changed:ab謎", "changed:ab", "changed:a",
                                     "changed:aline one two", "ended", "return"}));
}

TEST_F(EditBoxFixture, MaxLengthCountsCharactersNotBytes) {
    box->setMaxLength(4);
    box->beginEditing();
    // Five characters of three bytes each: the first four fit, although they already take 12
    // bytes.
    box->insertText("あいうえお");
    EXPECT_EQ(box->getText(), "あいうえ");
    // The box is full, so nothing is inserted and no change is reported.
    box->insertText("x");
    EXPECT_EQ(box->getText(), "あいうえ");
    // A text set by code is cut to the limit too, but the delegate is not told, so "abcd" is
    // missing from the calls below.
    box->setText("abcdefg");
    EXPECT_EQ(box->getText(), "abcd");
    EXPECT_EQ(recorder.calls, (Calls{"began", "changed:あいうえ"}));
}

TEST_F(EditBoxFixture, OnlyOneBoxEditsAtATime) {
    auto other = EditBox::create(Size(200, 50));
    other->setPosition(320, 300);
    scene->addChild(other);
    harness.stepFrames(1);
    box->beginEditing();
    // The box is not ended by hand: the tap that starts the other one must do it.
    harness.tap(Vec2(320, 300));
    EXPECT_FALSE(box->isEditing());
    EXPECT_TRUE(other->isEditing());
    EXPECT_EQ(EditBox::getEditing(), other.get());
}

TEST_F(EditBoxFixture, ABoxThatLeavesTheSceneStopsEditing) {
    box->beginEditing();
    box->removeFromParent();
    EXPECT_EQ(EditBox::getEditing(), nullptr);
    EXPECT_EQ(recorder.calls, (Calls{"began", "ended"}));
    // A box destroyed while editing leaves nothing behind for the backend.
    auto temporary = EditBox::create(Size(100, 40));
    // This box was never in a scene, so only its destruction can end the editing and clear what
    // getEditing returns.
    temporary->beginEditing();
    temporary.reset();
    EXPECT_EQ(EditBox::getEditing(), nullptr);
}

TEST_F(EditBoxFixture, LongTextKeepsItsEndInSight) {
    box->beginEditing();
    // Sixty wide letters at font size 28 need far more than the 400 units of the box.
    box->insertText(std::string(60, 'W'));
    harness.stepFrames(1);
    ASSERT_TRUE(harness.screenshot(Director::getInstance().getFileUtils().getWritablePath() + "edit.png"));
    Label* shown = nullptr;
    for (const auto& child : box->getChildren())
        if (auto* label = dynamic_cast<Label*>(child.get())) shown = label;
    ASSERT_NE(shown, nullptr);
    // The label's right edge, in the box's own coordinates. It must lie between 350 and 400, so
    // the overflow goes out on the left and the last letters stay visible.
    const float right = shown->getPositionX() + shown->getContentSize().width;
    EXPECT_LE(right, 400);
    EXPECT_GT(right, 350);
}

}  // namespace
