/*
 * Draws one picture per loaded stage, showing the illustration as the play scene lays it out, with
 * each answer area outlined and a colour-keyed legend below. drawContactSheets lists the tutorial,
 * if any, then the numbered stages; for each it builds a scene, makes it the running one, steps a
 * frame and saves a screenshot under a name from sheetPath. The same section index picks the
 * colour of the area and of its legend row, which is what ties the two together.
 */
#include "tools/lint/contact_sheet.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/label.h"
#include "engine/widgets/zoom_scroll_view.h"
#include "play/illustration_view.h"
#include "play/swallowing_scroll_view.h"
#include "util/utility.h"

namespace lint {

namespace {

constexpr float kWidth = 640;
// Sheet coordinates have y growing upward from the bottom, so positions are taken as kHeight minus
// a distance from the top.
constexpr float kHeight = 1136;
constexpr float kMargin = 20;
constexpr float kTitleBand = 76;     // above the illustration
constexpr float kOutline = 3;
constexpr size_t kShortLabel = 14;   // characters of the section name on the picture
constexpr size_t kLegendText = 24;   // characters of the question in the legend
constexpr float kLegendLine = 26;

const engine::Color4B kBackground(36, 38, 44, 255);
const engine::Color4B kWhite(255, 255, 255, 255);
// One colour per section, in turn; strong enough to see on any illustration.
const engine::Color4B kPalette[] = {
    {230, 57, 70, 255}, {29, 130, 230, 255}, {46, 170, 80, 255},  {245, 150, 20, 255},
    {150, 70, 200, 255}, {20, 180, 190, 255}, {220, 60, 160, 255}, {120, 120, 30, 255},
};

engine::Color4B paletteColour(size_t i) {
    return kPalette[i % (sizeof kPalette / sizeof kPalette[0])];
}

// The first `count` characters of UTF-8 text, with "…" when something was cut; line breaks
// become spaces.
std::string shortened(const std::string& text, size_t count) {
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A byte of the form 10xxxxxx continues a character, so only first bytes are counted and
        // the cut never splits one. With count 3, "abcd" gives "abc…", while "abc" reaches the end
        // uncut.
        if ((c & 0xC0) != 0x80 && characters++ == count) return out + "…";
        out += c == '\n' ? ' ' : text[i];
    }
    return out;
}

std::shared_ptr<engine::LayerColor> box(const engine::Color4B& colour, float x, float y, float w, float h) {
    auto layer = engine::LayerColor::create(colour, w, h);
    layer->setPosition(x, y);
    return layer;
}

std::shared_ptr<engine::Label> text(const std::string& value, float size, float x, float y) {
    auto label = Utility::createCustomLabel(value, size, 0, kWhite);
    label->setAnchorPoint(engine::Vec2(0, 0.5f));
    label->setPosition(x, y);
    return label;
}

// The answer area of a section in the illustration's content space (where answerCheck
// judges a tap), outlined, lightly filled, with a tag naming the section.
void drawArea(engine::Node& content, const StageManager::SectionData& section, float imageScale,
              const engine::Color4B& colour) {
    const float w = section.answerSize.width * imageScale, h = section.answerSize.height * imageScale;
    // Turns the stored centre into the lower left corner. With scale 0.5, a centre x of 300 and a
    // width of 100 give w = 50 and x = 150 - 25 = 125.
    const float x = section.answerCentre.x * imageScale - w / 2, y = section.answerCentre.y * imageScale - h / 2;
    engine::Color4B fill = colour;
    fill.a = 60;
    // At least 1 in each direction, so an area of zero size still leaves a mark to find.
    content.addChild(box(fill, x, y, std::max(w, 1.0f), std::max(h, 1.0f)));
    // The four strips lie outside the area, so their inner edges show exactly where it ends.
    content.addChild(box(colour, x - kOutline, y - kOutline, w + 2 * kOutline, kOutline));
    content.addChild(box(colour, x - kOutline, y + h, w + 2 * kOutline, kOutline));
    content.addChild(box(colour, x - kOutline, y, kOutline, h));
    content.addChild(box(colour, x + w, y, kOutline, h));

    auto tag = text(std::to_string(section.sectionId) + " " + shortened(section.sectionName, kShortLabel), 18, 0, 0);
    const float tagW = tag->getContentSize().width + 10, tagH = tag->getContentSize().height + 4;
    // Above the area, or inside its top edge when the area touches the top of the picture.
    const float top = y + h + kOutline;
    // For content 800 high and an area ending at 790, top is 793; a tag 24 high would reach 817,
    // so it goes inside at 790 - 24 = 766.
    const float tagY = top + tagH <= content.getContentSize().height ? top : y + h - tagH;
    // Kept on the picture near its right edge.
    const float tagX = std::max(0.0f, std::min(x - kOutline, content.getContentSize().width - tagW));
    auto band = box(colour, tagX, tagY, tagW, tagH);
    tag->setPosition(5, tagH / 2);
    band->addChild(tag);
    content.addChild(band, 1);
}

std::shared_ptr<engine::Scene> buildSheet(const StageManager::StageData& stage, bool tutorial) {
    auto scene = engine::Scene::create();
    scene->addChild(box(kBackground, 0, 0, kWidth, kHeight));

    const std::string title = (tutorial ? std::string("Tutorial (stage 0)") : "Stage " + std::to_string(stage.stageId)) +
                              "  " + stage.stageName;
    scene->addChild(text(title, 28, kMargin, kHeight - 28));
    scene->addChild(text(stage.illust.empty() ? std::string("(no illustration)") : "illust/" + stage.illust, 18,
                         kMargin, kHeight - 60));

    // The illustration exactly as the play scene builds it.
    const StageManager::SectionData first = stage.sections.empty() ? StageManager::SectionData() : stage.sections[0];
    auto illustration = IllustrationView::create(stage, first);
    const float illustY = kHeight - kTitleBand - IllustrationView::FRAME_HEIGHT;
    illustration->setPosition(kMargin, illustY);
    scene->addChild(illustration);
    // Areas are added to the scrolled container, not the scene, so they share the illustration's
    // own coordinates.
    engine::Node& content = *illustration->getScrollView()->getContainer();
    for (size_t i = 0; i < stage.sections.size(); ++i) {
        drawArea(content, stage.sections[i], illustration->getImageScale(), paletteColour(i));
    }

    float y = illustY - 22;
    if (stage.sections.empty()) scene->addChild(text("No section the game loads.", 20, kMargin, y));
    // Rows stop when the next would fall off the bottom edge; the areas of the sections left out
    // are still drawn above.
    for (size_t i = 0; i < stage.sections.size() && y > kLegendLine / 2; ++i, y -= kLegendLine) {
        const StageManager::SectionData& section = stage.sections[i];
        scene->addChild(box(paletteColour(i), kMargin, y - 9, 18, 18));
        scene->addChild(text(std::to_string(section.sectionId) + "  " + shortened(section.sectionName, kShortLabel) +
                                 " — " + shortened(section.question, kLegendText),
                             20, kMargin + 28, y));
    }
    return scene;
}

}  // namespace

std::string sheetPath(const std::string& pattern, int stageId) {
    char number[16];
    std::snprintf(number, sizeof number, "_%02d", stageId);
    // "out/sheet.png" with stage 3 gives "out/sheet_03.png". In "out.d/sheet" the dot comes before
    // the slash and so is no extension: the result is "out.d/sheet_03.png".
    const size_t slash = pattern.find_last_of('/');
    const size_t dot = pattern.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension ? pattern.substr(0, dot) + number + pattern.substr(dot) : pattern + number + ".png";
}

bool drawContactSheets(const LoadedCatalogue& catalogue, const std::string& pattern, engine::Harness& harness,
                       std::ostream& out) {
    std::vector<std::pair<const StageManager::StageData*, bool>> sheets;
    if (catalogue.hasTutorial) sheets.emplace_back(&catalogue.tutorial, true);
    for (const StageManager::StageData& stage : catalogue.stages) sheets.emplace_back(&stage, false);

    bool ok = true;
    engine::Director& director = engine::Director::getInstance();
    for (const auto& [stage, tutorial] : sheets) {
        auto scene = buildSheet(*stage, tutorial);
        if (director.getRunningScene()) {
            director.replaceScene(scene);
        } else {
            director.runWithScene(scene);
        }
        // One frame has to pass for the new scene to be drawn before it is captured.
        harness.stepFrames(1);
        const std::string path = sheetPath(pattern, stage->stageId);
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        std::error_code error;
        // The error is not examined: a folder that cannot be made shows up as a failed screenshot,
        // which is reported while the other sheets go on.
        if (!folder.empty()) std::filesystem::create_directories(folder, error);
        if (harness.screenshot(path)) {
            out << "wrote " << path << "\n";
        } else {
            out << "enazo-lint: cannot write " << path << "\n";
            ok = false;
        }
    }
    return ok;
}

}  // namespace lint
