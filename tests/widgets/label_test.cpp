// TTF labels: wrapping and measured size, font lookup and fallback, and what is drawn.
#include "engine/widgets/label.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/file_utils.h"
#include "engine/widgets/color_layer.h"
#include "tests/widgets/widget_fixtures.h"
#include "tests/support/sanitizer_lines.h"

using namespace engine;

namespace {

// Checks TTF labels both through their getters and through pixels. The layout and font tests read
// sizes, line counts and resolved paths straight from the label. The alignment and outline tests
// put labels in a scene over a white layer, save a screenshot to the writable folder, load it back
// and count dark pixels in rectangles given in design coordinates, with y growing upwards. Each
// test constructs its own Harness before it uses a label or the Director.
std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// IPA Gothic (not the proportional one) gives every Japanese character one em: 28 units at 28.
const char* const kMonoJapanese = "ipag.ttf";

TEST(Label, JapaneseTextWrapsAtTheWidthAndTheHeightGrows) {
    Harness harness;
    // The first line has its own height and each further line adds one step, so n lines measure
    // lineHeight + (n - 1) * lineStep. Taking both from real labels keeps the expectations free of
    // hard-coded font metrics.
    auto one = Label::createWithTTF("あ", kMonoJapanese, 28);
    auto two = Label::createWithTTF("あ\nあ", kMonoJapanese, 28);
    const float lineHeight = one->getContentSize().height;
    const float lineStep = two->getContentSize().height - lineHeight;
    // Without these two guards, a font that measured as zero would let the height checks below
    // pass on labels of no height.
    ASSERT_GT(lineHeight, 20);
    ASSERT_GT(lineStep, 20);

    // 30 characters of 28 units at a width of 300: ten a line.
    const std::string text = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ";
    // A height of 0 lets the box grow with its text. Ten characters take 280 units and an eleventh
    // would need 308, so each line holds ten; the reported width is the box's 300, not the 280 in
    // use.
    auto label = Label::createWithTTF(text, kMonoJapanese, 28, Size(300, 0));
    EXPECT_EQ(label->getLineCount(), 3u);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 300);
    EXPECT_NEAR(label->getContentSize().height, lineHeight + 2 * lineStep, 0.01);

    label->setString(text + text);
    EXPECT_EQ(label->getLineCount(), 6u);
    EXPECT_NEAR(label->getContentSize().height, lineHeight + 5 * lineStep, 0.01);

    // A fixed box keeps its size whatever the text; a given line height sets the step.
    label->setDimensions(300, 50);
    // The text still has six lines here, far taller than 50, so this shows that the content does
    // not stretch a fixed box.
    EXPECT_EQ(label->getContentSize(), Size(300, 50));
    label->setDimensions(300, 0);
    // Only the step between lines changes; the first line keeps its measured height, hence five
    // steps of 40 for six lines.
    label->setLineHeight(40);
    EXPECT_NEAR(label->getContentSize().height, lineHeight + 5 * 40, 0.01);

    // Without a width nothing wraps and the label is as wide as its text.
    auto line = Label::createWithTTF(text, kMonoJapanese, 28);
    EXPECT_EQ(line->getLineCount(), 1u);
    EXPECT_NEAR(line->getContentSize().width, 30 * 28, 1);
    // The label factory's "no wrapping" width: zero or below.
    line->setDimensions(-5, 0);
    EXPECT_EQ(line->getLineCount(), 1u);
}

TEST(Label, EmptyTextHasNoLinesAndNoHeight) {
    Harness harness;
    // The box width survives although there is no line to fill it; only the height follows the
    // text.
    auto label = Label::createWithTTF("", kMonoJapanese, 28, Size(200, 0));
    EXPECT_EQ(label->getLineCount(), 0u);
    EXPECT_EQ(label->getContentSize(), Size(200, 0));
}

TEST(Label, FontsAreFoundThroughSearchPathsThenSystemFoldersElseTheDefault) {
    Harness harness;
    FileUtils& files = Director::getInstance().getFileUtils();
    const std::string dir = files.getWritablePath();
    files.addSearchPath(dir);
    // copy_file without options throws if the source is missing or the target exists, so this test
    // needs that font installed and a writable folder that does not hold the copy yet. The file
    // names are appended directly, so dir must end with a separator.
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", dir + "game_font.ttf");
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // label tries to open it.
    std::ofstream(dir + "broken.ttf") << "not a font";

    struct Case {
        std::string asked;
        std::string expectedFile;
    };
    const Case cases[] = {
        {"game_font.ttf", dir + "game_font.ttf"},  // the app's own font, through the search paths
        {"ipag.ttf", "ipag.ttf"},                  // a system font by file name
        {"fonts/ipag.ttf", "ipag.ttf"},            // a resource-style path, found by its name
        {"Arial", "LiberationSans-Regular.ttf"},   // a family without a file: metric-compatible
        {"arial", "LiberationSans-Regular.ttf"},
        {"missing.ttf", "ipagp.ttf"},              // anything missing: the default font
        {"", "ipagp.ttf"},
        {"broken.ttf", "ipagp.ttf"},               // a file that is not a font
        {"Wingdings Nonexistent", "ipagp.ttf"},
    };
    for (const Case& c : cases) {
        auto label = Label::createWithTTF("Enazo なぞ", c.asked, 24);
        const std::string resolved = label->getResolvedFontPath();
        // An expectation that begins with '/' must match as a whole path; a bare name leaves open
        // which folder the font was found in. front() needs expectedFile to be non-empty.
        if (c.expectedFile.front() == '/') {
            EXPECT_EQ(resolved, c.expectedFile) << c.asked;
        } else {
            EXPECT_EQ(fileName(resolved), c.expectedFile) << c.asked;
        }
        EXPECT_GT(label->getContentSize().width, 0) << c.asked;
        // getFontFile() keeps the name that was asked for even after a fallback; only the resolved
        // path tells which font is in use.
        EXPECT_EQ(label->getFontFile(), c.asked);
    }
}

TEST(Label, AMissingFontIsReportedOnceNotOnEveryLabel) {
    Harness harness;
    testing::internal::CaptureStderr();
    // Each label is dropped within its iteration, so the memory of what was reported has to
    // outlive the labels. No other test here asks for this font name, so an earlier report cannot
    // use up the one line expected.
    for (int i = 0; i < 3; ++i) Label::createWithTTF("x", "once-only-missing.ttf", 20);
    // Sanitizer output is filtered out first because the check below counts newlines, and a
    // foreign line would add to them.
    const std::string err = test_support::withoutSanitizerLines(testing::internal::GetCapturedStderr());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("once-only-missing.ttf"), std::string::npos) << err;
}

// Dark pixels of a screenshot inside a design rectangle.
int darkPixels(const Image& shot, const Rect& r) {
    int n = 0;
    // The upper bounds are exclusive: Rect(120, 568, 130, 50) covers x 120..249 and y 568..617,
    // 6500 pixels.
    for (int y = int(r.getMinY()); y < int(r.getMaxY()); ++y)
        for (int x = int(r.getMinX()); x < int(r.getMaxX()); ++x) {
            const Color4B c = widget_test::pixelAt(shot, x, y);
            // All three channels must be dark, so a glyph's edge pixel blended halfway to white,
            // about 128, does not count.
            if (c.r < 100 && c.g < 100 && c.b < 100) ++n;
        }
    return n;
}

TEST(Label, TextIsDrawnWhereTheAlignmentPutsIt) {
    Harness harness;
    auto scene = widget_test::runScene(harness);
    scene->addChild(LayerColor::create(Color4B::WHITE));
    // A 400 x 100 box whose centre is at (320, 568): x 120..520, y 518..618.
    auto label = Label::createWithTTF("Enazo", "Arial", 40, Size(400, 100));
    label->setTextColor(Color4B::BLACK);
    label->setPosition(320, 568);
    scene->addChild(label);
    const std::string path = Director::getInstance().getFileUtils().getWritablePath() + "label.png";

    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        Rect inked, blank;
    };
    // y grows upwards, so Top expects ink in the half from 568 and Bottom in the half from 518.
    // Each blank area lies on the side or edge the text must have left.
    const Case cases[] = {
        {TextHAlignment::Left, TextVAlignment::Top, Rect(120, 568, 130, 50), Rect(390, 518, 130, 100)},
        {TextHAlignment::Right, TextVAlignment::Top, Rect(390, 568, 130, 50), Rect(120, 518, 130, 100)},
        {TextHAlignment::Center, TextVAlignment::Bottom, Rect(255, 518, 130, 50), Rect(120, 580, 400, 38)},
    };
    // One label goes through all the cases, so a layout left over from the previous alignment
    // would put ink in a blank area.
    for (const Case& c : cases) {
        label->setHorizontalAlignment(c.h);
        label->setVerticalAlignment(c.v);
        ASSERT_TRUE(harness.screenshot(path));
        auto shot = loadImageFile(path);
        ASSERT_TRUE(shot);
        EXPECT_GT(darkPixels(*shot, c.inked), 100);
        EXPECT_EQ(darkPixels(*shot, c.blank), 0);
        EXPECT_EQ(darkPixels(*shot, Rect(0, 0, 640, 510)), 0) << "nothing outside the box";
    }
}

TEST(Label, OutlineDrawsAroundTheGlyphsAndTextScalesWithItsParent) {
    Harness harness;
    auto scene = widget_test::runScene(harness);
    scene->addChild(LayerColor::create(Color4B::WHITE));
    auto plain = Label::createWithTTF("Enazo", "Arial", 40);
    plain->setTextColor(Color4B::WHITE);
    plain->setPosition(320, 900);
    scene->addChild(plain);
    auto outlined = Label::createWithTTF("Enazo", "Arial", 40);
    outlined->setTextColor(Color4B::WHITE);
    // Fill and background are both white, so the dark pixels counted around this label can only
    // come from its outline.
    outlined->enableOutline(Color4B::BLACK, 3);
    outlined->setPosition(320, 700);
    scene->addChild(outlined);
    auto parent = Node::create();
    parent->setScale(2);
    parent->setPosition(320, 300);
    scene->addChild(parent);
    auto big = Label::createWithTTF("Enazo", "Arial", 40);
    big->setTextColor(Color4B::BLACK);
    // big gets no position of its own, so it is drawn around the parent's (320, 300).
    parent->addChild(big);
    auto small = Label::createWithTTF("Enazo", "Arial", 40);
    small->setTextColor(Color4B::BLACK);
    small->setPosition(320, 500);
    scene->addChild(small);

    const std::string path = Director::getInstance().getFileUtils().getWritablePath() + "outline.png";
    ASSERT_TRUE(harness.screenshot(path));
    auto shot = loadImageFile(path);
    ASSERT_TRUE(shot);
    EXPECT_EQ(darkPixels(*shot, Rect(0, 850, 640, 100)), 0) << "white on white shows nothing";
    EXPECT_GT(darkPixels(*shot, Rect(0, 650, 640, 100)), 200) << "the outline shows";
    // The four counted bands, y 850..949, 650..749, 450..549 and 150..449, do not overlap, so each
    // count belongs to a single label.
    const int smallInk = darkPixels(*shot, Rect(0, 450, 640, 100));
    const int bigInk = darkPixels(*shot, Rect(0, 150, 640, 300));
    // Drawn at twice the size, the glyphs cover about four times the pixels.
    EXPECT_GT(bigInk, smallInk * 3);
    // The range around four is wide because the share of blended edge pixels, which the darkness
    // threshold leaves out, changes with glyph size.
    EXPECT_LT(bigInk, smallInk * 5);
}

TEST(Label, OddSizesAndBrokenTextDrawWithoutFailing) {
    Harness harness;
    auto scene = widget_test::runScene(harness);
    struct Case {
        std::string text;
        float size, scale;
    };
    // The bytes FF and C0 never occur in valid UTF-8, and the 1500 letters have no space to break
    // at within the width of 300.
    const Case cases[] = {
        {"zero", 0, 1}, {"negative", -12, 1}, {"huge", 600, 1}, {"tiny scale", 24, 0.001f},
        {"zoomed far in", 24, 30}, {"\xE3\x81\xFF\xC0 broken", 24, 1}, {"   \n \n", 24, 1}, {std::string(1500, 'x'), 24, 1},
    };
    for (const Case& c : cases) {
        auto parent = Node::create();
        parent->setScale(c.scale);
        parent->setPosition(320, 568);
        scene->addChild(parent);
        auto label = Label::createWithTTF(c.text, "Arial", c.size, Size(300, 0));
        label->enableOutline(Color4B::BLACK, 2);
        parent->addChild(label);
        // Taking the screenshot forces the label to be drawn; the picture itself is not examined,
        // since only survival and a non-negative height matter here.
        EXPECT_TRUE(harness.screenshot(Director::getInstance().getFileUtils().getWritablePath() + "odd.png"));
        EXPECT_GE(label->getContentSize().height, 0);
        // Removes this case's nodes so that the next one is drawn alone.
        parent->removeFromParent();
    }
}

}  // namespace
