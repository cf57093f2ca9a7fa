// Sprites and colour layers: images from files or textures, missing images, what is drawn.
#include "engine/widgets/sprite.h"

#include <gtest/gtest.h>

#include "engine/core/action.h"
#include "engine/render/texture.h"
#include "engine/widgets/color_layer.h"
#include "tests/widgets/widget_fixtures.h"
#include "tests/support/sanitizer_lines.h"

using namespace engine;

namespace {

// Checks sprites and colour layers through their getters and through single pixels of a saved and
// reloaded screenshot. The tests make their own images with known sizes and colours, so expected
// values follow from simple arithmetic. Drawing tests add nodes from back to front, because later
// siblings and children cover what was added before them. Sample points are in design coordinates
// and sit a little away from edges, where a pixel could be blended.
TEST(Sprite, TakesTheSizeOfItsImageAndCanReplaceIt) {
    Harness harness;
    const std::string a = widget_test::writeImage("a.png", 40, 30);
    const std::string b = widget_test::writeImage("b.png", 10, 20);
    auto sprite = Sprite::create(a);
    ASSERT_TRUE(sprite->getTexture());
    EXPECT_EQ(sprite->getContentSize(), Size(40, 30));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(sprite->getTexturePath(), a);

    // The two images differ in both width and height, so a size left over from the first would
    // show.
    EXPECT_TRUE(sprite->setTexture(b));
    EXPECT_EQ(sprite->getContentSize(), Size(10, 20));
    // A file that cannot be loaded keeps the image there is.
    EXPECT_FALSE(sprite->setTexture(std::string("no/such/image.png")));
    EXPECT_EQ(sprite->getTexturePath(), b);
    EXPECT_EQ(sprite->getContentSize(), Size(10, 20));

    auto texture = Director::getInstance().getTextureCache().addImage(a);
    auto fromTexture = Sprite::createWithTexture(texture);
    // Compares pointers: the sprite shares the given texture instead of making its own.
    EXPECT_EQ(fromTexture->getTexture(), texture);
    EXPECT_EQ(fromTexture->getContentSize(), Size(40, 30));
    // The typed empty pointer selects the texture overload rather than the path one. Clearing the
    // texture this way drops the size to zero, unlike a path that fails to load, which changes
    // nothing.
    fromTexture->setTexture(std::shared_ptr<Texture>());
    EXPECT_EQ(fromTexture->getContentSize(), Size(0, 0));
}

TEST(Sprite, AMissingImageGivesAnEmptySpriteAndOneLogLine) {
    Harness harness;
    auto scene = widget_test::runScene(harness);
    testing::internal::CaptureStderr();
    auto sprite = Sprite::create("illust/not-there.png");
    // Reading the capture here also ends it, so only what Sprite::create logged is counted, not
    // output from the drawing below.
    const std::string err = test_support::withoutSanitizerLines(testing::internal::GetCapturedStderr());
    EXPECT_FALSE(sprite->getTexture());
    EXPECT_EQ(sprite->getContentSize(), Size(0, 0));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("illust/not-there.png"), std::string::npos) << err;
    // It draws nothing and never fails, empty or not.
    scene->addChild(sprite);
    scene->addChild(Sprite::create());
    harness.stepFrames(2);
    EXPECT_TRUE(harness.screenshot(Director::getInstance().getFileUtils().getWritablePath() + "empty.png"));
}

TEST(Sprite, FrameAnimationSwapsTheImageAndRestoresTheFirst) {
    Harness harness;
    auto scene = widget_test::runScene(harness);
    const std::string first = widget_test::writeImage("f0.png", 8, 8);
    const std::string second = widget_test::writeImage("f1.png", 16, 16);
    auto sprite = Sprite::create(first);
    scene->addChild(sprite);
    // Each frame lasts 0.1 s. The steps stop at 0.05, 0.15 and 0.25 s: in the middle of the first
    // frame, in the middle of the missing one, and after the end at 0.2, when the 8 x 8 image is
    // back. Staying clear of the frame borders keeps rounding out of the result.
    sprite->runAction(animate(Animation::fromFiles({second, "missing-frame.png"}, 0.1, 1, true)));
    harness.step(0.05);
    EXPECT_EQ(sprite->getContentSize(), Size(16, 16));
    harness.step(0.1);
    EXPECT_FALSE(sprite->getTexture()) << "a missing frame shows nothing";
    harness.step(0.1);
    EXPECT_EQ(sprite->getContentSize(), Size(8, 8));
}

TEST(Sprite, SpritesAndColourLayersDrawWhereTheyAre) {
    Harness harness;
    auto scene = widget_test::runScene(harness);
    auto back = LayerColor::create(Color4B(0, 0, 255, 255));
    // Created without a size, a colour layer covers the whole design area.
    EXPECT_EQ(back->getContentSize(), Size(640, 1136));
    scene->addChild(back);
    auto sprite = Sprite::create(widget_test::writeImage("red.png", 100, 50, Color4B(255, 0, 0, 255)));
    sprite->setPosition(200, 300);  // centred there: x 150..250, y 275..325
    scene->addChild(sprite);
    auto half = LayerColor::create(Color4B(255, 255, 255, 128), 100, 100);
    // A layer is placed by its bottom-left corner, so this one covers x 400..500 and y 600..700:
    // (450, 650) is its middle and (450, 710) is just above it.
    half->setPosition(400, 600);
    scene->addChild(half);
    EXPECT_EQ(half->getFillColor(), Color4B(255, 255, 255, 128));

    const std::string path = Director::getInstance().getFileUtils().getWritablePath() + "shot.png";
    ASSERT_TRUE(harness.screenshot(path));
    auto shot = loadImageFile(path);
    ASSERT_TRUE(shot);
    EXPECT_EQ(widget_test::pixelAt(*shot, 200, 300), Color4B(255, 0, 0, 255));
    // Two units inside the sprite's bottom-left corner; the next two points lie three units
    // outside its left and top edges. Together they pin down size and position.
    EXPECT_EQ(widget_test::pixelAt(*shot, 152, 277), Color4B(255, 0, 0, 255));
    EXPECT_EQ(widget_test::pixelAt(*shot, 147, 300), Color4B(0, 0, 255, 255));
    EXPECT_EQ(widget_test::pixelAt(*shot, 200, 328), Color4B(0, 0, 255, 255));
    const Color4B blended = widget_test::pixelAt(*shot, 450, 650);
    // White at alpha 128 over blue: red becomes 255 * 128 / 255 = 128, while blue is full in both
    // colours and stays at 255.
    EXPECT_NEAR(blended.r, 128, 2);
    EXPECT_NEAR(blended.b, 255, 2);
    EXPECT_EQ(widget_test::pixelAt(*shot, 450, 710), Color4B(0, 0, 255, 255));
}

TEST(Sprite, AMagnifiedPictureKeepsItsTexelsInPlace) {
    // Eight texels of rising red, magnified 500 times so that only texels 2 and 3 are on
    // screen: their centres keep their exact colours at x 100 and 600, and the point between
    // them blends the two.
    Harness harness;
    auto scene = widget_test::runScene(harness);
    Image image;
    image.width = 8;
    image.height = 1;
    // Four bytes per texel, with red at 30 * k; the last is 210, so the cast to uint8_t loses
    // nothing.
    for (uint8_t k = 0; k < 8; ++k) image.rgba.insert(image.rgba.end(), {uint8_t(30 * k), 0, 0, 255});
    auto sprite = Sprite::createWithTexture(Director::getInstance().getTextureCache().addImage(image, "ramp"));
    sprite->setScale(500);
    // The sprite is 8 * 500 = 4000 wide, so its left edge is 850 - 2000 = -1150. Texel k has its
    // centre at -1150 + 500 * k + 250, which gives 100 for k = 2 and 600 for k = 3.
    sprite->setPosition(850, 568);  // left edge at -1150
    scene->addChild(sprite);

    const std::string path = Director::getInstance().getFileUtils().getWritablePath() + "magnified.png";
    ASSERT_TRUE(harness.screenshot(path));
    auto shot = loadImageFile(path);
    ASSERT_TRUE(shot);
    // Red rises by 30 over 500 units, so a tolerance of 1 allows a shift of about 17 units;
    // sampling half a texel off would change the value by 15.
    EXPECT_NEAR(widget_test::pixelAt(*shot, 100, 568).r, 60, 1);
    EXPECT_NEAR(widget_test::pixelAt(*shot, 600, 568).r, 90, 1);
    EXPECT_NEAR(widget_test::pixelAt(*shot, 350, 568).r, 75, 2);
}

TEST(Sprite, APopupsTranslucentBackdropLeavesItsPanelOpaque) {
    Harness harness;
    auto scene = widget_test::runScene(harness);
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
    auto popup = LayerColor::create(Color4B(0, 0, 0, 200));
    scene->addChild(popup);
    auto panel = Sprite::create(widget_test::writeImage("panel.png", 100, 100, Color4B(255, 0, 0, 255)));
    panel->setPosition(320, 568);
    // The panel is a child of the translucent layer, so this catches the parent's alpha of 200
    // being passed down to it.
    popup->addChild(panel);

    const std::string path = Director::getInstance().getFileUtils().getWritablePath() + "popup.png";
    ASSERT_TRUE(harness.screenshot(path));
    auto shot = loadImageFile(path);
    ASSERT_TRUE(shot);
    EXPECT_EQ(widget_test::pixelAt(*shot, 320, 568), Color4B(255, 0, 0, 255));
    // This point is outside the panel, which covers 270..370 by 518..618. Black at alpha 200
    // leaves 255 - 200 = 55 of the blue.
    const Color4B dimmed = widget_test::pixelAt(*shot, 100, 100);
    EXPECT_EQ(dimmed.r, 0);
    EXPECT_NEAR(dimmed.b, 55, 2);
}

}  // namespace
