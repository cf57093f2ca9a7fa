// Menus of label items: column layout and item activation.
#include "engine/widgets/menu.h"

#include <gtest/gtest.h>

#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "tests/widgets/widget_fixtures.h"

using namespace engine;

namespace {

struct MenuFixture : testing::Test {
    Harness harness;
    std::shared_ptr<Scene> scene = widget_test::runScene(harness);
    std::vector<std::string> pressed;

    std::shared_ptr<MenuItemLabel> item(const std::string& text, float size = 24) {
        auto label = Label::createWithTTF(text, "Arial", size);
        label->setTextColor(Color4B::BLACK);
        return MenuItemLabel::create(label, [this, text] { pressed.push_back(text); });
    }
};

TEST_F(MenuFixture, ColumnsFillRowsTopToBottomSpreadAcrossTheWidth) {
    // Two rows' worth of entries, laid out for twenty rows of three.
    std::vector<std::shared_ptr<MenuItemLabel>> items;
    for (const char* text : {"A", "Photo", "Sound", "B", "Photo", "Sound"}) items.push_back(item(text));
    auto menu = Menu::create(items);
    EXPECT_EQ(menu->getPosition(), Vec2(320, 568)) << "the design centre by default";
    menu->alignItemsInColumns(std::vector<int>(20, 3), 10);

    const float h = items[0]->getContentSize().height;
    // Only the two rows that got items take room: centred on the menu's origin.
    const float top = (2 * h + 10) / 2 - h / 2;
    const float xs[] = {-160, 0, 160};  // 640 wide, 3 columns: steps of 640 / 4
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_FLOAT_EQ(items[i]->getPositionX(), xs[i % 3]) << i;
        EXPECT_FLOAT_EQ(items[i]->getPositionY(), i < 3 ? top : top - h - 10) << i;
    }

    // Items beyond the rows given go on in rows of the last row's size.
    auto extra = item("C");
    menu->addItem(extra);
    menu->alignItemsInColumns({2, 2}, 0);
    EXPECT_LT(extra->getPositionY(), items[4]->getPositionY());
    EXPECT_FLOAT_EQ(extra->getPositionX(), -640.f / 2 + 640.f / 3);

    menu->alignItemsVertically(0);
    EXPECT_FLOAT_EQ(items[0]->getPositionX(), 0);
    EXPECT_GT(items[0]->getPositionY(), items[1]->getPositionY());
}

TEST_F(MenuFixture, ATapActivatesTheItemUnderIt) {
    auto name = item("Name");
    auto photo = item("Photo");
    auto sound = item("Sound");
    sound->setEnabled(false);
    auto menu = Menu::create({name, photo, sound});
    menu->setPosition(320, 600);
    menu->alignItemsInColumns({3});
    scene->addChild(menu);
    harness.stepFrames(1);

    harness.tap(Vec2(320, 600));        // the middle column
    harness.tap(Vec2(320 + 160, 600));  // disabled
    harness.tap(Vec2(320, 700));        // nothing there
    EXPECT_EQ(pressed, std::vector<std::string>{"Photo"});
    // A press that slides off its item does nothing.
    harness.drag(Vec2(320, 600), Vec2(320 - 160, 600), 0.1);
    EXPECT_EQ(pressed.size(), 1u);
}

TEST_F(MenuFixture, AnItemMayRemoveItsMenu) {
    std::shared_ptr<Menu> menu;
    auto close = MenuItemLabel::create(Label::createWithTTF("Close", "Arial", 30), [&] { menu->removeFromParent(); });
    menu = Menu::create({close});
    scene->addChild(menu);
    harness.stepFrames(1);
    harness.tap(Vec2(320, 568));
    EXPECT_EQ(menu->getParent(), nullptr);
    menu.reset();
    harness.tap(Vec2(320, 568));
}

// A menu in a scroll view: a drag that starts on an item scrolls the list and presses nothing;
// a tap still presses; an item scrolled out of the view cannot be pressed where it is hidden.
TEST_F(MenuFixture, InAScrollViewADragOnAnItemScrollsInsteadOfPressing) {
    auto list = ScrollView::create(Size(400, 300));
    list->setPosition(120, 400);
    std::vector<std::shared_ptr<MenuItemLabel>> items;
    for (int i = 0; i < 20; ++i) items.push_back(item("row " + std::to_string(i), 30));
    auto menu = Menu::create(items);
    menu->alignItemsVertically(10);
    const float height = 20 * items[0]->getContentSize().height + 19 * 10;
    list->setInnerContainerSize(Size(400, height));
    menu->setPosition(200, height / 2);
    list->addContent(menu);
    scene->addChild(list);
    harness.stepFrames(1);

    const Vec2 firstRow = items[0]->convertToWorldSpace(Vec2(10, items[0]->getContentSize().height / 2));
    harness.drag(firstRow, firstRow + Vec2(0, 150), 0.3);
    harness.step(1);
    EXPECT_TRUE(pressed.empty());
    EXPECT_GT(items[0]->convertToWorldSpace(Vec2(0, 0)).y, firstRow.y + 100) << "the list scrolled";

    const Vec2 below(320, 390);  // under the view, where a lower row lies hidden
    harness.tap(below);
    EXPECT_TRUE(pressed.empty());
    harness.tap(items[8]->convertToWorldSpace(Vec2(10, items[8]->getContentSize().height / 2)));
    EXPECT_EQ(pressed, std::vector<std::string>{"row 8"});
}

}  // namespace
