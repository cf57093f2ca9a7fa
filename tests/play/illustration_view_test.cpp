/*
 * Drives an IllustrationView with simulated fingers and checks where a tap is judged to land. The
 * usual path is to write a picture, show it with one section, tap with tapNode() and then
 * settle(), because an answer arrives only once the flash has run out. A touch passes from design
 * coordinates to the node space of the frame, then to content space once offset and zoom are
 * undone, and there it meets the section's rectangle multiplied by the image scale. The last test
 * leaves the illustration out and checks SwallowingScrollView alone.
 */
#include <gtest/gtest.h>

#include "engine/core/director.h"
#include "engine/events/event_dispatcher.h"
#include "engine/events/touch.h"
#include "engine/platform/image.h"
#include "engine/render/texture.h"
#include "engine/widgets/sprite.h"
#include "play/illustration_view.h"
#include "play/swallowing_scroll_view.h"
#include "tests/play/play_fixture.h"
#include "util/localize.h"

namespace {

engine::Director& Director() { return engine::Director::getInstance(); }

// A 1200 x 1600 picture at image scale 0.5; the catalogue's answer (300, 200) 100 x 80 is the
// content rectangle from (125, 280) to (175, 320).
const engine::Rect kExampleAnswer(125, 280, 50, 40);

class IllustrationViewTest : public PlayFixture {
protected:
    // The section is in picture units: centre (300, 600) and size 100 x 80 at scale 0.5 give
    // content centre (150, 300) and size 50 x 40, the same rectangle as the red mark.
    void showWorkedExample() {
        writePicture("illust/example.png", 1200, 1600, kExampleAnswer);
        showIllust("example.png", sectionWith(2, engine::Vec2(300, 600), engine::Size(100, 80)));
    }
    // A pinch in which finger 1 stays where it came down and lifts first, while finger 0
    // moves away along x until the fingers are `spread` apart (they start 100 apart).
    void pinchKeepingOneFingerStill(float spread) {
        const engine::Vec2 still = world(350, 400);
        harness->touchDown(0, still - engine::Vec2(100, 0));
        harness->stepFrames(1);
        harness->touchDown(1, still);
        harness->stepFrames(1);
        // Six equal steps: for a spread of 160 the fingers are 110, 120 and so on up to 160 apart.
        for (int i = 1; i <= 6; ++i) {
            harness->touchMove(0, still - engine::Vec2(100 + (spread - 100) * float(i) / 6, 0));
            harness->stepFrames(1);
        }
        // Finger 1 lifts exactly where it came down, so its own movement cannot rule out a tap and
        // the zoom alone decides.
        harness->touchUp(1, still);
        harness->stepFrames(1);
        harness->touchUp(0, still - engine::Vec2(spread, 0));
        harness->stepFrames(1);
    }
};

TEST_F(IllustrationViewTest, WorkedExampleIsFoundAtZoomOneAndAfterZoomAndPan) {
    showWorkedExample();
    auto view = illust->getScrollView();
    EXPECT_FLOAT_EQ(illust->getImageScale(), 0.5f);
    // 1200 x 1600 at 0.5 fills the 600 x 800 frame exactly, which leaves nothing to scroll and the
    // offset at zero.
    EXPECT_EQ(view->getContainerSize(), engine::Size(600, 800));
    EXPECT_EQ(view->getContentOffset(), engine::Vec2(0, 0));
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1.0f);

    tapNode(150, 300);
    settle();
    ASSERT_EQ(answers, std::vector<bool>{true});

    // The pinch asks for 2.5, yet the zoom has to end at 2.
    harness->pinch(world(300, 400), 2.5f);
    settle();
    ASSERT_FLOAT_EQ(view->getZoomScale(), 2.0f);
    EXPECT_EQ(answers.size(), 1u) << "a pinch is not a tap";
    view->setContentOffset(engine::Vec2(-100, -200));

    // node point = offset + content point x zoom: content (150, 300) sits at (200, 400).
    tapNode(200, 400);
    // Without this wait the next tap would fall into the running flash and not be judged.
    settle();
    // (150, 300) now shows content (125, 250), below the rectangle.
    tapNode(150, 300);
    settle();
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false}));
}

TEST_F(IllustrationViewTest, CancelledPinchZoomsWithoutATapAndTheNextTapIsJudged) {
    // The desktop wheel pinches with two fingers that end cancelled.
    showWorkedExample();
    const engine::Vec2 centre = world(300, 400);
    harness->touchDown(1, centre - engine::Vec2(50, 0));
    harness->touchDown(2, centre + engine::Vec2(50, 0));
    harness->stepFrames(1);
    // The fingers go from 100 to 200 units apart, which doubles the zoom.
    harness->touchMove(1, centre - engine::Vec2(100, 0));
    harness->touchMove(2, centre + engine::Vec2(100, 0));
    harness->stepFrames(1);
    Director().getEventDispatcher().touchCancelled(1, centre - engine::Vec2(100, 0));
    Director().getEventDispatcher().touchCancelled(2, centre + engine::Vec2(100, 0));
    settle();
    auto view = illust->getScrollView();
    ASSERT_FLOAT_EQ(view->getZoomScale(), 2.0f);
    EXPECT_TRUE(answers.empty()) << "a cancelled pinch is not a tap";

    view->setContentOffset(engine::Vec2(-100, -200));
    // With zoom 2 this is content (150, 300), a hit. Had the view still reckoned with zoom 1, it
    // would be (300, 600), a miss.
    tapNode(200, 400);
    settle();
    EXPECT_EQ(answers, std::vector<bool>{true}) << "the zoom of the cancelled pinch was recorded";
}

TEST_F(IllustrationViewTest, RectangleEdgesAreInsideAndJustBeyondEachEdgeMisses) {
    showWorkedExample();
    struct Case {
        float x, y;
        bool inside;
    };
    // At zoom 1 and offset zero node points equal content points, so these sit on the edges of x
    // 125 to 175 and y 280 to 320, or half a unit past them.
    const Case cases[] = {
        {125, 300, true},   {175, 300, true},   {150, 280, true},   {150, 320, true},
        {125, 280, true},   {175, 320, true},   {124.5f, 300, false}, {175.5f, 300, false},
        {150, 279.5f, false}, {150, 320.5f, false},
    };
    for (const Case& c : cases) {
        answers.clear();
        tapNode(c.x, c.y);
        settle();
        // Stops the test here if no answer came, since the next line indexes the first one.
        ASSERT_EQ(answers.size(), 1u) << c.x << ", " << c.y;
        EXPECT_EQ(answers[0], c.inside) << c.x << ", " << c.y;
    }
}

TEST_F(IllustrationViewTest, FingerMovingUpToTwentyWholeUnitsIsStillATap) {
    showWorkedExample();
    struct Case {
        float dx, dy;
        bool tap;
    };
    // Each axis is compared by itself, so (20, 20) is a tap although it is 28 units long. The
    // fraction is dropped: 20.9 counts as 20.
    const Case cases[] = {
        {20, 0, true},  {0, 20, true},   {20, 20, true},  {-20, -20, true}, {20.9f, 0, true},
        {21, 0, false}, {0, 21, false},  {0, -21, false}, {-21, 5, false},
    };
    for (const Case& c : cases) {
        const int sounds = effectCount("play_tap.mp3");
        harness->drag(world(300, 400), world(300 + c.dx, 400 + c.dy));
        // Has to be read before settle(), which outlasts the flash.
        EXPECT_EQ(flashCount(), c.tap ? 1 : 0) << c.dx << ", " << c.dy;
        EXPECT_EQ(effectCount("play_tap.mp3"), sounds + 1) << "every followed touch end sounds";
        settle();
    }
}

TEST_F(IllustrationViewTest, PinchBelowOneWholeZoomStepStillCountsAsATap) {
    struct Case {
        float spread;
        float zoom;
        bool tap;
    };
    // The zoom is compared in whole steps: 160 / 100 = 1.6 still counts as 1, where it started,
    // while 200 / 100 = 2 is a step further.
    for (const Case c : {Case{160, 1.6f, true}, Case{200, 2.0f, false}}) {
        // A new view for each case, so that the zoom starts at 1 again.
        showWorkedExample();
        const int sounds = effectCount("play_tap.mp3");
        pinchKeepingOneFingerStill(c.spread);
        EXPECT_NEAR(illust->getScrollView()->getZoomScale(), c.zoom, 1e-4) << c.spread;
        EXPECT_EQ(flashCount(), c.tap ? 1 : 0) << c.spread;
        EXPECT_EQ(effectCount("play_tap.mp3"), sounds + 2) << "both fingers were followed";
        settle();
        illust->removeFromParent();
    }
}

TEST_F(IllustrationViewTest, TouchesThatBeginOutsideTheFrameAreNotFollowed) {
    // Taller than the frame: picture lies beyond the frame's top, clipped, and stays untouchable.
    writePicture("illust/tall.png", 1200, 2400);
    // The answer covers the whole picture, so a tap wrongly followed anywhere on it would show up
    // as a true answer.
    showIllust("tall.png", sectionWith(1, engine::Vec2(600, 1200), engine::Size(1200, 2400)));
    // One unit beyond the left, right, bottom and top edges of the 600 x 800 frame.
    const engine::Vec2 outside[] = {{kFrameX - 1, 500}, {kFrameX + 601, 500}, {320, kFrameY - 1},
                                    {320, kFrameY + 801}};
    for (const engine::Vec2& p : outside) {
        harness->tap(p);
        settle();
        EXPECT_EQ(effectCount("play_tap.mp3"), 0) << p.x << ", " << p.y;
    }
    EXPECT_TRUE(answers.empty());

    // The frame's own corner counts as inside.
    tapNode(0, 0);
    settle();
    EXPECT_EQ(effectCount("play_tap.mp3"), 1);
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(IllustrationViewTest, FlashLastsOnePointFourSecondsAndJudgesItsTapOnce) {
    showWorkedExample();
    auto& director = engine::Director::getInstance();
    double answeredAt = -1;
    // Replaces the recorder set by showIllust(), so it must fill answers itself as well as note
    // the time.
    illust->onAnswer = [&] {
        answers.push_back(illust->answerCheck());
        answeredAt = director.getTotalTime();
    };
    harness->touchDown(0, world(150, 300));
    harness->stepFrames(1);
    harness->touchUp(0, world(150, 300));
    // Taken before the frame that handles the release, so the measured delay can be up to one
    // frame longer than the flash.
    const double releasedAt = director.getTotalTime();
    harness->stepFrames(1);
    ASSERT_EQ(flashCount(), 1);

    // A second tap during the flash, outside the rectangle, is heard but not judged.
    harness->step(0.5);
    tapNode(400, 600);
    EXPECT_EQ(effectCount("play_tap.mp3"), 2);
    EXPECT_EQ(flashCount(), 1);
    screenshot("illust_mid_flash.png");

    // The three second limit turns a missing answer into a failure instead of an endless loop.
    while (answers.empty() && director.getTotalTime() - releasedAt < 3) {
        harness->stepFrames(1);
    }
    ASSERT_EQ(answers, std::vector<bool>{true});
    // The touch-up is handled at the start of the next frame, which also steps the flash.
    EXPECT_GE(answeredAt - releasedAt, 1.4 - 1e-6);
    EXPECT_LE(answeredAt - releasedAt, 1.4 + 1.0 / 60 + 1e-6);
    EXPECT_EQ(flashCount(), 0);
    // Longer than another flash, so a late answer to the second tap would be seen.
    harness->step(2);
    EXPECT_EQ(answers.size(), 1u);

    tapNode(400, 600);
    settle();
    EXPECT_EQ(answers, (std::vector<bool>{true, false})) << "taps are judged again after the flash";
}

TEST_F(IllustrationViewTest, FlashShowsItsSevenFramesTwiceAtTheTapPointWhateverTheZoom) {
    showWorkedExample();
    harness->pinch(world(300, 400), 2.5f);
    settle();
    illust->getScrollView()->setContentOffset(engine::Vec2(-100, -200));
    auto& textures = engine::Director::getInstance().getTextureCache();
    // Recognises a picture by identity: it relies on addImage() returning the cached texture for a
    // path already loaded. 0 means none of the seven.
    auto frameNumber = [&](const std::shared_ptr<engine::Texture>& shown) {
        for (int i = 1; i <= 7; ++i) {
            const std::string path = Localize::getImagePath("play/touch_" + std::to_string(i) + ".png");
            if (textures.addImage(path) == shown) {
                return i;
            }
        }
        return 0;
    };

    tapNode(200, 400);
    std::shared_ptr<engine::Sprite> flash;
    for (const auto& child : illust->getChildren()) {
        if (child->getName() == "tap_flash") {
            flash = std::dynamic_pointer_cast<engine::Sprite>(child);
        }
    }
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->getPosition(), engine::Vec2(200, 400)) << "node space, not scaled by the zoom";
    std::vector<int> shown;
    // The shared pointer keeps the sprite alive after it leaves the view, so a null parent marks
    // the end of the flash.
    while (flash->getParent()) {
        const int frame = frameNumber(flash->getTexture());
        // Repeats are folded together, so the order of the pictures is checked but not how long
        // each one stays.
        if (shown.empty() || shown.back() != frame) {
            shown.push_back(frame);
        }
        harness->stepFrames(1);
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7}));
    settle();
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(IllustrationViewTest, PanDuringTheFlashDoesNotMoveTheJudgedPoint) {
    writePicture("illust/tall.png", 600, 1600);
    // The content is 600 x 1600 at scale 1 and starts 800 units down, so node y 700 is content y
    // 1500, the centre of the answer.
    showIllust("tall.png", sectionWith(1, engine::Vec2(300, 1500), engine::Size(40, 40)));
    tapNode(300, 700);
    // Scrolls while the flash runs. Judged with the new offset, the same node point would fall on
    // another part of the picture and miss.
    harness->drag(world(300, 200), world(300, 700));
    settle();
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(IllustrationViewTest, PictureTallerThanTheFrameStartsShowingItsTopEdge) {
    // 1200 x 2000 at scale 0.5: content 600 x 1000, 200 units of it below the frame.
    writePicture("illust/tall.png", 1200, 2000, engine::Rect(290, 970, 20, 20));
    // Centre (600, 1960) and size 40 at scale 0.5 give content (300, 980) and size 20, which is
    // the red mark.
    showIllust("tall.png", sectionWith(1, engine::Vec2(600, 1960), engine::Size(40, 40)));
    EXPECT_EQ(illust->getScrollView()->getContentOffset(), engine::Vec2(0, -200));

    tapNode(300, 780);  // content (300, 980), near the picture's top
    settle();
    EXPECT_EQ(answers, std::vector<bool>{true});

    // The frame's top rows show the picture's top rows: the red mark near the top edge.
    const auto shot = engine::loadImageFile(screenshot("illust_tall_top.png"));
    ASSERT_TRUE(shot);
    // Image rows count from the top and design y from the bottom of the 1136 unit screen: y = 1136
    // - 930 = 206, x = 320.
    const int x = int(kFrameX + 300), y = 1136 - int(kFrameY + 780);
    const uint8_t* p = &shot->rgba[(size_t(y) * shot->width + x) * 4];
    EXPECT_GT(p[0], 180);
    EXPECT_LT(p[1], 80);
}

TEST_F(IllustrationViewTest, PictureThatCannotBeLoadedIsABlankFrameAtScaleOne) {
    writeFixtureFile("image/illust/garbage.png", "this is not a picture");
    for (const char* name : {"missing.png", "garbage.png", ""}) {
        answers.clear();
        // At scale 1 the section's units are content units, so the answer sits in the middle of
        // the blank frame, where the tap goes.
        showIllust(name, sectionWith(1, engine::Vec2(300, 400), engine::Size(10, 10)));
        EXPECT_FLOAT_EQ(illust->getImageScale(), 1.0f) << name;
        EXPECT_EQ(illust->getScrollView()->getContainerSize(), engine::Size(600, 800)) << name;
        tapNode(300, 400);
        settle();
        EXPECT_EQ(answers, std::vector<bool>{true}) << name;
        illust->removeFromParent();
    }
}

TEST_F(IllustrationViewTest, ScrollViewSwallowingDecidesWhetherTouchesGoBelow) {
    for (bool swallows : {true, false}) {
        auto below = engine::Node::create();
        below->setContentSize(engine::Size(640, 1136));
        int seen = 0;
        auto listener = engine::TouchListener::create();
        listener->onTouchBegan = [&](const engine::Touch&) {
            ++seen;
            return true;
        };
        scene->addChild(below);
        below->addTouchListener(listener);
        auto view = SwallowingScrollView::create(engine::Size(600, 800));
        view->setContainerSize(engine::Size(600, 800));
        view->setSwallowsTouches(swallows);
        // Added after the node below, so it lies in front and gets the touch first.
        scene->addChild(view);
        harness->stepFrames(1);
        harness->tap(engine::Vec2(300, 400));
        EXPECT_EQ(seen, swallows ? 0 : 1) << swallows;
        view->removeFromParent();
        // The listener refers to this round's seen, so its node must leave the scene before the
        // round ends.
        below->removeFromParent();
    }
}

}  // namespace
