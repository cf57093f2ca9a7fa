/*
 * Builds menu items around labels, lays them out in rows or a vertical list centred on the menu's
 * origin, and turns touches into item callbacks. A press is held in pressed_ from touch begin to
 * touch end, and the item is activated if the release hits that same item and the touch has not
 * become a scroll. When the menu sits inside a scroll view, the touch is forwarded there too, with
 * pressList_ naming the list for the length of the press. Both alignments refit the items to their
 * labels first, so they need calling again after a label changes its text.
 */
#include "engine/widgets/menu.h"

#include <algorithm>

#include "engine/core/director.h"
#include "engine/events/touch.h"
#include "engine/widgets/label.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/widget_touch.h"

namespace engine {

std::shared_ptr<MenuItemLabel> MenuItemLabel::create(const std::shared_ptr<Label>& label,
                                                     std::function<void()> callback) {
    auto item = std::make_shared<MenuItemLabel>();
    item->label_ = label;
    item->callback_ = std::move(callback);
    if (label) item->addChild(label);
    item->fitToLabel();
    return item;
}

MenuItemLabel::MenuItemLabel() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

// The item takes the label's size times the label's scale, because the alignments measure the item
// and not the label. A 100 × 20 label at scale 2 gives a 200 × 40 item with the label centred at
// (100, 20).
void MenuItemLabel::fitToLabel() {
    if (!label_) return;
    const Size size = label_->getContentSize();
    setContentSize(Size(size.width * label_->getScaleX(), size.height * label_->getScaleY()));
    label_->setAnchorPoint(Vec2(0.5f, 0.5f));
    label_->setPosition(getContentSize().width / 2, getContentSize().height / 2);
}

void MenuItemLabel::activate() {
    if (!enabled_) return;
    // A copy: the callback may remove the item or the whole menu.
    std::function<void()> fn = callback_;
    // Calling an empty std::function throws, so an item made without a callback does nothing here.
    if (fn) fn();
}

std::shared_ptr<Menu> Menu::create(const std::vector<std::shared_ptr<MenuItemLabel>>& items) {
    auto menu = std::make_shared<Menu>();
    for (const auto& item : items) menu->addItem(item);
    return menu;
}

Menu::Menu() : listener_(TouchListener::create()) {
    const Size design = Director::getInstance().getDesignResolutionSize();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(design);
    setPosition(design.width / 2, design.height / 2);
    listener_->setSwallowTouches(true);
}

void Menu::addItem(const std::shared_ptr<MenuItemLabel>& item) {
    // Null items are dropped here, which lets the loops over items_ dereference without checking.
    if (!item) return;
    items_.push_back(item);
    addChild(item);
}

void Menu::alignItemsInColumns(const std::vector<int>& itemsPerRow, float padding) {
    struct Row {
        int columns;
        std::vector<MenuItemLabel*> items;
        float height = 0;
    };
    std::vector<Row> rows;
    size_t next = 0;
    int lastColumns = 1;
    // Counts of zero or less are skipped and leave lastColumns at 1 or more, so the loop still
    // ends once itemsPerRow runs out. Seven items with {2, 0, 3} make rows of 2, 3 and 2.
    for (size_t r = 0; next < items_.size(); ++r) {
        const int columns = r < itemsPerRow.size() ? itemsPerRow[r] : lastColumns;
        if (columns <= 0) continue;
        lastColumns = columns;
        Row row{columns, {}};
        for (int k = 0; k < columns && next < items_.size(); ++k) {
            MenuItemLabel* item = items_[next++].get();
            item->fitToLabel();
            row.items.push_back(item);
            row.height = std::max(row.height, item->getContentSize().height * item->getScaleY());
        }
        rows.push_back(std::move(row));
    }
    float total = 0;
    for (const Row& row : rows) total += row.height;
    // size() is unsigned, so without the empty check size() - 1 would wrap to a huge number.
    if (!rows.empty()) total += padding * (rows.size() - 1);
    const float width = getContentSize().width;
    // y walks down along the top edges of the rows. Row heights 40 and 20 with padding 5 total 65,
    // so y starts at 32.5 and the row centres land at 12.5 and -22.5.
    float y = total / 2;
    for (const Row& row : rows) {
        y -= row.height / 2;
        // The step uses the row's nominal column count, so a partly filled row keeps its column
        // positions. Width 960 with 2 columns gives x = -160 and 160, and a lone item in that row
        // sits at -160.
        const float step = width / (row.columns + 1);
        for (size_t k = 0; k < row.items.size(); ++k) {
            row.items[k]->setPosition(-width / 2 + step * (k + 1), y);
        }
        y -= row.height / 2 + padding;
    }
}

void Menu::alignItemsVertically(float padding) {
    float total = 0;
    for (const auto& item : items_) {
        item->fitToLabel();
        total += item->getContentSize().height * item->getScaleY();
    }
    if (!items_.empty()) total += padding * (items_.size() - 1);
    float y = total / 2;
    for (const auto& item : items_) {
        const float h = item->getContentSize().height * item->getScaleY();
        item->setPosition(0, y - h / 2);
        y -= h + padding;
    }
}

std::shared_ptr<MenuItemLabel> Menu::itemAt(const Vec2& worldPoint) const {
    // Walking backwards lets the item added last win where items overlap. The parent check passes
    // over items that have left this node but are still in items_.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        const auto& item = *it;
        if (item->getParent() == this && item->isEnabled() && item->isVisible() && widgetHit(*item, worldPoint)) {
            return item;
        }
    }
    return nullptr;
}

void Menu::onEnter() {
    Node::onEnter();
    // The menu owns the listener and the listener owns these callbacks, so capturing a shared_ptr
    // here would form a cycle that keeps the menu alive.
    const std::weak_ptr<Node> self = weak();
    listener_->onTouchBegan = [self](const Touch& touch) {
        auto menu = lockWidget<Menu>(self);
        if (!menu || !menu->isEffectivelyVisible()) return false;
        menu->pressed_ = menu->itemAt(touch.location);
        if (!menu->pressed_) return false;
        ScrollView* list = enclosingScrollView(*menu);
        menu->pressList_ = list ? list->weak() : std::weak_ptr<Node>();
        if (list) list->handleChildTouchBegan(touch);
        return true;
    };
    listener_->onTouchMoved = [self](const Touch& touch) {
        auto menu = lockWidget<Menu>(self);
        auto list = menu ? lockWidget<ScrollView>(menu->pressList_) : nullptr;
        if (list) list->handleChildTouchMoved(touch);
    };
    listener_->onTouchEnded = [self](const Touch& touch) {
        auto menu = lockWidget<Menu>(self);
        if (!menu) return;
        // The press is taken out of the menu before the callback can run, and the local shared_ptr
        // keeps the item alive through activate().
        std::shared_ptr<MenuItemLabel> item = std::move(menu->pressed_);
        menu->pressed_.reset();
        auto list = lockWidget<ScrollView>(menu->pressList_);
        menu->pressList_.reset();
        // This must be read before the list receives the touch end, because that call clears its
        // dragging flag.
        const bool scrolled = list && list->isDragging();
        if (list) list->handleChildTouchEnded(touch);
        if (!scrolled && item && menu->itemAt(touch.location) == item) item->activate();
    };
    listener_->onTouchCancelled = [self](const Touch& touch) {
        auto menu = lockWidget<Menu>(self);
        if (!menu) return;
        menu->pressed_.reset();
        auto list = lockWidget<ScrollView>(menu->pressList_);
        menu->pressList_.reset();
        if (list) list->handleChildTouchCancelled(touch);
    };
    addTouchListener(listener_);
}

}  // namespace engine
