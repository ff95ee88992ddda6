#include "engine/platform/EditBox.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/IMEDispatcher.h"
#include "engine/foundation/ScriptEngine.h"
#include "engine/platform/linux/EditBoxImplLinux.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Label.h"
#include "tests/engine/platform/HeadlessSceneTest.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::ENUITextInput;
using engine::Size;
using engine::Vec2;
using engine::ui::EditBox;
using engine::ui::EditBoxEndAction;
using engine::ui::EditBoxImplLinux;

// Records the delegate's calls in order: "began", "changed abc", "endWithAction 1", "end", "return".
class RecordingDelegate : public engine::ui::EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox*) override { heard.emplace_back("began"); }
    void editBoxEditingDidEnd(EditBox*) override { heard.emplace_back("end"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { heard.push_back("changed " + text); }
    void editBoxReturn(EditBox*) override { heard.emplace_back("return"); }
    void editBoxEditingDidEndWithAction(EditBox*, EditBoxEndAction action) override
    {
        heard.push_back("endWithAction " + std::to_string(static_cast<int>(action)));
    }
    std::vector<std::string> heard;
};

// A script engine recording the common events it is sent: "7 began".
class RecordingScriptEngine : public engine::ScriptEngine {
public:
    explicit RecordingScriptEngine(std::vector<std::string>* heard) : _heard(heard) {}
    void removeScriptObjectByObject(engine::Ref*) override {}
    int sendEvent(engine::ScriptEvent* event) override
    {
        if (event->type != engine::kCommonEvent) return 0;
        auto* data = static_cast<engine::CommonScriptData*>(event->data);
        _heard->push_back(std::to_string(data->handler) + " " + data->eventName);
        return 1;
    }
    void setCalledFromScript(bool) override {}
    bool isCalledFromScript() override { return false; }
    void handleLastRelease(engine::Ref*) override {}

private:
    std::vector<std::string>* _heard;
};

// A 320 x 240 headless frame showing a 160 x 120 design area; the box is 100 x 20 centred at (80, 60), which
// is frame pixels x 60-260, y 100-140 from the top.
class EditBoxTest : public bqtest::HeadlessSceneTest {
protected:
    void SetUp() override
    {
        bqtest::HeadlessSceneTest::SetUp();
        box = EditBox::create(Size(100, 20));
        ASSERT_NE(box, nullptr);
        box->setPosition(Vec2(80, 60));
        box->setDelegate(&delegate);
        scene->addChild(box);
        bqtest::runFrames(1, 1.0f / 60);
    }

    EditBoxImplLinux* impl() const { return static_cast<EditBoxImplLinux*>(box->getImpl()); }
    ENUITextInput* field() const { return impl()->getTextInput(); }
    void type(const std::string& text) { view->handleTextInput(text.data(), text.size()); }
    void typeEach(const std::string& text)
    {
        for (char c : text) type(std::string(1, c));
    }
    std::vector<std::string> changes() const
    {
        std::vector<std::string> result;
        for (const std::string& line : delegate.heard)
            if (line.rfind("changed", 0) == 0) result.push_back(line);
        return result;
    }

    EditBox* box = nullptr;
    RecordingDelegate delegate;
};

TEST_F(EditBoxTest, TapStartsEditingWithTheKeyboardAndTheFieldOverTheBox)
{
    EXPECT_FALSE(box->getImpl()->isEditing());
    tap(160, 120);
    EXPECT_TRUE(box->getImpl()->isEditing());
    EXPECT_TRUE(impl()->isEditState());
    EXPECT_TRUE(view->isKeyboardShown());
    EXPECT_EQ(engine::IMEDispatcher::getInstance()->getAttachedDelegate(), field());
    EXPECT_TRUE(field()->getFrame().equals(engine::Rect(60, 100, 200, 40)));
    EXPECT_FALSE(field()->isHidden());
    EXPECT_FALSE(box->getImpl()->getLabel()->isVisible());
    typeEach("hi");
    EXPECT_EQ(field()->enui_text(), "hi");
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"began", "changed h", "changed hi"}));
}

// The limit counts code points: three letters fill it, a fourth and a six-letter paste are refused whole.
TEST_F(EditBoxTest, LimitRefusesAFourthLetterAndALongPaste)
{
    box->setMaxLength(3);
    box->openKeyboard();
    type("\xC3\xA9"); // é: two bytes, one letter
    typeEach("ab");
    type("c");
    EXPECT_EQ(field()->enui_text(), "\xC3\xA9" "ab");
    EXPECT_EQ(changes().size(), 3u);

    field()->enui_setText("");
    delegate.heard.clear();
    type("abcdef");
    EXPECT_EQ(field()->enui_text(), "");
    EXPECT_TRUE(changes().empty());
    type("xyz");
    EXPECT_EQ(field()->enui_text(), "xyz");
    view->handleDeleteBackward();
    EXPECT_EQ(changes(), (std::vector<std::string>{"changed xyz", "changed xy"}));
}

// Text being composed is shown after the text but neither counted against the limit nor reported.
TEST_F(EditBoxTest, CompositionIsShownButNotCountedOrReported)
{
    box->setMaxLength(2);
    box->openKeyboard();
    typeEach("ab");
    delegate.heard.clear();
    view->handleMarkedText("\xE3\x85\x8E"); // a jamo being composed
    EXPECT_EQ(field()->getDisplayedText(), "ab\xE3\x85\x8E");
    EXPECT_EQ(field()->enui_text(), "ab");
    bqtest::runFrames(1, 1.0f / 60);
    EXPECT_TRUE(delegate.heard.empty());
    view->handleDeleteBackward(); // drops the composition and one letter
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"changed a"}));
    view->handleMarkedText("\xED\x95");
    type("\xED\x95\x9C"); // the composed syllable arrives as typed text
    EXPECT_EQ(field()->getDisplayedText(), "a\xED\x95\x9C");
    EXPECT_EQ(changes().back(), "changed a\xED\x95\x9C");
}

// How the editing ends decides the action, reported before the end and the return, and then to scripts.
TEST_F(EditBoxTest, EndActionFollowsTheReturnKind)
{
    struct Case {
        EditBox::KeyboardReturnType kind;
        bool returnKey; // else a tap outside
        int action;
    };
    const Case cases[] = {
        {EditBox::KeyboardReturnType::NEXT, true, 1},   {EditBox::KeyboardReturnType::DONE, true, 0},
        {EditBox::KeyboardReturnType::SEND, true, 3},   {EditBox::KeyboardReturnType::SEARCH, true, 3},
        {EditBox::KeyboardReturnType::GO, true, 3},     {EditBox::KeyboardReturnType::DEFAULT, true, 0},
        {EditBox::KeyboardReturnType::NEXT, false, 0},
    };
    std::vector<std::string> scripts;
    engine::ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&scripts));
    box->registerScriptEditBoxHandler(7);
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        box->setReturnType(c.kind);
        box->openKeyboard();
        type("x");
        delegate.heard.clear();
        scripts.clear();
        if (c.returnKey)
            type("\n");
        else
            tap(10, 10);
        EXPECT_EQ(delegate.heard,
                  (std::vector<std::string>{"endWithAction " + std::to_string(c.action), "end", "return"}));
        EXPECT_EQ(scripts, (std::vector<std::string>{"7 ended", "7 return"}));
        EXPECT_FALSE(box->getImpl()->isEditing());
        EXPECT_FALSE(view->isKeyboardShown());
        EXPECT_TRUE(field()->isHidden());
    }
    EXPECT_EQ(box->getText(), "xxxxxxx");
    // The idle label shows the text again.
    EXPECT_TRUE(box->getImpl()->getLabel()->isVisible());
    EXPECT_EQ(box->getImpl()->getLabel()->getString(), "xxxxxxx");
    engine::ScriptEngineManager::getInstance()->removeScriptEngine();
}

TEST_F(EditBoxTest, ScriptHandlerHearsBeganAndChanged)
{
    std::vector<std::string> scripts;
    engine::ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&scripts));
    box->registerScriptEditBoxHandler(4);
    box->openKeyboard();
    type("q");
    EXPECT_EQ(scripts, (std::vector<std::string>{"4 began", "4 changed"}));
    box->unregisterScriptEditBoxHandler();
    type("r");
    EXPECT_EQ(scripts.size(), 2u);
    engine::ScriptEngineManager::getInstance()->removeScriptEngine();
}

// Mode 0 takes several lines (Return is a line break); switching to a one-line mode keeps the text.
TEST_F(EditBoxTest, MultiLineModeTakesLineBreaksAndSwitchingKeepsTheText)
{
    box->setInputMode(EditBox::InputMode::ANY);
    ASSERT_TRUE(field()->isMultiline());
    box->openKeyboard();
    type("a");
    type("\n");
    type("b");
    EXPECT_EQ(field()->enui_text(), "a\nb");
    EXPECT_TRUE(box->getImpl()->isEditing());
    ENUITextInput* multi = field();
    box->setInputMode(EditBox::InputMode::EMAIL_ADDRESS);
    ASSERT_NE(field(), multi);
    EXPECT_FALSE(field()->isMultiline());
    EXPECT_EQ(field()->enui_text(), "a\nb");
    EXPECT_EQ(field()->getKeyboardType(), EditBoxImplLinux::KEYBOARD_EMAIL);
    // The old field gave the keyboard up, which ended the editing.
    EXPECT_FALSE(box->getImpl()->isEditing());
    box->setInputMode(EditBox::InputMode::PHONE_NUMBER);
    EXPECT_EQ(field()->getKeyboardType(), EditBoxImplLinux::KEYBOARD_PHONE_PAD);
    EXPECT_FALSE(field()->isMultiline());
}

// Flag 0 shows a bullet per letter while editing and idle; flags 2-4 capitalise what is typed.
TEST_F(EditBoxTest, InputFlagsHideOrCapitaliseTypedLetters)
{
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);
    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    box->openKeyboard();
    type("p\xC3\xA4s");
    EXPECT_EQ(field()->getDisplayedText(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    type("\n");
    EXPECT_EQ(box->getImpl()->getLabel()->getString(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(box->getText(), "p\xC3\xA4s");

    struct Case {
        EditBox::InputFlag flag;
        const char* typed;
        const char* text;
    };
    const Case cases[] = {
        {EditBox::InputFlag::INITIAL_CAPS_WORD, "hello big world", "Hello Big World"},
        {EditBox::InputFlag::INITIAL_CAPS_SENTENCE, "hi there. so. yes!no", "Hi there. So. Yes!no"},
        {EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS, "abc 1z", "ABC 1Z"},
        {EditBox::InputFlag::LOWERCASE_ALL_CHARACTERS, "abc Def", "abc Def"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        box->setText("");
        box->setInputFlag(c.flag);
        box->openKeyboard();
        typeEach(c.typed);
        EXPECT_EQ(field()->enui_text(), c.text);
        type("\n");
    }
}

// The typed text is drawn in the box while editing (by the text field) and once editing ended (by the idle
// label): yellow pixels in the box's left part of the read-back frame, none to its right.
TEST_F(EditBoxTest, TypedTextIsDrawnInTheBoxWhileEditingAndAfter)
{
    box->setFontColor(engine::RGBAByteColor(255, 255, 0, 255));
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);
    // Yellow pixels of the frame between the columns, over the box's rows (y 100-140 from the top).
    auto yellowIn = [this](int fromX, int toX) {
        const std::vector<uint8_t> pixels = view->readPixels();
        int count = 0;
        for (int y = 100; y < 140; ++y)
            for (int x = fromX; x < toX; ++x) {
                const size_t i = (static_cast<size_t>(239 - y) * 320 + x) * 4;
                if (pixels[i] > 200 && pixels[i + 1] > 200 && pixels[i + 2] < 80) ++count;
            }
        return count;
    };
    bqtest::runFrames(1, 1.0f / 60);
    EXPECT_EQ(yellowIn(0, 320), 0) << "nothing typed yet";
    tap(160, 120);
    type("Ok!");
    bqtest::runFrames(1, 1.0f / 60);
    EXPECT_GT(yellowIn(60, 160), 20) << "the field draws the text";
    EXPECT_EQ(yellowIn(200, 320), 0) << "three letters stay in the box's left part";
    type("\n");
    ASSERT_FALSE(box->getImpl()->isEditing());
    bqtest::runFrames(1, 1.0f / 60);
    EXPECT_GT(yellowIn(60, 160), 20) << "the idle label draws the text";
    EXPECT_EQ(yellowIn(200, 320), 0);
}

} // namespace
