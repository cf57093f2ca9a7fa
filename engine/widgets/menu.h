// menu.h — a menu of label items laid out in columns. Depends on label.h.
// A menu is a design-size layer whose origin sits at its position, the design centre by
// default: items placed at (0, 0) are at that point, and the alignments centre the items on
// it. The menu swallows touches that begin on an enabled item. Items anchor at (0.5, 0.5).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"

namespace engine {

class Label;
class TouchListener;

class MenuItemLabel : public Node {
public:
    // An item showing the label; callback runs when a touch that began on it ends on it.
    static std::shared_ptr<MenuItemLabel> create(const std::shared_ptr<Label>& label,
                                                 std::function<void()> callback);
    MenuItemLabel();
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    std::shared_ptr<Label> getLabel() const { return label_; }
    // Runs the callback when the item is enabled.
    void activate();

private:
    friend class Menu;
    // Takes the label's current size (a label may change its text after the item is made).
    void fitToLabel();
    std::shared_ptr<Label> label_;
    std::function<void()> callback_;
    bool enabled_ = true;
};

class Menu : public Layer {
public:
    static std::shared_ptr<Menu> create(const std::vector<std::shared_ptr<MenuItemLabel>>& items);
    Menu();
    void addItem(const std::shared_ptr<MenuItemLabel>& item);
    // Rows top to bottom; row i holds itemsPerRow[i] items, spread evenly across the menu's
    // width (x = width / (n + 1) steps). Rows left without items take no space; items beyond
    // the rows given continue in rows of the last row's count. padding is between rows.
    void alignItemsInColumns(const std::vector<int>& itemsPerRow, float padding = 5);
    // Vertical list with padding between items.
    void alignItemsVertically(float padding = 5);

    void onEnter() override;

private:
    // The topmost enabled, visible item of this menu under the world point, or nullptr.
    std::shared_ptr<MenuItemLabel> itemAt(const Vec2& worldPoint) const;
    std::vector<std::shared_ptr<MenuItemLabel>> items_;
    std::shared_ptr<TouchListener> listener_;
    std::shared_ptr<MenuItemLabel> pressed_;
    // The scroll view around the menu that follows the press too, so a drag that starts on an
    // item scrolls the list instead of pressing the item.
    std::weak_ptr<Node> pressList_;
};

}  // namespace engine
