/*
 * Routes keyboard input by two pieces of state: a list of delegates and a pointer to the one that
 * is attached. Typed text and deletions go to the attached delegate alone, text after a UTF-8
 * check, while show and hide notices go through the list. Delegates join the list when constructed
 * and leave it when destroyed; attaching is refused outside the list, and leaving it clears the
 * attachment.
 */
#include "engine/foundation/IMEDispatcher.h"

#include "engine/foundation/ConvertUTF.h"
#include "engine/foundation/Log.h"

#include <algorithm>
#include <string>
#include <vector>

namespace engine {

namespace {

// Kept outside the instance so it can be read without creating one; it is also false before the
// first getInstance call.
bool s_alive = false;

// Length of the sequence a lead byte announces; the legality check rejects bad leads.
int sequenceLength(UTF8 lead)
{
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// The well-formed sequences of the text, in order; returns whether anything was left out.
bool keepWellFormedUTF8(const char* text, size_t length, std::string& out)
{
    const auto* bytes = reinterpret_cast<const UTF8*>(text);
    bool dropped = false;
    size_t i = 0;
    while (i < length) {
        const int n = sequenceLength(bytes[i]);
        // The remaining length is tested first, so the legality check stays inside the text.
        if (static_cast<size_t>(n) <= length - i && isLegalUTF8(bytes + i, n)) {
            out.append(text + i, static_cast<size_t>(n));
            i += static_cast<size_t>(n);
        } else {
            dropped = true;
            // Advances one byte, not n: in E2 41 the lead announces three bytes, yet only E2 is
            // dropped and the 41 is kept.
            ++i;
        }
    }
    return dropped;
}

} // namespace

IMEDispatcher* IMEDispatcher::getInstance()
{
    static IMEDispatcher instance;
    return &instance;
}

bool IMEDispatcher::isAlive()
{
    return s_alive;
}

IMEDispatcher::IMEDispatcher()
{
    s_alive = true;
}

IMEDispatcher::~IMEDispatcher()
{
    _delegates.clear();
    _attached = nullptr;
    s_alive = false;
}

bool IMEDispatcher::hasDelegate(const IMEDelegate* delegate) const
{
    return std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end();
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate)
{
    if (delegate != nullptr && !hasDelegate(delegate)) _delegates.push_back(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate)
{
    if (_attached == delegate) _attached = nullptr;
    _delegates.remove(delegate);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate)
{
    if (delegate == nullptr || !hasDelegate(delegate)) return false;
    // Attaching again succeeds without running the hooks a second time.
    if (_attached == delegate) return true;
    if (!delegate->canAttachWithIME()) return false;
    if (_attached != nullptr) {
        // Both delegates are asked before anything changes, so a refusal keeps the current
        // attachment.
        if (!_attached->canDetachWithIME()) return false;
        IMEDelegate* previous = _attached;
        // Cleared before the hook runs, so the previous delegate already finds itself detached
        // inside didDetachWithIME.
        _attached = nullptr;
        previous->didDetachWithIME();
    }
    _attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate)
{
    if (delegate == nullptr || _attached != delegate) return false;
    if (!delegate->canDetachWithIME()) return false;
    _attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t length)
{
    if (text == nullptr || length == 0 || _attached == nullptr) return;
    std::string wellFormed;
    if (!keepWellFormedUTF8(text, length, wellFormed)) {
        // Well-formed text is passed on in the caller's own buffer; the filtered copy serves only
        // when bytes were dropped.
        _attached->insertText(text, length);
        return;
    }
    log("IMEDispatcher: malformed UTF-8 left out of typed text");
    // When no byte survives, the delegate is not called.
    if (!wellFormed.empty()) _attached->insertText(wellFormed.data(), wellFormed.size());
}

// Nothing to delete: a delegate never has to guard against erasing from empty text.
void IMEDispatcher::dispatchDeleteBackward()
{
    if (_attached == nullptr || _attached->getContentText().empty()) return;
    _attached->deleteBackward();
}

// Over a copy, skipping delegates a hook removed (or destroyed) on the way.
void IMEDispatcher::dispatchKeyboardNotification(KeyboardHook hook, IMEKeyboardNotificationInfo& info)
{
    // Hooks may create or destroy delegates and so change the list during the loop. One added
    // meanwhile is not in the copy and misses this notice.
    const std::vector<IMEDelegate*> snapshot(_delegates.begin(), _delegates.end());
    for (IMEDelegate* delegate : snapshot) {
        // The lookup compares addresses without touching the object, so it works for a delegate
        // already destroyed.
        if (delegate != nullptr && hasDelegate(delegate)) (delegate->*hook)(info);
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info)
{
    dispatchKeyboardNotification(&IMEDelegate::keyboardWillShow, info);
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info)
{
    dispatchKeyboardNotification(&IMEDelegate::keyboardDidShow, info);
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info)
{
    dispatchKeyboardNotification(&IMEDelegate::keyboardWillHide, info);
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info)
{
    dispatchKeyboardNotification(&IMEDelegate::keyboardDidHide, info);
}

} // namespace engine
