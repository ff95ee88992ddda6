// engine::ui::EditBox: a text-entry widget: shows its text (or placeholder) while idle, and on a tap opens a
// text field over itself that takes the keyboard, reporting the editing to a delegate.
#pragma once

#include "engine/foundation/Color.h"
#include "engine/ui/FontDefinition.h"
#include "engine/ui/Widget.h"

#include <string>

namespace engine {
namespace ui {

class EditBox;
class EditBoxImplCommon;

// How an editing ended.
enum class EditBoxEndAction : int { UNKNOWN = 0, TAB_TO_NEXT = 1, TAB_TO_PREVIOUS = 2, RETURN = 3 };

class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* /*editBox*/) {}
    virtual void editBoxEditingDidEnd(EditBox* /*editBox*/) {}
    virtual void editBoxTextChanged(EditBox* /*editBox*/, const std::string& /*text*/) {}
    virtual void editBoxReturn(EditBox* editBox) = 0;
    virtual void editBoxEditingDidEndWithAction(EditBox* /*editBox*/, EditBoxEndAction /*action*/) {}
};

class EditBox : public Widget {
public:
    // The keyboard asked for; 0 takes several lines, the others one.
    enum class InputMode : int {
        ANY = 0,
        EMAIL_ADDRESS = 1,
        NUMERIC = 2,
        PHONE_NUMBER = 3,
        URL = 4,
        DECIMAL = 5,
        SINGLE_LINE = 6,
    };
    enum class InputFlag : int {
        PASSWORD = 0,
        SENSITIVE = 1,
        INITIAL_CAPS_WORD = 2,
        INITIAL_CAPS_SENTENCE = 3,
        INITIAL_CAPS_ALL_CHARACTERS = 4,
        LOWERCASE_ALL_CHARACTERS = 5,
    };
    enum class KeyboardReturnType : int { DEFAULT = 0, DONE = 1, SEND = 2, SEARCH = 3, GO = 4, NEXT = 5 };

    // A box of that size in design points; null on failure.
    static EditBox* create(const Size& size);
    ~EditBox() override;

    void setText(const std::string& text);
    const std::string& getText() const;
    void setPlaceHolder(const std::string& placeholder);
    const std::string& getPlaceHolder() const;
    // A system font by name (empty: the default) and size in design points.
    void setFont(const std::string& fontName, float fontSize);
    void setFontColor(const RGBAByteColor& color);
    void setPlaceholderFont(const std::string& fontName, float fontSize);
    void setPlaceholderFontColor(const RGBAByteColor& color);
    void setTextHorizontalAlignment(TextHAlignment alignment);
    void setInputMode(InputMode mode);
    void setInputFlag(InputFlag flag);
    void setReturnType(KeyboardReturnType returnType);
    // Code points at most; negative for no limit.
    void setMaxLength(int maxLength);
    int getMaxLength() const;

    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    EditBoxDelegate* getDelegate() const { return _delegate; }
    // The script handler that gets "began", "ended", "return" and "changed"; 0 for none.
    void registerScriptEditBoxHandler(int handler) { _scriptEditBoxHandler = handler; }
    void unregisterScriptEditBoxHandler() { _scriptEditBoxHandler = 0; }
    int getScriptEditBoxHandler() const { return _scriptEditBoxHandler; }

    // Starts editing, as a tap on the box does.
    void openKeyboard();
    EditBoxImplCommon* getImpl() const { return _editBoxImpl; }

    void setVisible(bool visible) override;
    void setContentSize(const Size& size) override;
    void onExit() override;
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    using Node::draw;

protected:
    EditBox() = default;
    bool initWithSize(const Size& size);
    void releaseUpEvent() override;

private:
    EditBoxImplCommon* _editBoxImpl = nullptr;
    EditBoxDelegate* _delegate = nullptr;
    int _scriptEditBoxHandler = 0;
};

} // namespace ui
} // namespace engine
