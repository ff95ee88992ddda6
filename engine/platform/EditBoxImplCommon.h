// engine::ui::EditBoxImplCommon: the part of an edit box every platform shares: the labels that show the text
// while no one edits it, the stored settings, and the editing callbacks a platform's text field reports to.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/Geometry.h"
#include "engine/platform/EditBox.h"

#include <string>

namespace engine {

class Label;

namespace ui {

class EditBoxImplCommon {
public:
    explicit EditBoxImplCommon(EditBox* editBox);
    virtual ~EditBoxImplCommon();
    EditBoxImplCommon(const EditBoxImplCommon&) = delete;
    EditBoxImplCommon& operator=(const EditBoxImplCommon&) = delete;

    // Makes the idle labels (protected children of the box) and the platform's text field.
    virtual bool initWithSize(const Size& size);

    void setText(const std::string& text);
    const std::string& getText() const { return _text; }
    void setPlaceHolder(const std::string& placeholder);
    const std::string& getPlaceHolder() const { return _placeHolder; }
    void setFont(const std::string& fontName, float fontSize);
    void setFontColor(const RGBAByteColor& color);
    void setPlaceholderFont(const std::string& fontName, float fontSize);
    void setPlaceholderFontColor(const RGBAByteColor& color);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setInputMode(EditBox::InputMode mode);
    void setInputFlag(EditBox::InputFlag flag);
    void setReturnType(EditBox::KeyboardReturnType returnType);
    void setMaxLength(int maxLength) { _maxLength = maxLength; }
    // Code points at most; negative for no limit.
    int getMaxLength() const { return _maxLength; }
    void setVisible(bool visible);
    void setContentSize(const Size& size);
    // The box moved on screen: the field follows.
    virtual void transformChanged() = 0;

    // Hides the idle labels and hands the keyboard to the platform's field.
    void openKeyboard();
    void closeKeyboard();
    bool isEditing() const { return _editingMode; }

    // Editing callbacks, in the delegate's order, each with the box kept alive.
    void editBoxEditingDidBegin();
    void editBoxEditingDidEnd(const std::string& text, EditBoxEndAction action);
    void editBoxEditingChanged(const std::string& text);
    // Shows the text (or the placeholder) in the idle labels.
    void refreshInactiveText();

    Label* getLabel() const { return _label; }
    Label* getPlaceholderLabel() const { return _labelPlaceHolder; }
    EditBox* getEditBox() const { return _editBox; }

protected:
    // The end-of-editing step: the field goes, the idle labels come back with the text.
    virtual void onEndEditing(const std::string& text);

    // The platform's field.
    virtual bool createNativeControl(const Size& size) = 0;
    virtual void setNativeFont(const std::string& fontName, float fontSize) = 0;
    virtual void setNativeFontColor(const RGBAByteColor& color) = 0;
    virtual void setNativePlaceholderFont(const std::string& fontName, float fontSize) = 0;
    virtual void setNativePlaceholderFontColor(const RGBAByteColor& color) = 0;
    virtual void setNativeInputMode(EditBox::InputMode mode) = 0;
    virtual void setNativeInputFlag(EditBox::InputFlag flag) = 0;
    virtual void setNativeReturnType(EditBox::KeyboardReturnType returnType) = 0;
    virtual void setNativeTextHorizontalAlignment(TextHAlignment alignment) = 0;
    virtual void setNativeText(const std::string& text) = 0;
    virtual void setNativePlaceHolder(const std::string& placeholder) = 0;
    virtual void setNativeVisible(bool visible) = 0;
    virtual void nativeOpenKeyboard() = 0;
    virtual void nativeCloseKeyboard() = 0;

    EditBox* _editBox = nullptr;

private:
    void placeInactiveLabels();

    Label* _label = nullptr;
    Label* _labelPlaceHolder = nullptr;
    std::string _text;
    std::string _placeHolder;
    float _fontSize = 0.0f;
    EditBox::InputFlag _inputFlag = EditBox::InputFlag::LOWERCASE_ALL_CHARACTERS;
    TextHAlignment _alignment = TextHAlignment::LEFT;
    int _maxLength = -1;
    bool _editingMode = false;
};

} // namespace ui
} // namespace engine
