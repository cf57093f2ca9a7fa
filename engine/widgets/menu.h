// menu.h — a menu of label items laid out in columns. Depends on label.h.
// A menu is a layer at the centre of its parent by default; items are centred on it.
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
    void activate();

private:
    std::shared_ptr<Label> label_;
    std::function<void()> callback_;
    bool enabled_ = true;
};

class Menu : public Layer {
public:
    static std::shared_ptr<Menu> create(const std::vector<std::shared_ptr<MenuItemLabel>>& items);
    Menu();
    void addItem(const std::shared_ptr<MenuItemLabel>& item);
    // Rows top to bottom; row i holds itemsPerRow[i] items, spread evenly across its width.
    void alignItemsInColumns(const std::vector<int>& itemsPerRow, float padding = 5);
    // Vertical list with padding between items.
    void alignItemsVertically(float padding = 5);

    void onEnter() override;

private:
    std::vector<std::shared_ptr<MenuItemLabel>> items_;
    std::shared_ptr<TouchListener> listener_;
    std::shared_ptr<MenuItemLabel> pressed_;
};

}  // namespace engine
