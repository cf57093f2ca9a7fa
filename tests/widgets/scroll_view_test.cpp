// Vertical lists: taps reach the items, drags scroll (with inertia), hidden items are not
// touchable, and the list starts at its top.
#include "engine/widgets/scroll_view.h"

#include <gtest/gtest.h>

#include "engine/events/touch.h"
#include "engine/widgets/button.h"
#include "tests/widgets/widget_fixtures.h"

using namespace engine;

namespace {

// A 400 x 600 list whose bottom-left corner is at (120, 200) (so it covers y 200..800),
// holding 1500 units of content.
struct ListFixture : testing::Test {
    Harness harness;
    std::shared_ptr<Scene> scene = widget_test::runScene(harness);
    std::shared_ptr<ScrollView> list = ScrollView::create(Size(400, 600));

    ListFixture() {
        list->setPosition(120, 200);
        list->setInnerContainerSize(Size(400, 1500));
        scene->addChild(list);
        harness.stepFrames(1);
    }

    float contentY() const { return list->getInnerContainer()->getPositionY(); }

    // A 300 x 80 button in the content, centred at content point (200, y).
    std::shared_ptr<Button> addButton(float y, int& presses) {
        auto button = Button::create(widget_test::writeImage("item.png", 300, 80));
        button->setPosition(200, y);
        button->setOnTouchEnded([&presses] { ++presses; });
        list->addContent(button);
        harness.stepFrames(1);
        return button;
    }
};

TEST_F(ListFixture, StartsAtTheTopOfTheContent) {
    EXPECT_FLOAT_EQ(contentY(), 600 - 1500);
    EXPECT_FLOAT_EQ(list->getScrolledPercentVertical(), 0);
    list->jumpToBottom();
    EXPECT_FLOAT_EQ(contentY(), 0);
    EXPECT_FLOAT_EQ(list->getScrolledPercentVertical(), 1);
    list->jumpToTop();
    EXPECT_FLOAT_EQ(contentY(), -900);
    // Content shorter than the view still fills it.
    list->setInnerContainerSize(Size(400, 100));
    EXPECT_EQ(list->getInnerContainerSize(), Size(400, 600));
    EXPECT_FLOAT_EQ(contentY(), 0);
}

TEST_F(ListFixture, ARebuiltListKeepsItsPlace) {
    list->getInnerContainer()->setPositionY(-500);  // scrolled 400 down from the top
    list->setInnerContainerSize(Size(400, 1200));
    EXPECT_FLOAT_EQ(contentY(), 600 + 400 - 1200);
    list->setInnerContainerSize(Size(400, 700));   // too short to stay 400 down: the bottom
    EXPECT_FLOAT_EQ(contentY(), 0);
}

TEST_F(ListFixture, ItemsGetTheirTapsAndTheListDoesNotSwallowThem) {
    int presses = 0;
    // Content top is at y 1500; on screen y = 200 + contentY + content y = content y - 700.
    addButton(1400, presses);  // on screen at y 700
    harness.tap(Vec2(320, 700));
    EXPECT_EQ(presses, 1);

    // A plain listener of an item (no swallowing) and the list both follow the touch.
    int itemTouches = 0;
    auto item = Node::create();
    item->setContentSize(Size(400, 1500));
    auto listener = TouchListener::create();
    listener->onTouchBegan = [&](const Touch&) {
        ++itemTouches;
        return true;
    };
    item->addTouchListener(listener);
    list->addContent(item, -1);
    harness.stepFrames(1);
    harness.drag(Vec2(320, 300), Vec2(320, 500), 0.3);
    EXPECT_EQ(itemTouches, 1);
    EXPECT_GT(contentY(), -900 + 150) << "the list scrolled under the item's listener";
}

TEST_F(ListFixture, ADragScrollsTheListAndInertiaCarriesItOn) {
    harness.drag(Vec2(320, 300), Vec2(320, 500), 0.2);
    const float afterDrag = contentY();
    EXPECT_NEAR(afterDrag, -900 + 200, 25) << "the content follows the finger";
    EXPECT_TRUE(list->isScrolling());
    harness.step(2);
    EXPECT_GT(contentY(), afterDrag + 20) << "a flick glides on";
    EXPECT_FALSE(list->isScrolling());
    EXPECT_LE(contentY(), 0);

    // Held still before lifting: no glide.
    const float before = contentY();
    harness.touchDown(0, Vec2(320, 600));
    harness.stepFrames(1);
    for (int i = 1; i <= 10; ++i) {
        harness.touchMove(0, Vec2(320, 600 - 10 * i));
        harness.stepFrames(1);
    }
    harness.step(0.5);
    harness.touchUp(0, Vec2(320, 500));
    harness.step(1);
    EXPECT_NEAR(contentY(), before - 100, 2);
}

// A second finger landing during a drag (a palm, a thumb) neither takes the drag over nor
// ends it when it lifts: the list keeps following the first finger.
TEST_F(ListFixture, ASecondFingerDoesNotTakeADragOver) {
    harness.touchDown(0, Vec2(320, 300));
    harness.stepFrames(1);
    for (int i = 1; i <= 10; ++i) {
        harness.touchMove(0, Vec2(320, 300 + 10 * i));
        harness.stepFrames(1);
        if (i == 5) harness.touchDown(1, Vec2(200, 700));
        if (i > 5) harness.touchMove(1, Vec2(200, 700 - 40 * (i - 5)));
        if (i == 8) harness.touchUp(1, Vec2(200, 580));
    }
    harness.step(0.5);  // held still: no glide
    EXPECT_NEAR(contentY(), -900 + 100, 2) << "the content follows the first finger only";
    harness.touchUp(0, Vec2(320, 400));
    harness.step(1);
    EXPECT_NEAR(contentY(), -900 + 100, 2);
}

TEST_F(ListFixture, NeverScrollsPastItsEnds) {
    harness.drag(Vec2(320, 700), Vec2(320, 250), 0.1);  // pulls down from the top
    harness.step(2);
    EXPECT_FLOAT_EQ(contentY(), -900);
    for (int i = 0; i < 4; ++i) harness.drag(Vec2(320, 250), Vec2(320, 790), 0.05);
    harness.step(3);
    EXPECT_FLOAT_EQ(contentY(), 0);
}

TEST_F(ListFixture, ADragThatBeginsOnAButtonScrollsAndDoesNotPressIt) {
    int presses = 0;
    addButton(1400, presses);
    harness.drag(Vec2(320, 700), Vec2(320, 760), 0.2);
    EXPECT_EQ(presses, 0);
    EXPECT_GT(contentY(), -900 + 40);
    // A little wobble is still a press.
    harness.drag(Vec2(320, 760), Vec2(323, 764), 0.1);
    EXPECT_EQ(presses, 1);
}

TEST_F(ListFixture, AnItemScrolledOutOfViewIsNotTouchable) {
    int presses = 0;
    addButton(700, presses);  // on screen at y 0: below the list's bottom edge (200)
    harness.tap(Vec2(320, 20));
    EXPECT_EQ(presses, 0);
    auto low = Button::create(widget_test::writeImage("low.png", 300, 80));
    low->setPosition(200, 910);  // on screen at y 210: half inside, half below the view
    int lowPresses = 0;
    low->setOnTouchEnded([&] { ++lowPresses; });
    list->addContent(low);
    harness.stepFrames(1);
    harness.tap(Vec2(320, 190));
    EXPECT_EQ(lowPresses, 0);
    harness.tap(Vec2(320, 230));
    EXPECT_EQ(lowPresses, 1);
}

}  // namespace
