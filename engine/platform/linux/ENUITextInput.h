// ENUITextInput: a text field the engine draws over the GL view (there is no native one under SDL or EGL),
// taking typed text through the IME dispatcher while it is the first responder. ENUISingleLineTextField and
// ENUIMultilineTextField are its two kinds.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/foundation/IMEDelegate.h"
#include "engine/ui/FontDefinition.h"
#include "engine/platform/linux/NativeViewHost.h"

#include <cstddef>
#include <string>

namespace engine {

class DrawNode;
class Label;
class ENUITextInput;

// A system font by name (empty: the default face) and size in platform points.
struct ENUIFont {
    std::string name;
    float size = 0.0f;
};

// What a text input asks of its controller, in the platform's delegate order.
class ENUITextInputDelegate {
public:
    virtual ~ENUITextInputDelegate() = default;
    virtual bool textInputShouldBeginEditing(ENUITextInput* input) = 0;
    virtual bool textInputShouldEndEditing(ENUITextInput* input) = 0;
    // The Return key on a single-line input; a multi-line one takes it as a line break.
    virtual bool textInputShouldReturn(ENUITextInput* input) = 0;
    // Whether the code points [start, start + length) may become replacement.
    virtual bool textInputShouldChange(ENUITextInput* input, size_t start, size_t length,
                                       const std::string& replacement) = 0;
    virtual void textInputDidChange(ENUITextInput* input) = 0;
};

class ENUITextInput : public NativeView, public IMEDelegate {
public:
    // Capitalisation of typed letters.
    enum class Capitalization { NONE = 0, WORDS = 1, SENTENCES = 2, ALL_CHARACTERS = 3 };

    ~ENUITextInput() override;

    virtual bool isMultiline() const = 0;

    // The accessors both kinds share.
    const std::string& enui_text() const { return _text; }
    void enui_setText(const std::string& text);
    const std::string& enui_placeholder() const { return _placeholder; }
    void enui_setPlaceholder(const std::string& placeholder);
    const RGBAByteColor& enui_textColor() const { return _textColor; }
    void enui_setTextColor(const RGBAByteColor& color);
    const ENUIFont& enui_font() const { return _font; }
    void enui_setFont(const ENUIFont& font);
    TextHAlignment enui_alignment() const { return _alignment; }
    void enui_setTextHorizontalAlignment(TextHAlignment alignment);
    const RGBAByteColor& enui_placeholderTextColor() const { return _placeholderColor; }
    void enui_setPlaceholderTextColor(const RGBAByteColor& color);
    const ENUIFont& enui_placeholderFont() const { return _placeholderFont; }
    void enui_setPlaceholderFont(const ENUIFont& font);
    bool enui_secureTextEntry() const { return _secure; }
    void enui_setSecureTextEntry(bool secure);
    void enui_setDelegate(ENUITextInputDelegate* delegate) { _delegate = delegate; }

    // Stored only: there is no on-screen keyboard to change.
    void setKeyboardType(int type) { _keyboardType = type; }
    int getKeyboardType() const { return _keyboardType; }
    void setReturnKeyType(int type) { _returnKeyType = type; }
    int getReturnKeyType() const { return _returnKeyType; }
    void setAutocorrection(bool on) { _autocorrection = on; }
    bool getAutocorrection() const { return _autocorrection; }
    void setCapitalization(Capitalization capitalization) { _capitalization = capitalization; }
    Capitalization getCapitalization() const { return _capitalization; }

    // Starts taking typed text if the delegate agrees: the IME dispatcher's delegate and the keyboard on.
    bool becomeFirstResponder();
    bool isFirstResponder() const override { return _firstResponder; }
    // Stops taking typed text, once the delegate was told.
    void resignFirstResponder() override;

    // Text being composed, shown after the text but neither counted nor reported.
    bool hasMarkedText() const;
    // What is drawn: the text, as bullets when secure, then the marked text.
    std::string getDisplayedText() const;
    bool isPlaceholderShown() const;

    // Taps inside keep the keyboard: the field takes them.
    bool touchBegan(const Vec2& /*point*/) override { return true; }

    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;

    // IMEDelegate.
    void insertText(const char* text, size_t length) override;
    void deleteBackward() override;
    const std::string& getContentText() override { return _text; }

protected:
    ENUITextInput() = default;
    bool initWithFrame(const Rect& frame);
    bool canAttachWithIME() override { return true; }
    void frameSizeChanged() override { _layoutDirty = true; }
    // The bounds inset on all sides by 5 points of the design area, as the text is laid out.
    float textInset() const;

private:
    // Inserts at the end when the delegate agrees, capitalised as asked.
    void replaceEnd(size_t length, const std::string& replacement);
    std::string capitalize(const std::string& typed) const;
    void layoutContent();
    // Width of the shown text's last line, in the text's font.
    float lastLineWidth();

    std::string _text;
    std::string _placeholder;
    RGBAByteColor _textColor = RGBAByteColor(255, 255, 255, 255);
    RGBAByteColor _placeholderColor = RGBAByteColor(170, 170, 170, 255);
    ENUIFont _font;
    ENUIFont _placeholderFont;
    TextHAlignment _alignment = TextHAlignment::LEFT;
    bool _secure = false;
    int _keyboardType = 0;
    int _returnKeyType = 0;
    bool _autocorrection = true;
    Capitalization _capitalization = Capitalization::NONE;
    ENUITextInputDelegate* _delegate = nullptr;
    bool _firstResponder = false;
    bool _resigning = false;

    Label* _textLabel = nullptr;
    Label* _placeholderLabel = nullptr;
    DrawNode* _caret = nullptr;
    Label* _measureLabel = nullptr;
    bool _layoutDirty = true;
    std::string _shownText;
};

class ENUISingleLineTextField : public ENUITextInput {
public:
    static ENUISingleLineTextField* create(const Rect& frame);
    bool isMultiline() const override { return false; }
};

class ENUIMultilineTextField : public ENUITextInput {
public:
    static ENUIMultilineTextField* create(const Rect& frame);
    bool isMultiline() const override { return true; }
};

} // namespace engine
