/*
 * Connects an edit box to the text field that stands in for it during editing. Property calls from
 * the box are passed to the current field, while the field's delegate calls update the editing
 * state, enforce the length limit and are passed on as the box's editing events. Changing between
 * one line and several means a new field, so setTextInput copies the old one's look and text. The
 * input flag, return kind and frame are also stored here, as they must outlast a field. Opening
 * the keyboard adds the field to the view host; closing it ends editing and takes the field out.
 */
#include "engine/platform/linux/EditBoxImplLinux.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/StringUtils.h"
#include "engine/platform/GLView.h"

namespace engine {
namespace ui {

namespace {

// The length limit counts code points, so a letter of two bytes uses up one place.
size_t codePoints(const std::string& text)
{
    std::u32string letters;
    StringUtils::UTF8ToUTF32(text, letters);
    return letters.size();
}

// The first count code points of a UTF-8 text.
std::string firstCodePoints(const std::string& text, size_t count)
{
    size_t i = 0;
    for (; i < text.size() && count > 0; --count) {
        // Takes a lead byte, then the continuation bytes (10xxxxxx) after it, so no character is
        // cut in half. For "éa" and count 1 this stops at byte 2. A count beyond the end returns
        // the whole text.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

} // namespace

EditBoxImplLinux::EditBoxImplLinux(EditBox* editBox) : EditBoxImplCommon(editBox) {}

EditBoxImplLinux::~EditBoxImplLinux()
{
    // Ends any editing still under way and releases the field; the delegate callback this causes
    // runs while the members still exist.
    setTextInput(nullptr);
}

// Begins with the multi-line kind; setNativeInputMode swaps it when the box wants one line. The
// frame comes from the node and must be known first, since the field is created with it.
bool EditBoxImplLinux::createNativeControl(const Size& /*size*/)
{
    _frameRect = NativeViewHost::frameOfNode(_editBox);
    createMultiLineTextField();
    return _textInput != nullptr;
}

// The conversion the field uses for its inset: size 24 at scale 1.5 and content scale factor 2
// becomes 18. Without a view the size passes unchanged.
float EditBoxImplLinux::toPlatformSize(float designSize)
{
    const GLView* view = Director::getInstance()->getOpenGLView();
    return view != nullptr ? designSize * view->getScaleX() / view->getContentScaleFactor() : designSize;
}

// Takes its own reference to input; null just removes the present field. The new field is filled
// while the old one is still alive to copy from, and only then is the old one retired.
void EditBoxImplLinux::setTextInput(ENUITextInput* input)
{
    if (input == _textInput) return;
    ENUITextInput* old = _textInput;
    if (input != nullptr) {
        // A replacement starts hidden even if the old field was visible, until setNativeVisible
        // shows it.
        input->setHidden(true);
        input->setReturnKeyType(0);
        input->enui_setDelegate(this);
        const ENUIFont defaultFont{"", _frameRect.size.height * 2.0f / 3.0f};
        input->enui_setTextColor(old != nullptr ? old->enui_textColor() : RGBAByteColor(255, 255, 255, 255));
        input->enui_setText(old != nullptr ? old->enui_text() : "");
        input->enui_setPlaceholder(old != nullptr ? old->enui_placeholder() : "");
        input->enui_setFont(old != nullptr ? old->enui_font() : defaultFont);
        // Without an old field this reads the font set one line earlier, so the placeholder begins
        // with the same default.
        input->enui_setPlaceholderFont(old != nullptr ? old->enui_placeholderFont() : input->enui_font());
        input->enui_setPlaceholderTextColor(old != nullptr ? old->enui_placeholderTextColor()
                                                           : RGBAByteColor(170, 170, 170, 255));
        input->enui_setTextHorizontalAlignment(old != nullptr ? old->enui_alignment() : TextHAlignment::LEFT);
    }
    if (old != nullptr) {
        // Resigning comes before the delegate is cleared, so the box still gets its end of
        // editing. _textInput is still the old field then, and text() called from that callback
        // returns the old text.
        old->resignFirstResponder();
        old->removeFromSuperview();
        old->enui_setDelegate(nullptr);
    }
    _textInput = input;
    if (input != nullptr) input->retain();
    if (old != nullptr) old->release();
    if (input != nullptr) {
        // Both act on _textInput, so they must follow the assignment above.
        applyInputFlag(_dataInputMode);
        applyReturnType(_keyboardReturnType);
    }
}

void EditBoxImplLinux::createSingleLineTextField()
{
    setTextInput(ENUISingleLineTextField::create(_frameRect));
}

void EditBoxImplLinux::createMultiLineTextField()
{
    setTextInput(ENUIMultilineTextField::create(_frameRect));
}

// Mode 0 needs the multi-line kind and 1 to 6 the single-line one; the field is replaced only when
// its kind differs, which avoids needlessly ending an edit.
void EditBoxImplLinux::setNativeInputMode(EditBox::InputMode mode)
{
    static const int kKeyboards[] = {KEYBOARD_DEFAULT, KEYBOARD_EMAIL,      KEYBOARD_DECIMAL_PAD, KEYBOARD_PHONE_PAD,
                                     KEYBOARD_URL,     KEYBOARD_DECIMAL_PAD, KEYBOARD_DEFAULT};
    const int value = static_cast<int>(mode);
    if (value == 0) {
        if (_textInput == nullptr || !_textInput->isMultiline()) createMultiLineTextField();
    } else if (value >= 1 && value <= 6) {
        if (_textInput == nullptr || _textInput->isMultiline()) createSingleLineTextField();
    }
    // Comes after the swap because setTextInput doesn't carry the keyboard type over. The range
    // test guards the table: mode 3 gives the phone pad, mode 9 the default.
    setKeyboardType(value >= 0 && value <= 6 ? kKeyboards[value] : KEYBOARD_DEFAULT);
}

void EditBoxImplLinux::setKeyboardType(int type)
{
    if (_textInput != nullptr) _textInput->setKeyboardType(type);
}

void EditBoxImplLinux::setNativeInputFlag(EditBox::InputFlag flag)
{
    applyInputFlag(static_cast<int>(flag));
}

void EditBoxImplLinux::applyInputFlag(int flag)
{
    // Stored even without a field, so that setTextInput can apply it to the next one.
    _dataInputMode = flag;
    if (_textInput == nullptr) return;
    switch (flag) {
    case 0:
        _textInput->enui_setSecureTextEntry(true);
        break;
    case 1:
        _textInput->setAutocorrection(false);
        break;
    case 2:
        _textInput->setCapitalization(ENUITextInput::Capitalization::WORDS);
        break;
    case 3:
        _textInput->setCapitalization(ENUITextInput::Capitalization::SENTENCES);
        break;
    case 4:
        _textInput->setCapitalization(ENUITextInput::Capitalization::ALL_CHARACTERS);
        break;
    case 5:
        _textInput->setCapitalization(ENUITextInput::Capitalization::NONE);
        break;
    default:
        break;
    }
}

void EditBoxImplLinux::setNativeReturnType(EditBox::KeyboardReturnType returnType)
{
    applyReturnType(static_cast<int>(returnType));
}

void EditBoxImplLinux::applyReturnType(int kind)
{
    // Keeps the kind as given for getEndAction, while the field gets 0 for anything outside 1 to
    // 5.
    _keyboardReturnType = kind;
    if (_textInput != nullptr) _textInput->setReturnKeyType(kind >= 1 && kind <= 5 ? kind : 0);
}

void EditBoxImplLinux::setNativeFont(const std::string& fontName, float fontSize)
{
    // The box gives sizes in design points, but the field's fonts are in platform points.
    if (_textInput != nullptr) _textInput->enui_setFont({fontName, toPlatformSize(fontSize)});
}

void EditBoxImplLinux::setNativeFontColor(const RGBAByteColor& color)
{
    if (_textInput != nullptr) _textInput->enui_setTextColor(color);
}

void EditBoxImplLinux::setNativePlaceholderFont(const std::string& fontName, float fontSize)
{
    if (_textInput != nullptr) _textInput->enui_setPlaceholderFont({fontName, toPlatformSize(fontSize)});
}

void EditBoxImplLinux::setNativePlaceholderFontColor(const RGBAByteColor& color)
{
    if (_textInput != nullptr) _textInput->enui_setPlaceholderTextColor(color);
}

void EditBoxImplLinux::setNativeTextHorizontalAlignment(TextHAlignment alignment)
{
    if (_textInput != nullptr) _textInput->enui_setTextHorizontalAlignment(alignment);
}

void EditBoxImplLinux::setNativeText(const std::string& text)
{
    // Sets the text directly, so neither the length check nor the changed callback runs.
    if (_textInput != nullptr) _textInput->enui_setText(text);
}

void EditBoxImplLinux::setNativePlaceHolder(const std::string& placeholder)
{
    if (_textInput != nullptr) _textInput->enui_setPlaceholder(placeholder);
}

void EditBoxImplLinux::setNativeVisible(bool visible)
{
    if (_textInput != nullptr) _textInput->setHidden(!visible);
}

std::string EditBoxImplLinux::text() const
{
    return _textInput != nullptr ? _textInput->enui_text() : std::string();
}

std::string EditBoxImplLinux::getDefaultFontName() const
{
    return _textInput != nullptr ? _textInput->enui_font().name : std::string();
}

void EditBoxImplLinux::updateFrame(const Rect& rect)
{
    if (_textInput != nullptr) _textInput->setFrame(rect);
}

// Remembers the frame even when there is no field, because the next one is created from
// _frameRect.
void EditBoxImplLinux::transformChanged()
{
    _frameRect = NativeViewHost::frameOfNode(_editBox);
    updateFrame(_frameRect);
}

// becomeFirstResponder calls back into textInputShouldBeginEditing, so the box hears of the start
// before this returns.
void EditBoxImplLinux::nativeOpenKeyboard()
{
    if (_textInput == nullptr) return;
    NativeViewHost::getInstance()->addSubview(_textInput);
    _textInput->becomeFirstResponder();
}

void EditBoxImplLinux::nativeCloseKeyboard()
{
    if (_textInput == nullptr) return;
    // When the box closes the keyboard from its end-of-editing callback, this nested call returns
    // at once, and the field is still removed below.
    _textInput->resignFirstResponder();
    _textInput->removeFromSuperview();
}

// Depends on _returnPressed, which stays set until the next edit begins. Kinds 0 and 1 give
// UNKNOWN even after Return.
EditBoxEndAction EditBoxImplLinux::getEndAction() const
{
    if (!_returnPressed) return EditBoxEndAction::UNKNOWN;
    if (_keyboardReturnType == 5) return EditBoxEndAction::TAB_TO_NEXT;
    if (_keyboardReturnType >= 2 && _keyboardReturnType <= 4) return EditBoxEndAction::RETURN;
    return EditBoxEndAction::UNKNOWN;
}

bool EditBoxImplLinux::textInputShouldBeginEditing(ENUITextInput* /*input*/)
{
    _editState = true;
    // Forgets the Return of the previous edit, which would otherwise give this one a wrong end
    // action.
    _returnPressed = false;
    editBoxEditingDidBegin();
    return true;
}

// Never refuses. The state is cleared first, so isEditState is already false when the box's
// callbacks run.
bool EditBoxImplLinux::textInputShouldEndEditing(ENUITextInput* input)
{
    _editState = false;
    if (input->isMultiline()) refreshInactiveText();
    editBoxEditingDidEnd(input->enui_text(), getEndAction());
    return true;
}

bool EditBoxImplLinux::textInputShouldReturn(ENUITextInput* input)
{
    if (input == _textInput) {
        // Must be set before resigning: that call runs textInputShouldEndEditing straight away,
        // which reads it through getEndAction.
        _returnPressed = true;
        input->resignFirstResponder();
    }
    // The line break isn't to be inserted; Return only ends the edit.
    return false;
}

// Refuses a change that would exceed the limit as a whole instead of shortening it: with limit 5
// and four letters, typing "ab" would make 6 and nothing is added. A negative limit means none.
bool EditBoxImplLinux::textInputShouldChange(ENUITextInput* input, size_t start, size_t length,
                                             const std::string& replacement)
{
    const int limit = getMaxLength();
    if (limit < 0) return true;
    const size_t current = codePoints(input->enui_text());
    // Also keeps the unsigned subtraction below from wrapping round.
    if (start + length > current) return false;
    return current - length + codePoints(replacement) <= static_cast<size_t>(limit);
}

void EditBoxImplLinux::textInputDidChange(ENUITextInput* input)
{
    // Text still being composed is not reported; the box hears of the change once it is committed.
    if (input->hasMarkedText()) return;
    const int limit = getMaxLength();
    // Cuts the text to the limit before reporting, so the box never receives more. enui_setText
    // doesn't call back, so this can't loop.
    if (limit >= 0 && codePoints(input->enui_text()) > static_cast<size_t>(limit))
        input->enui_setText(firstCodePoints(input->enui_text(), static_cast<size_t>(limit)));
    editBoxEditingChanged(input->enui_text());
}

} // namespace ui
} // namespace engine
