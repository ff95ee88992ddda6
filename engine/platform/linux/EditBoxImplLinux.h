// engine::ui::EditBoxImplLinux: the edit box's controller on Linux: it owns the engine-drawn text field shown
// while editing, switches between the single- and multi-line kinds, and turns the field's delegate calls into
// the box's editing callbacks.
#pragma once

#include "engine/platform/EditBoxImplCommon.h"
#include "engine/platform/linux/ENUITextInput.h"

namespace engine {
namespace ui {

class EditBoxImplLinux : public EditBoxImplCommon, public ENUITextInputDelegate {
public:
    // Keyboards a field can ask for; stored only.
    enum KeyboardType { KEYBOARD_DEFAULT = 0, KEYBOARD_EMAIL = 1, KEYBOARD_DECIMAL_PAD = 2, KEYBOARD_PHONE_PAD = 3,
                        KEYBOARD_URL = 4 };

    explicit EditBoxImplLinux(EditBox* editBox);
    ~EditBoxImplLinux() override;

    // Replaces the field, carrying text, colours, fonts and placeholder over; the stored input flag and
    // return kind apply to the new one.
    void setTextInput(ENUITextInput* input);
    ENUITextInput* getTextInput() const { return _textInput; }
    void createSingleLineTextField();
    void createMultiLineTextField();
    void setKeyboardType(int type);
    // The field's text, or empty without one.
    std::string text() const;
    std::string getDefaultFontName() const;
    void updateFrame(const Rect& rect);

    // 0 unspecified, 1 tab to next (Next), 3 return (Send, Search, Go); unspecified unless Return ended it.
    EditBoxEndAction getEndAction() const;
    bool isEditState() const { return _editState; }
    bool returnPressed() const { return _returnPressed; }
    int dataInputMode() const { return _dataInputMode; }
    int keyboardReturnType() const { return _keyboardReturnType; }
    const Rect& frameRect() const { return _frameRect; }

    void transformChanged() override;

    // ENUITextInputDelegate.
    bool textInputShouldBeginEditing(ENUITextInput* input) override;
    bool textInputShouldEndEditing(ENUITextInput* input) override;
    bool textInputShouldReturn(ENUITextInput* input) override;
    bool textInputShouldChange(ENUITextInput* input, size_t start, size_t length,
                               const std::string& replacement) override;
    void textInputDidChange(ENUITextInput* input) override;

protected:
    bool createNativeControl(const Size& size) override;
    void setNativeFont(const std::string& fontName, float fontSize) override;
    void setNativeFontColor(const RGBAByteColor& color) override;
    void setNativePlaceholderFont(const std::string& fontName, float fontSize) override;
    void setNativePlaceholderFontColor(const RGBAByteColor& color) override;
    // 0 several lines; 1-6 one line with the keyboard of its kind; others keep the field.
    void setNativeInputMode(EditBox::InputMode mode) override;
    // The input flag table: 0 secure, 1 no autocorrection, 2-4 capitals, 5 none.
    void setNativeInputFlag(EditBox::InputFlag flag) override;
    void setNativeReturnType(EditBox::KeyboardReturnType returnType) override;
    void setNativeTextHorizontalAlignment(TextHAlignment alignment) override;
    void setNativeText(const std::string& text) override;
    void setNativePlaceHolder(const std::string& placeholder) override;
    void setNativeVisible(bool visible) override;
    void nativeOpenKeyboard() override;
    void nativeCloseKeyboard() override;

private:
    void applyInputFlag(int flag);
    void applyReturnType(int kind);
    // Design points in platform points.
    static float toPlatformSize(float designSize);

    bool _editState = false;
    bool _returnPressed = false;
    int _dataInputMode = 5;
    int _keyboardReturnType = 0;
    ENUITextInput* _textInput = nullptr;
    Rect _frameRect;
};

} // namespace ui
} // namespace engine
