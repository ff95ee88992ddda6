/*
 * Draws an editable text field out of two labels and a caret, and edits its text only at the end.
 * Keys reach insertText and deleteBackward once becomeFirstResponder has attached the field to the
 * IME; both go through replaceEnd, which asks the delegate before the change and tells it
 * afterwards. Setters store a value and set _layoutDirty, and the next visit rebuilds labels and
 * caret from getDisplayedText. Text is stored as UTF-8 but counted and cut in code points, by way
 * of decode and encode.
 */
#include "engine/platform/linux/ENUITextInput.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/StringUtils.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/scene/DrawNode.h"
#include "engine/ui/Label.h"

#include <cwctype>
#include <new>

namespace engine {

namespace {

// Inset of the text inside the field, in design points.
constexpr float kInset = 5.0f;
// Stands for one code point of a secure text, whatever that character's own byte length.
constexpr const char* kBullet = "\xE2\x80\xA2";

std::u32string decode(const std::string& utf8)
{
    std::u32string result;
    StringUtils::UTF8ToUTF32(utf8, result);
    return result;
}

// The inverse of decode: the value's range picks one to four bytes, a lead byte and then six bits
// in each following byte. U+00E9 gives C3 A9, U+20AC gives E2 82 AC.
std::string encode(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Null when there is no view yet or it is of another class, so callers must test it before asking
// for marked text.
GLViewImpl* linuxView()
{
    return dynamic_cast<GLViewImpl*>(Director::getInstance()->getOpenGLView());
}

} // namespace

// The measuring label is no child of this node, so the reference taken in lastLineWidth has to be
// given back here. A field destroyed while editing leaves the IME and turns the keyboard off
// without asking the delegate.
ENUITextInput::~ENUITextInput()
{
    if (_measureLabel != nullptr) _measureLabel->release();
    if (_firstResponder) {
        (void)detachWithIME();
        if (GLView* view = Director::getInstance()->getOpenGLView()) view->setIMEKeyboardState(false);
    }
}

// On false the create functions delete the field, so it is never handed out half built.
bool ENUITextInput::initWithFrame(const Rect& frame)
{
    if (!Node::init()) return false;
    _textLabel = Label::create();
    _placeholderLabel = Label::create();
    _caret = DrawNode::create(1.0f);
    if (_textLabel == nullptr || _placeholderLabel == nullptr || _caret == nullptr) return false;
    for (Label* label : {_textLabel, _placeholderLabel}) {
        // With the anchor at the bottom left, the position layoutContent computes is the text's
        // lower left corner.
        label->setAnchorPoint(Vec2(0, 0));
        addChild(label);
    }
    addChild(_caret);
    // Until a font is set, both sizes follow the height: a frame 30 high gives size 20.
    _font.size = _placeholderFont.size = frame.size.height * 2.0f / 3.0f;
    setFrame(frame);
    return true;
}

// Turns design points into the view's platform points: at scale 3 and content scale factor 2 the 5
// points become 7.5. Without a view the inset stays unscaled.
float ENUITextInput::textInset() const
{
    const GLView* view = Director::getInstance()->getOpenGLView();
    return view != nullptr ? kInset * view->getScaleX() / view->getContentScaleFactor() : kInset;
}

// Replaces the text without asking or telling the delegate, so a delegate may call it from its own
// callbacks without looping. The labels follow at the next visit.
void ENUITextInput::enui_setText(const std::string& text)
{
    _text = text;
    _layoutDirty = true;
}

void ENUITextInput::enui_setPlaceholder(const std::string& placeholder)
{
    _placeholder = placeholder;
    _layoutDirty = true;
}

void ENUITextInput::enui_setTextColor(const RGBAByteColor& color)
{
    _textColor = color;
    _layoutDirty = true;
}

void ENUITextInput::enui_setFont(const ENUIFont& font)
{
    _font = font;
    _layoutDirty = true;
}

void ENUITextInput::enui_setTextHorizontalAlignment(TextHAlignment alignment)
{
    _alignment = alignment;
    _layoutDirty = true;
}

void ENUITextInput::enui_setPlaceholderTextColor(const RGBAByteColor& color)
{
    _placeholderColor = color;
    _layoutDirty = true;
}

void ENUITextInput::enui_setPlaceholderFont(const ENUIFont& font)
{
    _placeholderFont = font;
    _layoutDirty = true;
}

// Changes what is drawn only: _text and enui_text keep the real characters.
void ENUITextInput::enui_setSecureTextEntry(bool secure)
{
    _secure = secure;
    _layoutDirty = true;
}

// Returns true at once when already editing, so the delegate isn't asked twice. The delegate's
// consent comes before the IME is attached, and a refusal from either leaves the field inactive.
bool ENUITextInput::becomeFirstResponder()
{
    if (_firstResponder) return true;
    if (_delegate != nullptr && !_delegate->textInputShouldBeginEditing(this)) return false;
    if (!attachWithIME()) return false;
    _firstResponder = true;
    // The caret is drawn for the first responder only, so gaining that role needs a new layout.
    _layoutDirty = true;
    if (GLView* view = Director::getInstance()->getOpenGLView()) view->setIMEKeyboardState(true);
    return true;
}

// The delegate hears of it first; what it does then (closing the keyboard again) must not recurse.
void ENUITextInput::resignFirstResponder()
{
    if (!_firstResponder || _resigning) return;
    // _firstResponder is still true during the delegate call, so this flag is what stops a nested
    // call.
    _resigning = true;
    if (_delegate == nullptr || _delegate->textInputShouldEndEditing(this)) {
        _firstResponder = false;
        _layoutDirty = true;
        (void)detachWithIME();
        if (GLView* view = Director::getInstance()->getOpenGLView()) view->setIMEKeyboardState(false);
    }
    // Cleared after a refusal too; otherwise the field could never resign later.
    _resigning = false;
}

// The marked text belongs to the view, not to this field, so it counts here only while this field
// is first responder.
bool ENUITextInput::hasMarkedText() const
{
    const GLViewImpl* view = linuxView();
    return _firstResponder && view != nullptr && !view->getMarkedText().empty();
}

std::string ENUITextInput::getDisplayedText() const
{
    std::string shown;
    if (_secure) {
        // One bullet per code point, not per byte: a two-byte letter still shows one.
        for (size_t i = decode(_text).size(); i > 0; --i) shown += kBullet;
    } else {
        shown = _text;
    }
    // hasMarkedText has already ruled out a null view, which is why the result is used unchecked.
    if (hasMarkedText()) shown += linuxView()->getMarkedText();
    return shown;
}

// Judged by the displayed text, so composing the first character hides the placeholder although
// _text is still empty.
bool ENUITextInput::isPlaceholderShown() const
{
    return getDisplayedText().empty() && !_placeholder.empty();
}

// A lone line break on a single-line field is the Return key: the delegate hears of it, its answer
// is ignored and the text stays as it is. A multi-line field inserts it like any other character.
void ENUITextInput::insertText(const char* text, size_t length)
{
    const std::string typed(text, length);
    if (typed == "\n" && !isMultiline()) {
        if (_delegate != nullptr) _delegate->textInputShouldReturn(this);
        return;
    }
    replaceEnd(0, capitalize(typed));
}

void ENUITextInput::deleteBackward()
{
    // On an empty text the delegate isn't asked at all.
    if (!_text.empty()) replaceEnd(1, "");
}

// Replaces the last length code points. With "añb" and length 1, start is 2 and the text becomes
// "añ" plus the replacement; length 0 appends. The delegate sees positions in code points and the
// already capitalised replacement, and its refusal leaves everything untouched.
void ENUITextInput::replaceEnd(size_t length, const std::string& replacement)
{
    std::u32string current = decode(_text);
    const size_t start = current.size() - std::min(length, current.size());
    if (_delegate != nullptr && !_delegate->textInputShouldChange(this, start, length, replacement)) return;
    current.erase(start);
    _text = encode(current) + replacement;
    _layoutDirty = true;
    if (_delegate != nullptr) _delegate->textInputDidChange(this);
}

// Words start after a space; sentences after ".", "!" or "?" and a space; both at the start of the text.
std::string ENUITextInput::capitalize(const std::string& typed) const
{
    if (_capitalization == Capitalization::NONE) return typed;
    // Grows with each letter handled, so every letter of a longer input is judged by what precedes
    // it: with WORDS, "ab cd" typed into an empty field becomes "Ab Cd".
    std::u32string before = decode(_text);
    std::u32string letters = decode(typed);
    for (char32_t& c : letters) {
        bool upper = _capitalization == Capitalization::ALL_CHARACTERS;
        if (_capitalization == Capitalization::WORDS) {
            upper = before.empty() || StringUtils::isUnicodeSpace(before.back());
        } else if (_capitalization == Capitalization::SENTENCES) {
            // Steps back over trailing spaces to the last visible character. After "Hi. " end is 3
            // of 4 and the full stop precedes it, so the next letter is raised; after "3." no
            // space was skipped, so it isn't.
            size_t end = before.size();
            while (end > 0 && StringUtils::isUnicodeSpace(before[end - 1])) --end;
            upper = end == 0 || (end < before.size() && (before[end - 1] == U'.' || before[end - 1] == U'!' ||
                                                          before[end - 1] == U'?'));
        }
        if (upper) c = static_cast<char32_t>(std::towupper(static_cast<wint_t>(c)));
        before += c;
    }
    return encode(letters);
}

void ENUITextInput::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags)
{
    const std::string shown = getDisplayedText();
    // Marked text changes in the view without passing a setter here, so the flag alone would miss
    // it; comparing the strings catches it. Layout runs before the base visit so that this frame
    // already draws the result.
    if (_layoutDirty || shown != _shownText) {
        _shownText = shown;
        layoutContent();
    }
    NativeView::visit(renderer, parentTransform, parentFlags);
}

// Single-line text sits centred in the height; multi-line text starts at the top and wraps at the insets.
void ENUITextInput::layoutContent()
{
    _layoutDirty = false;
    const Size& size = getFrame().size;
    const float inset = textInset();
    const bool placeholder = isPlaceholderShown();
    // Only the label about to be shown is updated; the hidden one may keep old values until its
    // turn comes.
    Label* label = placeholder ? _placeholderLabel : _textLabel;
    _textLabel->setVisible(!placeholder);
    _placeholderLabel->setVisible(placeholder);
    const ENUIFont& font = placeholder ? _placeholderFont : _font;
    label->setSystemFontName(font.name);
    label->setSystemFontSize(font.size);
    label->setTextColor(placeholder ? _placeholderColor : _textColor);
    label->setAlignment(_alignment);
    // A width of 0 leaves a single line unwrapped.
    label->setDimensions(isMultiline() ? std::max(0.0f, size.width - 2 * inset) : 0.0f, 0.0f);
    label->setString(placeholder ? _placeholder : _shownText);

    const Size textSize = label->getContentSize();
    const float width = size.width - 2 * inset;
    // A frame 200 wide with inset 5 and text 100 wide puts x at 50 when centred and 95 when
    // right-aligned. A multi-line label already has the full inner width and aligns its lines
    // itself, so x stays at the inset.
    float x = inset;
    if (!isMultiline() && _alignment == TextHAlignment::CENTER) x += (width - textSize.width) / 2;
    if (!isMultiline() && _alignment == TextHAlignment::RIGHT) x += width - textSize.width;
    const float y = isMultiline() ? size.height - inset - textSize.height : (size.height - textSize.height) / 2;
    label->setPosition(Vec2(x, y));

    // The caret follows the text's end: the right edge of its last line.
    _caret->clear();
    // Leaves after the clear, so a field that has resigned loses its caret.
    if (!_firstResponder) return;
    const float lineHeight = font.size * 1.2f;
    const bool empty = placeholder || _shownText.empty();
    const float caretX = empty ? x : x + (isMultiline() ? lastLineWidth() : textSize.width);
    // Centred for a single line: height 30 and line height 24 give a caret from 3 to 27. In a
    // multi-line field it spans the bottom line of the label, or the top line when there is no
    // text.
    float caretTop = (size.height + lineHeight) / 2;
    if (isMultiline()) caretTop = empty ? size.height - inset : y + lineHeight;
    const RGBAFloatColor colour(_textColor.r / 255.0f, _textColor.g / 255.0f, _textColor.b / 255.0f, 1.0f);
    _caret->drawLine(Vec2(caretX + 1, caretTop - lineHeight), Vec2(caretX + 1, caretTop), colour);
}

// Measures only what follows the last line break. A text ending in a break gives 0, which puts the
// caret at the start of the new line.
float ENUITextInput::lastLineWidth()
{
    const size_t newline = _shownText.rfind('\n');
    const std::string line = newline == std::string::npos ? _shownText : _shownText.substr(newline + 1);
    if (line.empty()) return 0.0f;
    if (_measureLabel == nullptr) {
        _measureLabel = Label::create();
        // The label is never added to the tree, so without this reference the autorelease pool
        // would free it.
        _measureLabel->retain();
    }
    _measureLabel->setSystemFontName(_font.name);
    _measureLabel->setSystemFontSize(_font.size);
    _measureLabel->setString(line);
    return _measureLabel->getContentSize().width;
}

// Returns an autoreleased field, or null when allocation or set-up fails; a caller that keeps it
// must retain it or add it to a parent.
ENUISingleLineTextField* ENUISingleLineTextField::create(const Rect& frame)
{
    auto* field = new (std::nothrow) ENUISingleLineTextField();
    if (field != nullptr && field->initWithFrame(frame)) {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

ENUIMultilineTextField* ENUIMultilineTextField::create(const Rect& frame)
{
    auto* field = new (std::nothrow) ENUIMultilineTextField();
    if (field != nullptr && field->initWithFrame(frame)) {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

} // namespace engine
