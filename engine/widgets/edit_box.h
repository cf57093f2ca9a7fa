// edit_box.h — a single-line text field. Depends on node.h and label.h. Anchor (0.5, 0.5).
// Tapping the box starts editing (the desktop starts SDL text input: typed text, IME
// composition and paste with Ctrl+V); tapping elsewhere or Return ends it. Line breaks in
// inserted text become spaces and other control characters are dropped. Text longer than
// the box scrolls so its end (the caret) stays in sight.
#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"

namespace engine {

class Label;
class LayerColor;
class TouchListener;

class EditBox;

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox*) {}
    virtual void editBoxEditingDidEnd(EditBox*) {}
    virtual void editBoxTextChanged(EditBox*, const std::string&) {}
    virtual void editBoxReturn(EditBox*) {}
};

class EditBox : public Node {
public:
    enum class ReturnType { Default, Done, Send, Search, Go };

    // A box of that size with a plain background (the background image may be empty).
    static std::shared_ptr<EditBox> create(const Size& size, const std::string& backgroundImage = "");
    EditBox();
    ~EditBox() override;

    void setFont(const std::string& fontFile, float size);
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    void setPlaceHolder(const std::string& text);
    void setPlaceholderFontColor(const Color4B& color);
    void setFontColor(const Color4B& color);
    void setReturnType(ReturnType t) { returnType_ = t; }
    ReturnType getReturnType() const { return returnType_; }
    // Most characters (code points) the text may hold; below 0: no limit.
    void setMaxLength(int chars) { maxLength_ = chars; }
    // The delegate is held weakly-by-contract: it must outlive the box or be reset to nullptr.
    void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }

    // Starts editing (ending another box's) and turns the platform's text input on.
    void beginEditing();
    // Ends editing and turns text input off; the delegate hears of it.
    void endEditing();
    bool isEditing() const { return editing_; }
    // Text input from the backend (typed text, committed IME text, paste).
    void insertText(const std::string& utf8);
    // IME composition in progress (shown, not yet part of the text).
    void setComposition(const std::string& utf8);
    // Removes the last character (not while an IME composition is open: the IME owns it).
    void deleteBackward();
    // Return: editing ends (editingDidEnd), then the delegate's editBoxReturn.
    void returnPressed();

    void onEnter() override;
    void onExit() override;
    void draw(Renderer& renderer, const Transform& world, uint8_t opacity) override;
    void visit(Renderer& renderer, const Transform& parentWorld, uint8_t parentOpacity) override;

    // The box being edited, or nullptr. The backend routes text input to it.
    static EditBox* getEditing();

private:
    // Shows the text (or the placeholder) in the right colour and keeps the end in sight.
    void refresh();
    void changed();
    std::string text_;
    std::string placeholder_;
    std::string composition_;
    std::shared_ptr<Label> label_;
    std::shared_ptr<TouchListener> listener_;
    std::shared_ptr<TouchListener> outsideListener_;  // ends editing on a touch elsewhere
    std::shared_ptr<Node> background_;
    EditBoxDelegate* delegate_ = nullptr;
    ReturnType returnType_ = ReturnType::Default;
    int maxLength_ = -1;
    bool editing_ = false;
    Color4B fontColor_ = Color4B::BLACK;
    Color4B placeholderColor_ = Color4B(128, 128, 128, 255);
};

}  // namespace engine
