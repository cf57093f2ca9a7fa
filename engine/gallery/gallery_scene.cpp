/*
 * Builds the gallery screen as a scene holding one layer, with every widget placed at fixed
 * coordinates. The pictures go into the director's texture cache first, because sprites and
 * buttons then ask for them by key. The layer's build() adds its sections one after another, and
 * later the widgets' callbacks and the edit box's delegate calls all end in report(), which
 * rewrites a single status label. That label is therefore the one piece of state the interactive
 * parts share.
 */
#include "engine/gallery/gallery_scene.h"

#include <string>

#include "engine/core/director.h"
#include "engine/core/node.h"
#include "engine/gallery/gallery_images.h"
#include "engine/render/texture.h"
#include "engine/widgets/button.h"
#include "engine/widgets/color_layer.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/label.h"
#include "engine/widgets/menu.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/sprite.h"
#include "engine/widgets/zoom_scroll_view.h"

namespace gallery {

using namespace engine;

namespace {

// The Japanese and Latin font every gallery text uses (the engine falls back when it is missing).
const char* const kFont = "ipagp.ttf";
const Color4B kInk(40, 40, 56, 255);

// The gallery's pictures, drawn once and registered in the texture cache under names that
// sprites and buttons then load like files.
void registerImages() {
    TextureCache& cache = Director::getInstance().getTextureCache();
    // The disc is registered first, so its key stands for the whole set: building the scene again
    // draws nothing twice. A picture added below is skipped too whenever the disc is already
    // cached.
    if (cache.getTextureForKey("gallery/disc")) return;
    cache.addImage(discImage(96, Color4B(230, 90, 80, 255)), "gallery/disc");
    cache.addImage(starImage(80, Color4B(250, 200, 60, 255)), "gallery/star");
    cache.addImage(starImage(34, Color4B(250, 200, 60, 255)), "gallery/star_small");
    cache.addImage(panelImage(96, 96, 18, Color4B(120, 200, 160, 255), Color4B(40, 140, 110, 255)), "gallery/tile");
    cache.addImage(panelImage(230, 72, 24, Color4B(255, 170, 70, 255), Color4B(225, 95, 40, 255)), "gallery/button");
    cache.addImage(panelImage(264, 56, 12, Color4B(255, 252, 240, 255), Color4B(236, 228, 205, 255)), "gallery/card");
    // Drawn at twice the shown size so it stays sharp at the maximum zoom of 2.
    cache.addImage(landscapeImage(580, 660), "gallery/landscape");
}

// A width above 0 wraps the text at that width and centres its lines; the default 0 sets no width
// and aligns left. The height stays 0 in both cases.
std::shared_ptr<Label> text(const std::string& s, float size, const Color4B& color, float width = 0) {
    auto label = Label::createWithTTF(s, kFont, size, Size(width, 0),
                                      width > 0 ? TextHAlignment::Center : TextHAlignment::Left);
    label->setTextColor(color);
    return label;
}

// The layer is its own edit box delegate, so typing reaches the same status line as the taps. It
// does nothing until build() has run.
class GalleryLayer : public Layer, public EditBoxDelegate {
public:
    void build();
    ~GalleryLayer() override {
        // The box holds a plain pointer to this layer, and shared ownership may let it outlive the
        // layer, so the pointer is cleared here. The test covers a layer destroyed before build()
        // made the box.
        if (editBox_) editBox_->setDelegate(nullptr);
    }

    void editBoxEditingDidBegin(EditBox*) override { report("入力中…"); }
    void editBoxTextChanged(EditBox*, const std::string& t) override { report("入力: " + t); }
    void editBoxReturn(EditBox* box) override { report("決定: " + box->getText()); }

private:
    // Uses status_ without a null check, so no callback may fire before build() has created the
    // label.
    void report(const std::string& what) { status_->setString(what); }
    void addTitle();
    void addSprites();
    void addPanel();
    void addButtons();
    void addMenu();
    void addList();
    void addPicture();
    void addEditBox();

    std::shared_ptr<Label> status_;
    std::shared_ptr<EditBox> editBox_;
};

void GalleryLayer::build() {
    // Order -10 puts the backdrop behind the other children, which are added at 0 or with no order
    // given.
    addChild(LayerColor::create(Color4B(242, 238, 228, 255)), -10);
    addTitle();
    addSprites();
    addPanel();
    addButtons();
    addMenu();
    status_ = text("ボタンやリストをタップしてみてください", 22, Color4B(90, 90, 110, 255));
    status_->setPosition(320, 462);
    addChild(status_, 0, "status");
    addList();
    addPicture();
    addEditBox();
}

void GalleryLayer::addTitle() {
    auto title = text("Enazo エンジン ギャラリー", 44, Color4B::WHITE);
    title->enableOutline(Color4B(50, 60, 120, 255), 4);
    title->setPosition(320, 1082);
    addChild(title, 0, "title");
}

void GalleryLayer::addSprites() {
    struct Shown {
        std::shared_ptr<Sprite> sprite;
        const char* caption;
    };
    auto disc = Sprite::create("gallery/disc");
    auto star = Sprite::create("gallery/star");
    star->setScale(1.3f);
    auto faded = Sprite::create("gallery/tile");
    faded->setOpacity(120);
    auto tinted = Sprite::create("gallery/disc");
    tinted->setColor(Color3B(120, 160, 255));
    const Shown shown[] = {{disc, "画像"}, {star, "拡大 1.3"}, {faded, "不透明度"}, {tinted, "色合い"}};
    // Four columns 150 apart, at x = 95, 245, 395 and 545, which are symmetric about the screen's
    // centre at 320.
    float x = 95;
    for (const Shown& s : shown) {
        s.sprite->setPosition(x, 985);
        addChild(s.sprite);
        auto caption = text(s.caption, 20, kInk);
        caption->setPosition(x, 910);
        addChild(caption);
        x += 150;
    }
}

void GalleryLayer::addPanel() {
    auto panel = LayerColor::create(Color4B(44, 72, 140, 235), 600, 170);
    panel->setPosition(20, 712);
    addChild(panel, 0, "panel");
    auto riddle = text("絵の中に答えが隠れています。答えだと思う場所をタップしてください。"
                       "見つからないときは「ヒント」を見てみましょう！",
                       26, Color4B::WHITE, 560);
    // Relative to the panel, not the screen: (300, 85) is the middle of its 600 x 170. The wrap
    // width of 560 leaves 20 free on either side.
    riddle->setPosition(300, 85);
    panel->addChild(riddle, 0, "riddle");
}

void GalleryLayer::addButtons() {
    auto start = Button::create("gallery/button");
    start->setTitleText("はじめる");
    start->setPosition(170, 640);
    start->setOnTouchEnded([this] { report("「はじめる」が押されました"); });
    addChild(start, 0, "start_button");

    auto more = Button::createWithTitle("More Info", "Arial", 38, Color3B(30, 60, 150));
    more->setPosition(470, 640);
    more->setOnTouchEnded([this] { report("「More Info」が押されました"); });
    addChild(more, 0, "title_button");
}

void GalleryLayer::addMenu() {
    // Rows of three: a name, then two entries that act (the last one greyed out and off in
    // the second row).
    std::vector<std::shared_ptr<MenuItemLabel>> items;
    const char* animals[] = {"ねこ Cat", "いぬ Dog"};
    for (const char* name : animals) {
        // Copied into a string so that the callbacks below can keep it by value; they run long
        // after this loop has ended.
        const std::string who = name;
        const bool second = who == animals[1];
        items.push_back(MenuItemLabel::create(text(name, 20, kInk), nullptr));
        items.push_back(MenuItemLabel::create(text("Photo", 22, Color4B(30, 60, 150, 255)),
                                              [this, who] { report(who + " の Photo"); }));
        auto sound = MenuItemLabel::create(text("Sound", 22, second ? Color4B(150, 150, 150, 255) : Color4B(30, 60, 150, 255)),
                                           [this, who] { report(who + " の Sound"); });
        sound->setEnabled(!second);
        items.push_back(sound);
    }
    auto menu = Menu::create(items);
    menu->setPosition(320, 540);
    // The column counts must add up to the items pushed above: two animals with three entries each
    // make 3 + 3.
    menu->alignItemsInColumns({3, 3}, 12);
    addChild(menu, 0, "menu");
}

void GalleryLayer::addList() {
    const Size view(290, 330);
    // The frame is 4 larger than the view and sits 2 lower and further left, so a 2-wide border
    // shows all round.
    auto frame = LayerColor::create(Color4B(255, 255, 255, 255), view.width + 4, view.height + 4);
    frame->setPosition(18, 108);
    addChild(frame);
    auto list = ScrollView::create(view);
    list->setPosition(20, 110);
    list->setScrollBarAutoHide(false);
    const int count = 12;
    const float step = 64;
    list->setInnerContainerSize(Size(view.width, count * step + 8));
    // The content's height, 12 * 64 + 8 = 776. Rows are laid out downwards from it because y grows
    // upwards.
    const float top = count * step + 8;
    for (int i = 0; i < count; ++i) {
        auto item = Button::create("gallery/card");
        const std::string name = "項目 " + std::to_string(i + 1);
        auto label = text(name, 24, kInk);
        label->setAnchorPoint(Vec2(0, 0.5f));
        // With the anchor at the left edge's middle, names start at the same x whatever their
        // length; 28 is half the card's height of 56.
        label->setPosition(18, 28);
        item->addChild(label, 2);
        if (i % 3 == 0) {
            auto mark = Sprite::create("gallery/star_small");
            mark->setPosition(230, 28);
            item->addChild(mark, 2);
        }
        // Row 0 is centred at 776 - 4 - 32 = 740 and row 11 at 740 - 704 = 36. Cards 56 high on a
        // step of 64 leave gaps of 8.
        item->setPosition(view.width / 2 - 6, top - 4 - step / 2 - i * step);
        item->setOnTouchEnded([this, name] { report(name + " を選びました"); });
        list->addContent(item);
    }
    addChild(list, 0, "list");
}

void GalleryLayer::addPicture() {
    const Size view(290, 330);
    auto frame = LayerColor::create(Color4B(60, 60, 80, 255), view.width + 4, view.height + 4);
    frame->setPosition(328, 108);
    addChild(frame);
    auto picture = Sprite::create("gallery/landscape");
    // Half of 580 x 660 is 290 x 330, exactly the view, so the picture fills it at zoom 1. Change
    // the picture's size, this scale and the view together.
    picture->setScale(0.5f);
    picture->setPosition(view.width / 2, view.height / 2);
    auto zoom = ZoomScrollView::create(view);
    zoom->setPosition(330, 110);
    zoom->setContainerSize(view);
    zoom->setBounceable(false);
    // A minimum of 1 keeps the picture from shrinking inside its frame and baring the edges.
    zoom->setMinScale(1);
    zoom->setMaxScale(2);
    zoom->setZoomScale(1);
    zoom->getContainer()->addChild(picture);
    addChild(zoom, 0, "picture");
}

void GalleryLayer::addEditBox() {
    editBox_ = EditBox::create(Size(600, 64));
    editBox_->setPosition(320, 56);
    editBox_->setFont(kFont, 28);
    editBox_->setFontColor(kInk);
    editBox_->setPlaceHolder("キーワードを入力");
    editBox_->setReturnType(EditBox::ReturnType::Done);
    editBox_->setMaxLength(20);
    // Passes a plain pointer to this layer, which the destructor takes back.
    editBox_->setDelegate(this);
    addChild(editBox_, 0, "edit_box");
}

}  // namespace

std::shared_ptr<Scene> createGalleryScene() {
    // Must come before build(), whose sprites and buttons look the pictures up by key.
    registerImages();
    auto scene = Scene::create();
    auto layer = std::make_shared<GalleryLayer>();
    layer->build();
    scene->addChild(layer, 0, "gallery");
    return scene;
}

}  // namespace gallery
