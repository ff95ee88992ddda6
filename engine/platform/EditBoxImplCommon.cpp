/*
 * Holds the text, placeholder and input flag of a text-entry box, shows them in two labels while
 * idle, and hands each setting on to native hooks. openKeyboard hides the labels and opens the
 * native field; editing is then reported back through editBoxEditingDidBegin,
 * editBoxEditingChanged and editBoxEditingDidEnd, which tell the delegate first and the script
 * second. _editingMode is true between the first and the last of these and keeps the labels
 * hidden. The end of editing hides the field and brings the fitting label back.
 */
#include "engine/platform/EditBoxImplCommon.h"

#include "engine/foundation/ScriptEngine.h"
#include "engine/foundation/StringUtils.h"
#include "engine/ui/Label.h"

namespace engine {
namespace ui {

namespace {

// Inset of the idle text inside the box, in design points.
constexpr float kInset = 5.0f;
constexpr const char* kBullet = "\xE2\x80\xA2";

// The box (and this implementation, which it owns) stays alive while its delegate and script hear of the
// editing, whatever they do to it, until the frame ends.
class KeepAlive {
public:
    explicit KeepAlive(EditBox* box) : _box(box) { _box->retain(); }
    ~KeepAlive() { _box->autorelease(); }
    // A copy would autorelease a reference it never retained.
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    EditBox* _box;
};

void sendScriptEvent(EditBox* box, const char* name)
{
    // Read at each event, so a handler that the delegate has just removed or replaced is not
    // called.
    const int handler = box->getScriptEditBoxHandler();
    if (handler != 0) ScriptEngineManager::sendCommonEvent(handler, name, box);
}

} // namespace

EditBoxImplCommon::EditBoxImplCommon(EditBox* editBox) : _editBox(editBox) {}

EditBoxImplCommon::~EditBoxImplCommon() = default;

bool EditBoxImplCommon::initWithSize(const Size& size)
{
    _label = Label::create();
    _labelPlaceHolder = Label::create();
    if (_label == nullptr || _labelPlaceHolder == nullptr) return false;
    // Two thirds of the height: a box 30 points high starts with 20-point text.
    _fontSize = size.height * 2.0f / 3.0f;
    for (Label* label : {_label, _labelPlaceHolder}) {
        // Anchored at the left edge, mid-height; the x that placeInactiveLabels computes is
        // therefore the label's left edge.
        label->setAnchorPoint(Vec2(0.0f, 0.5f));
        label->setSystemFontSize(_fontSize);
        _editBox->addProtectedChild(label);
    }
    _labelPlaceHolder->setTextColor(RGBAByteColor(170, 170, 170, 255));
    // The native control is made first, because setContentSize ends in transformChanged.
    if (!createNativeControl(size)) return false;
    setContentSize(size);
    refreshInactiveText();
    return true;
}

void EditBoxImplCommon::placeInactiveLabels()
{
    const Size& size = _editBox->getContentSize();
    for (Label* label : {_label, _labelPlaceHolder}) {
        label->setAlignment(_alignment);
        float x = kInset;
        const float width = label->getContentSize().width;
        // In a box 200 wide, a label 60 wide sits at x 5 on the left, 70 in the centre and 135 on
        // the right. The width depends on string and font, so changes to either must be followed
        // by a new placement.
        if (_alignment == TextHAlignment::CENTER) x = (size.width - width) / 2;
        if (_alignment == TextHAlignment::RIGHT) x = size.width - kInset - width;
        label->setPosition(Vec2(x, size.height / 2));
    }
}

void EditBoxImplCommon::refreshInactiveText()
{
    std::string shown = _text;
    if (_inputFlag == EditBox::InputFlag::PASSWORD) {
        std::u32string letters;
        // Counted in code points, not bytes, so a two-byte letter still shows as one bullet.
        StringUtils::UTF8ToUTF32(_text, letters);
        shown.clear();
        for (size_t i = 0; i < letters.size(); ++i) shown += kBullet;
    }
    _label->setString(shown);
    _labelPlaceHolder->setString(_placeHolder);
    // At most one label shows: the text, or the placeholder when the text is empty. During editing
    // neither does, so setText can run then without a label appearing behind the field.
    _label->setVisible(!_editingMode && !_text.empty());
    _labelPlaceHolder->setVisible(!_editingMode && _text.empty());
    placeInactiveLabels();
}

void EditBoxImplCommon::setText(const std::string& text)
{
    _text = text;
    setNativeText(text);
    refreshInactiveText();
}

void EditBoxImplCommon::setPlaceHolder(const std::string& placeholder)
{
    _placeHolder = placeholder;
    setNativePlaceHolder(placeholder);
    refreshInactiveText();
}

void EditBoxImplCommon::setFont(const std::string& fontName, float fontSize)
{
    _label->setSystemFontName(fontName);
    _label->setSystemFontSize(fontSize);
    setNativeFont(fontName, fontSize);
    placeInactiveLabels();
}

void EditBoxImplCommon::setFontColor(const RGBAByteColor& color)
{
    _label->setTextColor(color);
    setNativeFontColor(color);
}

void EditBoxImplCommon::setPlaceholderFont(const std::string& fontName, float fontSize)
{
    _labelPlaceHolder->setSystemFontName(fontName);
    _labelPlaceHolder->setSystemFontSize(fontSize);
    setNativePlaceholderFont(fontName, fontSize);
    placeInactiveLabels();
}

void EditBoxImplCommon::setPlaceholderFontColor(const RGBAByteColor& color)
{
    _labelPlaceHolder->setTextColor(color);
    setNativePlaceholderFontColor(color);
}

void EditBoxImplCommon::setTextHorizontalAlignment(TextHAlignment alignment)
{
    _alignment = alignment;
    setNativeTextHorizontalAlignment(alignment);
    placeInactiveLabels();
}

void EditBoxImplCommon::setInputMode(EditBox::InputMode mode)
{
    setNativeInputMode(mode);
}

void EditBoxImplCommon::setInputFlag(EditBox::InputFlag flag)
{
    _inputFlag = flag;
    setNativeInputFlag(flag);
    refreshInactiveText();
}

void EditBoxImplCommon::setReturnType(EditBox::KeyboardReturnType returnType)
{
    setNativeReturnType(returnType);
}

void EditBoxImplCommon::setVisible(bool visible)
{
    if (!visible && _editingMode) closeKeyboard();
}

void EditBoxImplCommon::setContentSize(const Size& /*size*/)
{
    // Works from the box's stored size, so the box must be resized before this call.
    placeInactiveLabels();
    transformChanged();
}

void EditBoxImplCommon::openKeyboard()
{
    if (_editingMode) return;
    _label->setVisible(false);
    _labelPlaceHolder->setVisible(false);
    // Brings the field up to date with the box's transform before it is shown. _editingMode is not
    // set here but in editBoxEditingDidBegin.
    transformChanged();
    setNativeVisible(true);
    nativeOpenKeyboard();
}

void EditBoxImplCommon::closeKeyboard()
{
    // Changes no state itself; the mode and the labels are reset by onEndEditing, reached through
    // editBoxEditingDidEnd.
    nativeCloseKeyboard();
}

void EditBoxImplCommon::editBoxEditingDidBegin()
{
    KeepAlive alive(_editBox);
    // Set before anyone is told, so a delegate that hides the box from its callback already closes
    // the keyboard.
    _editingMode = true;
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) delegate->editBoxEditingDidBegin(_editBox);
    sendScriptEvent(_editBox, "began");
}

void EditBoxImplCommon::editBoxEditingDidEnd(const std::string& text, EditBoxEndAction action)
{
    KeepAlive alive(_editBox);
    // Stored first, so a listener that asks the box for its text gets the final one.
    _text = text;
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) {
        delegate->editBoxEditingDidEndWithAction(_editBox, action);
        delegate->editBoxEditingDidEnd(_editBox);
        delegate->editBoxReturn(_editBox);
    }
    sendScriptEvent(_editBox, "ended");
    sendScriptEvent(_editBox, "return");
    // Runs last and refreshes the labels from _text, so a text that a listener set during the
    // callbacks is the one shown.
    onEndEditing(_text);
}

void EditBoxImplCommon::editBoxEditingChanged(const std::string& text)
{
    KeepAlive alive(_editBox);
    // The labels are left alone, being hidden during editing; onEndEditing refreshes them.
    _text = text;
    if (EditBoxDelegate* delegate = _editBox->getDelegate()) delegate->editBoxTextChanged(_editBox, text);
    sendScriptEvent(_editBox, "changed");
}

void EditBoxImplCommon::onEndEditing(const std::string& /*text*/)
{
    // Cleared before the refresh, which would otherwise keep both labels hidden.
    _editingMode = false;
    setNativeVisible(false);
    refreshInactiveText();
}

} // namespace ui
} // namespace engine
