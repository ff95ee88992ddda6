/*
 * Checks how a headless view passes text input on to an attached delegate: typed text, backspaces
 * and marked text go into the view's handlers and come out as delegate calls. The delegate logs
 * each notification and edit in heard and keeps the resulting text in content. Input counts only
 * while the keyboard is open, so tests call setIMEKeyboardState(true) before the input they expect
 * to arrive. Several then clear heard to drop the entries that opening adds.
 */
#include "engine/foundation/IMEDispatcher.h"
#include "engine/platform/linux/GLViewImpl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using engine::GLViewImpl;
using engine::IMEKeyboardNotificationInfo;
using engine::Rect;
using engine::ResolutionPolicy;

std::string describe(const Rect& r)
{
    char text[96];
    // %g prints whole floats without decimals, so the expected strings can say 64x0.
    std::snprintf(text, sizeof(text), "(%g,%g %gx%g)", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return text;
}

// An attached text-entry object recording what the view passes: "insert ab", "willShow (0,0 64x0) 0".
class RecordingDelegate : public engine::IMEDelegate {
public:
    // The length counts bytes, and both copies use it rather than a terminating null, so
    // multi-byte characters arrive unchanged.
    void insertText(const char* text, size_t length) override
    {
        content.append(text, length);
        heard.push_back("insert " + std::string(text, length));
    }
    void deleteBackward() override
    {
        // pop_back on an empty string is undefined, so this relies on the view dropping a
        // backspace when there is no text, which BackspaceDeletesAndIsDroppedOnEmptyText checks.
        content.pop_back();
        heard.emplace_back("delete");
    }
    const std::string& getContentText() override { return content; }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { record("willShow", info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { record("didShow", info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { record("willHide", info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { record("didHide", info); }

    std::string content;
    std::vector<std::string> heard;

private:
    void record(const std::string& what, const IMEKeyboardNotificationInfo& info)
    {
        // The keyboard frame does not move during a notification, so recording the end rectangle
        // alone loses nothing.
        EXPECT_TRUE(info.begin.equals(info.end)) << what;
        heard.push_back(what + " " + describe(info.end) + " " + std::to_string(info.duration));
    }
};

class TextInputTest : public testing::Test {
protected:
    void SetUp() override
    {
        view = GLViewImpl::createHeadless(64, 32);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(delegate.attachWithIME());
    }

    void type(const std::string& text) { view->handleTextInput(text.data(), text.size()); }

    GLViewImpl* view = nullptr;
    RecordingDelegate delegate;
};

// Each state is set twice but posts its will and did pair once, so four entries are expected, not
// eight.
TEST_F(TextInputTest, KeyboardStatePostsShowAndHideOnce)
{
    view->setIMEKeyboardState(true);
    view->setIMEKeyboardState(true);
    EXPECT_TRUE(view->isKeyboardShown());
    // Zero-height strip along the bottom; the caret a 12-point font above it, y down from the top.
    EXPECT_EQ(describe(view->getCaretRect()), "(0,20 64x0)");
    view->setIMEKeyboardState(false);
    view->setIMEKeyboardState(false);
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_TRUE(view->getCaretRect().equals(Rect::ZERO));
    const std::string strip = " (0,0 64x0) 0.000000";
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"willShow" + strip, "didShow" + strip,
                                                         "willHide" + strip, "didHide" + strip}));
}

// A design area cropped below the frame: the strip reaches down to its bottom, in design units.
TEST_F(TextInputTest, KeyboardFrameIsInDesignUnits)
{
    // Filling takes the larger of 64 / 16 = 4 and 32 / 16 = 2. The design is then 64 pixels high
    // in a 32-pixel frame, with 16 hidden below; those 16 pixels are the strip's height of 4
    // design units.
    view->setDesignResolutionSize(16, 16, ResolutionPolicy::FILL_CROP); // scale 4, viewport y -16
    ASSERT_EQ(describe(view->getViewPortRect()), "(0,-16 64x64)");
    view->setIMEKeyboardState(true);
    ASSERT_EQ(delegate.heard.size(), 2u);
    EXPECT_EQ(delegate.heard[0], "willShow (0,0 16x4) 0.000000");
}

TEST_F(TextInputTest, TextReachesTheDelegateOnlyWhileTheKeyboardIsOpen)
{
    type("early");
    view->handleDeleteBackward();
    view->setIMEKeyboardState(true);
    // Clearing after the opening makes front() the first insert; an early text that slipped
    // through would still show in content.
    delegate.heard.clear();
    type("\xC3\xA9t\xC3\xA9"); // "été": 5 bytes
    view->setIMEKeyboardState(false);
    type("late");
    EXPECT_EQ(delegate.heard.front(), "insert \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(delegate.content, "\xC3\xA9t\xC3\xA9");
}

TEST_F(TextInputTest, BackspaceDeletesAndIsDroppedOnEmptyText)
{
    view->setIMEKeyboardState(true);
    delegate.heard.clear();
    type("ab");
    for (int i = 0; i < 3; ++i) view->handleDeleteBackward();
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"insert ab", "delete", "delete"}));
    EXPECT_TRUE(delegate.content.empty());
}

TEST_F(TextInputTest, MalformedInputIsLeftOut)
{
    view->setIMEKeyboardState(true);
    // The bytes FF and FE never occur in UTF-8, and E2 82 is a three-byte character cut short. The
    // literal is split because the b would otherwise be read as part of the hex escape.
    type("a\xFF\xFE" "b\xE2\x82");
    EXPECT_EQ(delegate.content, "ab");
}

// Typing or deleting drops the text being composed; committing inserts it once.
TEST_F(TextInputTest, MarkedTextIsDroppedOrCommitted)
{
    view->setIMEKeyboardState(true);
    delegate.heard.clear();
    view->handleMarkedText("ni");
    type("\xE4\xBD\xA0"); // the composed character replaces the marked text
    // Typing has already dropped the marked text, so this commit inserts nothing.
    view->unmarkText();
    view->handleMarkedText("x");
    // Drops the marked x, and the backspace still reaches the delegate as a delete.
    view->handleDeleteBackward();
    view->unmarkText();
    view->handleMarkedText("ok");
    view->unmarkText();
    view->unmarkText();
    view->handleMarkedText("gone");
    // Empty marked text clears the composition, leaving the next commit nothing to insert.
    view->handleMarkedText("");
    view->unmarkText();
    EXPECT_EQ(delegate.heard, (std::vector<std::string>{"insert \xE4\xBD\xA0", "delete", "insert ok"}));
}

TEST_F(TextInputTest, ClosingTheKeyboardCommitsMarkedText)
{
    view->setIMEKeyboardState(true);
    view->handleMarkedText("ka");
    delegate.heard.clear();
    view->setIMEKeyboardState(false);
    ASSERT_EQ(delegate.heard.size(), 3u);
    // The commit must come before willHide, since text is refused once the keyboard is closed.
    EXPECT_EQ(delegate.heard[0], "insert ka");
    EXPECT_EQ(delegate.heard[1].rfind("willHide", 0), 0u);
}

} // namespace
