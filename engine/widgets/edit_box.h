// edit_box.h — a single-line text field. Depends on node.h and label.h.
// Tapping the box starts editing (the desktop starts SDL text input: typed text, IME
// composition and paste with Ctrl+V); tapping elsewhere or Return ends it.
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

    void setFont(const std::string& fontFile, float size);
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    void setPlaceHolder(const std::string& text);
    void setPlaceholderFontColor(const Color4B& color);
    void setFontColor(const Color4B& color);
    void setReturnType(ReturnType t) { returnType_ = t; }
    ReturnType getReturnType() const { return returnType_; }
    void setMaxLength(int chars) { maxLength_ = chars; }
    // The delegate is held weakly-by-contract: it must outlive the box or be reset to nullptr.
    void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }

    void beginEditing();
    void endEditing();
    bool isEditing() const { return editing_; }
    // Text input from the backend (typed text, committed IME text, paste).
    void insertText(const std::string& utf8);
    // IME composition in progress (shown, not yet part of the text).
    void setComposition(const std::string& utf8);
    void deleteBackward();
    void returnPressed();

    void onEnter() override;
    void onExit() override;

    // The box being edited, or nullptr. The backend routes text input to it.
    static EditBox* getEditing();

private:
    void refresh();
    std::string text_;
    std::string placeholder_;
    std::string composition_;
    std::shared_ptr<Label> label_;
    std::shared_ptr<TouchListener> listener_;
    EditBoxDelegate* delegate_ = nullptr;
    ReturnType returnType_ = ReturnType::Default;
    int maxLength_ = -1;
    bool editing_ = false;
    Color4B fontColor_ = Color4B::BLACK;
    Color4B placeholderColor_ = Color4B(128, 128, 128, 255);
};

}  // namespace engine
