// The zoomable view: offset, zoom and limit arithmetic, pan and pinch gestures, and the
// listener whose swallowing can be switched before the view is shown.
#include "engine/widgets/zoom_scroll_view.h"

#include <gtest/gtest.h>

#include "engine/events/touch.h"
#include "tests/widgets/widget_fixtures.h"

using namespace engine;

namespace {

// A 600 x 800 view at (20, 150) over a 600 x 800 container, zoom 1 to 2, no bounce.
struct ZoomFixture : testing::Test {
    Harness harness;
    std::shared_ptr<Scene> scene = widget_test::runScene(harness);
    std::shared_ptr<ZoomScrollView> view = ZoomScrollView::create(Size(600, 800));

    ZoomFixture() {
        view->setPosition(20, 150);
        view->setContainerSize(Size(600, 800));
        view->setDirection(ZoomScrollView::Direction::Both);
        view->setBounceable(false);
        view->setMaxScale(2);
        view->setMinScale(1);
        view->setZoomScale(1);
        view->setContentOffset(view->minContainerOffset());
    }

    void show() {
        scene->addChild(view);
        harness.stepFrames(1);
    }

    // The content point under a world point: (node point - offset) / zoom.
    Vec2 contentPointAt(const Vec2& world) const {
        return (view->convertToNodeSpace(world) - view->getContentOffset()) / view->getZoomScale();
    }
};

void expectNear(const Vec2& actual, const Vec2& expected, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST_F(ZoomFixture, OffsetIsTheContainerPositionAndZoomItsScale) {
    EXPECT_EQ(view->getViewSize(), Size(600, 800));
    EXPECT_EQ(view->getContentSize(), Size(600, 800));
    expectNear(view->minContainerOffset(), Vec2(0, 0));
    expectNear(view->maxContainerOffset(), Vec2(0, 0));
    view->setZoomScale(2);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
    EXPECT_FLOAT_EQ(view->getContainer()->getScale(), 2);
    expectNear(view->minContainerOffset(), Vec2(600 - 1200, 800 - 1600));
    view->setContentOffset(Vec2(-100, -200));
    expectNear(view->getContainer()->getPosition(), Vec2(-100, -200));
    // node point = offset + content point x zoom: content (150, 300) sits at node (200, 400).
    expectNear(view->getContainer()->convertToWorldSpace(Vec2(150, 300)), Vec2(20 + 200, 150 + 400));
}

TEST_F(ZoomFixture, ATallPictureStartsShowingItsTop) {
    // A 1200 x 1800 picture fitted to 600 wide: content 600 x 900.
    view->setBounceable(true);
    view->setContainerSize(Size(600, 900));
    view->setBounceable(false);
    view->setContentOffset(view->minContainerOffset());
    expectNear(view->getContentOffset(), Vec2(0, -100));
}

TEST_F(ZoomFixture, WithoutBounceTheOffsetStaysWithinItsLimits) {
    view->setZoomScale(2);  // limits: x -600..0, y -800..0
    struct Case {
        Vec2 asked, kept;
    };
    const Case cases[] = {
        {{-100, -200}, {-100, -200}},
        {{50, 30}, {0, 0}},
        {{-700, -900}, {-600, -800}},
        {{-600, 10}, {-600, 0}},
    };
    for (const Case& c : cases) {
        view->setContentOffset(c.asked);
        expectNear(view->getContentOffset(), c.kept);
    }
    // Content smaller than the view: the minimum wins (a positive offset).
    view->setMinScale(0.5f);
    view->setZoomScale(0.5f);
    view->setContentOffset(Vec2(0, 0));
    expectNear(view->getContentOffset(), Vec2(300, 400));
    // With bounce the offset is taken as given.
    view->setBounceable(true);
    view->setContentOffset(Vec2(-1000, 50));
    expectNear(view->getContentOffset(), Vec2(-1000, 50));
}

TEST_F(ZoomFixture, ZoomIsClampedAndKeepsTheViewCentreStill) {
    view->setZoomScale(1.5f);
    // The centre (300, 400) showed content (300, 400) and still does.
    expectNear(view->getContentOffset(), Vec2(300 - 300 * 1.5f, 400 - 400 * 1.5f));
    view->setZoomScale(5);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
    view->setZoomScale(0.1f);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
    expectNear(view->getContentOffset(), Vec2(0, 0));
}

TEST_F(ZoomFixture, APinchZoomsAboutItsCentreAndKeepsThatContentPointStill) {
    show();
    struct Case {
        Vec2 centre;
        float scale, zoom;
    };
    const Case cases[] = {
        {{320, 550}, 1.5f, 1.5f},  // the view's centre
        {{200, 400}, 1.6f, 1.6f},  // off centre
        {{500, 800}, 3.0f, 2.0f},  // beyond the maximum: clamped
    };
    for (const Case& c : cases) {
        view->setZoomScale(1);
        view->setContentOffset(Vec2(0, 0));
        const Vec2 before = contentPointAt(c.centre);
        harness.pinch(c.centre, c.scale, 0.3);
        EXPECT_NEAR(view->getZoomScale(), c.zoom, 0.01) << c.scale;
        expectNear(contentPointAt(c.centre), before, 0.5f);
    }
    // Pinching back in stops at the minimum, where the content fills the view again.
    harness.pinch(Vec2(320, 550), 0.2f, 0.3);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
    expectNear(view->getContentOffset(), Vec2(0, 0));
}

TEST_F(ZoomFixture, ADragPansTheContentUnderTheFinger) {
    show();
    view->setZoomScale(2);
    view->setContentOffset(Vec2(-300, -400));
    const Vec2 grabbed = contentPointAt(Vec2(300, 500));
    harness.drag(Vec2(300, 500), Vec2(380, 440), 0.2);
    expectNear(view->getContentOffset(), Vec2(-220, -460));
    expectNear(contentPointAt(Vec2(380, 440)), grabbed);
    // Dragged beyond the limit it stops there, and follows at once when the finger turns.
    harness.drag(Vec2(300, 500), Vec2(600, 500), 0.2);
    EXPECT_FLOAT_EQ(view->getContentOffset().x, 0);
    harness.touchDown(0, Vec2(300, 500));
    harness.stepFrames(1);
    harness.touchMove(0, Vec2(500, 500));
    harness.stepFrames(1);
    harness.touchMove(0, Vec2(450, 500));
    harness.stepFrames(1);
    harness.touchUp(0, Vec2(450, 500));
    harness.stepFrames(1);
    EXPECT_FLOAT_EQ(view->getContentOffset().x, -50);
    // A vertical view pans only up and down.
    view->setDirection(ZoomScrollView::Direction::Vertical);
    harness.drag(Vec2(300, 500), Vec2(200, 550), 0.2);
    EXPECT_FLOAT_EQ(view->getContentOffset().x, -50);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -460 + 50);
}

TEST_F(ZoomFixture, TouchesOutsideTheViewAreNotFollowed) {
    show();
    view->setZoomScale(2);
    view->setContentOffset(Vec2(-300, -400));
    harness.drag(Vec2(300, 100), Vec2(300, 400), 0.2);  // begins below the view (y < 150)
    expectNear(view->getContentOffset(), Vec2(-300, -400));
}

TEST_F(ZoomFixture, ItsListenerExistsBeforeItIsShownAndSwallowingCanBeSwitched) {
    ASSERT_TRUE(view->getTouchListener());
    EXPECT_TRUE(view->getTouchListener()->isSwallowTouches());

    // A listener drawn below the view (on the scene) sees the touch only without swallowing.
    int below = 0;
    auto listener = TouchListener::create();
    listener->onTouchBegan = [&](const Touch&) {
        ++below;
        return true;
    };
    scene->addTouchListener(listener);
    show();
    harness.tap(Vec2(300, 500));
    EXPECT_EQ(below, 0);

    view->getTouchListener()->setSwallowTouches(false);
    harness.tap(Vec2(300, 500));
    EXPECT_EQ(below, 1);

    // Switched off before it was added: the same.
    auto other = ZoomScrollView::create(Size(100, 100));
    other->getTouchListener()->setSwallowTouches(false);
    other->setPosition(0, 0);
    scene->addChild(other);
    harness.stepFrames(1);
    harness.tap(Vec2(50, 50));
    EXPECT_EQ(below, 2);

    view->setTouchEnabled(false);
    view->getTouchListener()->setSwallowTouches(true);
    harness.tap(Vec2(300, 500));
    EXPECT_EQ(below, 3) << "a view whose touch is off takes nothing";
}

TEST_F(ZoomFixture, ABouncingViewSpringsBackInsideItsLimits) {
    view->setBounceable(true);
    show();
    view->setZoomScale(2);
    view->setContentOffset(Vec2(-300, -400));
    harness.drag(Vec2(150, 500), Vec2(550, 500), 0.2);
    EXPECT_GT(view->getContentOffset().x, 50) << "pulled beyond the edge";
    harness.step(1);
    expectNear(view->getContentOffset(), Vec2(0, -400));
}

}  // namespace
