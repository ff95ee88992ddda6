/*
 * Checks how the one shared IMEDispatcher passes text, deletions and keyboard notices to its
 * delegates. A delegate joins the dispatcher's list when constructed and leaves it when destroyed,
 * so tests stay independent as long as their delegates are locals. Text and deletions go to the
 * single attached delegate, while keyboard notices go to the whole list. The recording delegates
 * of a test write to one log, which lets a test compare the calls and their order across objects;
 * many tests clear it after attaching to drop the attach notice.
 */
#include "engine/foundation/IMEDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::IMEDelegate;
using engine::IMEDispatcher;
using engine::IMEKeyboardNotificationInfo;
using engine::Rect;

// A text-entry object that records, in one shared log, every call it gets: "a insert héllo".
class RecordingDelegate : public IMEDelegate {
public:
    // The log is held by reference and must outlive the delegate, so the tests declare it first.
    RecordingDelegate(std::string name, std::vector<std::string>& log) : _name(std::move(name)), _log(log) {}

    void insertText(const char* text, size_t length) override
    {
        content.append(text, length);
        // The string is built from pointer and length because the text need not be
        // null-terminated.
        record("insert " + std::string(text, length));
    }
    void deleteBackward() override
    {
        content.pop_back(); // undefined on empty text: the dispatcher must not ask for it
        record("delete");
    }
    const std::string& getContentText() override { return content; }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { recordKeyboard("willShow", info); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { recordKeyboard("didShow", info); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { recordKeyboard("willHide", info); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { recordKeyboard("didHide", info); }

    // Public so that a test can preset text without a logged insert.
    std::string content;
    // The answers given to the dispatcher when it asks whether this delegate may attach or detach;
    // a test sets one to false to refuse.
    bool canAttach = true;
    bool canDetach = true;
    // Optional action run inside a keyboard notice, used to change the delegate list while the
    // dispatcher is going through it.
    std::function<void()> onKeyboard;

protected:
    bool canAttachWithIME() override { return canAttach; }
    bool canDetachWithIME() override { return canDetach; }
    void didAttachWithIME() override { record("didAttach"); }
    void didDetachWithIME() override { record("didDetach"); }

private:
    void record(const std::string& what) { _log.push_back(_name + " " + what); }
    void recordKeyboard(const std::string& what, const IMEKeyboardNotificationInfo& info)
    {
        // The height is cut to a whole number to keep the log text simple: 216.0 is logged as
        // "216". Recording comes before the hook, so the notice is in the log whatever the hook
        // does.
        record(what + " " + std::to_string(static_cast<int>(info.end.size.height)));
        if (onKeyboard) onKeyboard();
    }

    std::string _name;
    std::vector<std::string>& _log;
};

using Log = std::vector<std::string>;

TEST(IMEDispatcher, StartsEmptyAndDelegatesJoinOnConstruction)
{
    IMEDispatcher* dispatcher = IMEDispatcher::getInstance();
    EXPECT_EQ(dispatcher, IMEDispatcher::getInstance());
    EXPECT_EQ(dispatcher->getAttachedDelegate(), nullptr);
    Log log;
    RecordingDelegate a("a", log);
    EXPECT_TRUE(dispatcher->hasDelegate(&a));
    // Joining the list is not attaching: a new delegate receives no text until it attaches, and
    // joining sends no notice.
    EXPECT_EQ(dispatcher->getAttachedDelegate(), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST(IMEDispatcher, AttachIsRefusedWhenTheDelegateDeclines)
{
    Log log;
    RecordingDelegate a("a", log);
    a.canAttach = false;
    // A refusal must have no side effects: nothing becomes attached and didAttach is not sent.
    EXPECT_FALSE(a.attachWithIME());
    EXPECT_EQ(IMEDispatcher::getInstance()->getAttachedDelegate(), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST(IMEDispatcher, AttachingASecondDelegateDetachesTheFirst)
{
    Log log;
    RecordingDelegate a("a", log);
    RecordingDelegate b("b", log);
    ASSERT_TRUE(a.attachWithIME());
    EXPECT_TRUE(a.attachWithIME()); // already attached: no second notice
    ASSERT_TRUE(b.attachWithIME());
    EXPECT_EQ(IMEDispatcher::getInstance()->getAttachedDelegate(), &b);
    // The old delegate is told it has been detached before the new one is told it is attached.
    EXPECT_EQ(log, (Log{"a didAttach", "a didDetach", "b didAttach"}));
}

TEST(IMEDispatcher, AttachIsRefusedWhileTheAttachedDelegateWillNotLeave)
{
    Log log;
    RecordingDelegate a("a", log);
    RecordingDelegate b("b", log);
    ASSERT_TRUE(a.attachWithIME());
    // This one refusal blocks both ways out, a takeover by b and a's own request to detach.
    // Neither may send a notice, so the log keeps just the first entry.
    a.canDetach = false;
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_FALSE(a.detachWithIME());
    EXPECT_EQ(IMEDispatcher::getInstance()->getAttachedDelegate(), &a);
    EXPECT_EQ(log, (Log{"a didAttach"}));
}

TEST(IMEDispatcher, DetachOnlyFromTheAttachedDelegate)
{
    Log log;
    RecordingDelegate a("a", log);
    RecordingDelegate b("b", log);
    EXPECT_FALSE(a.detachWithIME());
    ASSERT_TRUE(a.attachWithIME());
    // A request from a delegate that is not attached fails and must leave a attached, which the
    // next line relies on.
    EXPECT_FALSE(b.detachWithIME());
    EXPECT_TRUE(a.detachWithIME());
    EXPECT_EQ(IMEDispatcher::getInstance()->getAttachedDelegate(), nullptr);
    EXPECT_EQ(log, (Log{"a didAttach", "a didDetach"}));
}

TEST(IMEDispatcher, TextAndDeletionsReachOnlyTheAttachedDelegate)
{
    Log log;
    RecordingDelegate a("a", log);
    RecordingDelegate b("b", log);
    // The second delegate is attached so that passing text to the first in the list would be
    // noticed.
    ASSERT_TRUE(b.attachWithIME());
    log.clear();
    const std::string text = "h\xC3\xA9llo \xE2\x82\xAC"; // "héllo €": 10 bytes, 7 characters
    IMEDispatcher::getInstance()->dispatchInsertText(text.c_str(), text.size());
    IMEDispatcher::getInstance()->dispatchDeleteBackward();
    // The whole text arrives in one call. Only the log is compared for b, because its deletion
    // takes off one byte, not one character, and leaves the three-byte euro sign cut short.
    EXPECT_EQ(log, (Log{"b insert " + text, "b delete"}));
    EXPECT_TRUE(a.content.empty());
}

// Only the given length is passed: the text need not end at a null byte.
TEST(IMEDispatcher, InsertTextHonoursTheLength)
{
    Log log;
    RecordingDelegate a("a", log);
    ASSERT_TRUE(a.attachWithIME());
    // Length 2 out of 6 characters: reading on to the null byte would give "abcdef".
    IMEDispatcher::getInstance()->dispatchInsertText("abcdef", 2);
    EXPECT_EQ(a.content, "ab");
}

TEST(IMEDispatcher, NothingIsPassedWithoutTextOrAttachedDelegate)
{
    Log log;
    RecordingDelegate a("a", log);
    IMEDispatcher* dispatcher = IMEDispatcher::getInstance();
    dispatcher->dispatchInsertText("x", 1); // none attached
    // With text present, the missing attachment is the one thing that can stop the deletion; on
    // empty text it would be dropped anyway.
    a.content = "abc";
    dispatcher->dispatchDeleteBackward();
    ASSERT_TRUE(a.attachWithIME());
    log.clear();
    // A null pointer with a nonzero length and a valid pointer with length 0 are both dropped
    // before they reach the attached delegate.
    dispatcher->dispatchInsertText(nullptr, 3);
    dispatcher->dispatchInsertText("x", 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a.content, "abc");
}

// A delete on empty text never reaches the delegate; once there is text it does.
TEST(IMEDispatcher, DeleteOnEmptyTextIsNotPassedOn)
{
    Log log;
    RecordingDelegate a("a", log);
    ASSERT_TRUE(a.attachWithIME());
    log.clear();
    IMEDispatcher* dispatcher = IMEDispatcher::getInstance();
    dispatcher->dispatchDeleteBackward();
    dispatcher->dispatchInsertText("z", 1);
    dispatcher->dispatchDeleteBackward();
    // The first deletion removed "z", so this one meets empty text again and must be stopped;
    // passed on, it would call pop_back on an empty string.
    dispatcher->dispatchDeleteBackward();
    EXPECT_EQ(log, (Log{"a insert z", "a delete"}));
    EXPECT_TRUE(a.content.empty());
}

TEST(IMEDispatcher, MalformedUtf8IsLeftOut)
{
    struct Case {
        const char* name;
        std::string input;
        std::string passed; // empty: nothing reaches the delegate
    };
    // The bad bytes are dropped and the rest is joined. C0 AF spells '/' in two bytes instead of
    // one, ED A0 80 encodes the surrogate U+D800, F4 90 80 80 would be U+110000, and E2 82 lacks
    // its third byte. The literal "a\xFF" "b" is split because the hex escape would otherwise take
    // in the b.
    const Case cases[] = {
        {"stray byte", "a\xFF" "b", "ab"},
        {"lone continuation", "\x80x", "x"},
        {"cut-off sequence at the end", "ok\xE2\x82", "ok"},
        {"overlong slash", "\xC0\xAF", ""},
        {"surrogate", "\xED\xA0\x80!", "!"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", ""},
        {"four-byte emoji kept", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        RecordingDelegate a("a", log);
        ASSERT_TRUE(a.attachWithIME());
        log.clear();
        IMEDispatcher::getInstance()->dispatchInsertText(c.input.data(), c.input.size());
        EXPECT_EQ(a.content, c.passed);
        // What remains comes in a single insert even when bytes were dropped from the middle, and
        // if nothing remains there is no call, not an insert of empty text.
        EXPECT_EQ(log.size(), c.passed.empty() ? 0u : 1u);
    }
}

TEST(IMEDispatcher, KeyboardNotificationsReachEveryDelegateInListOrder)
{
    using Dispatch = void (IMEDispatcher::*)(IMEKeyboardNotificationInfo&);
    // Pointers to member functions let one loop body check the four notices, each paired with the
    // name its hook writes to the log.
    const std::pair<Dispatch, const char*> cases[] = {
        {&IMEDispatcher::dispatchKeyboardWillShow, "willShow"},
        {&IMEDispatcher::dispatchKeyboardDidShow, "didShow"},
        {&IMEDispatcher::dispatchKeyboardWillHide, "willHide"},
        {&IMEDispatcher::dispatchKeyboardDidHide, "didHide"},
    };
    Log log;
    RecordingDelegate a("a", log);
    RecordingDelegate b("b", log);
    // The attached delegate is the later one in the list, so the expected order, a before b, shows
    // that attachment gives no priority.
    ASSERT_TRUE(b.attachWithIME());
    for (const auto& [dispatch, hook] : cases) {
        SCOPED_TRACE(hook);
        log.clear();
        // The two heights differ, 200 and 216, so the log shows that the end rectangle was the one
        // read.
        IMEKeyboardNotificationInfo info{Rect(0, -200, 320, 200), Rect(0, 0, 320, 216), 0.25f};
        (IMEDispatcher::getInstance()->*dispatch)(info);
        EXPECT_EQ(log, (Log{std::string("a ") + hook + " 216", std::string("b ") + hook + " 216"}));
    }
}

TEST(IMEDispatcher, DestroyedDelegateLeavesListAndAttachment)
{
    Log log;
    RecordingDelegate survivor("s", log);
    auto doomed = std::make_unique<RecordingDelegate>("d", log);
    // Kept for comparison only; the object behind it is gone by the time hasDelegate receives the
    // address.
    const IMEDelegate* doomedAddress = doomed.get();
    ASSERT_TRUE(doomed->attachWithIME());
    doomed.reset();
    IMEDispatcher* dispatcher = IMEDispatcher::getInstance();
    EXPECT_EQ(dispatcher->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(dispatcher->hasDelegate(doomedAddress));
    log.clear();
    dispatcher->dispatchInsertText("x", 1);
    IMEKeyboardNotificationInfo info;
    dispatcher->dispatchKeyboardDidShow(info);
    // The insert left no trace, as nothing is attached, and the height is 0 because the info was
    // default-constructed.
    EXPECT_EQ(log, (Log{"s didShow 0"}));
    ASSERT_TRUE(survivor.attachWithIME()); // no call into the destroyed one on the way
    EXPECT_EQ(log.back(), "s didAttach");
}

// A delegate destroyed by an earlier one's hook during a notification is not called.
TEST(IMEDispatcher, DelegateDestroyedDuringANotificationIsSkipped)
{
    Log log;
    RecordingDelegate first("a", log);
    auto second = std::make_unique<RecordingDelegate>("b", log);
    RecordingDelegate third("c", log);
    // Captures the owning pointer by reference, so b is destroyed while the dispatcher is still
    // going through its list. The walk has to survive that removal: it must not call the destroyed
    // b, and it must still reach c.
    first.onKeyboard = [&second] { second.reset(); };
    IMEKeyboardNotificationInfo info;
    IMEDispatcher::getInstance()->dispatchKeyboardWillHide(info);
    EXPECT_EQ(log, (Log{"a willHide 0", "c willHide 0"}));
}

} // namespace
