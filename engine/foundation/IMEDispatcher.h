// engine::IMEDispatcher: relays the platform keyboard's text, deletions and show/hide notices to IME delegates.
#pragma once

#include "engine/foundation/IMEDelegate.h"

#include <cstddef>
#include <list>

namespace engine {

class IMEDispatcher {
public:
    // Made on first call; destroyed at process exit.
    static IMEDispatcher* getInstance();
    // False once the instance has been destroyed at process exit.
    static bool isAlive();

    // To the attached delegate only; null or empty text is dropped, malformed UTF-8 bytes are left out.
    void dispatchInsertText(const char* text, size_t length);
    // To the attached delegate only, and only while its content text is not empty.
    void dispatchDeleteBackward();
    // To every delegate of the list, in list order.
    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

    // The delegate that receives typed text, or null.
    IMEDelegate* getAttachedDelegate() const { return _attached; }
    bool hasDelegate(const IMEDelegate* delegate) const;

private:
    friend class IMEDelegate;
    using KeyboardHook = void (IMEDelegate::*)(IMEKeyboardNotificationInfo&);

    IMEDispatcher();
    ~IMEDispatcher();
    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

    void addDelegate(IMEDelegate* delegate);
    // Also detaches it, without calling into it: it may be half destroyed.
    void removeDelegate(IMEDelegate* delegate);
    // A listed delegate that agrees, after the attached one (if any) agreed to leave.
    bool attachDelegateWithIME(IMEDelegate* delegate);
    bool detachDelegateWithIME(IMEDelegate* delegate);
    void dispatchKeyboardNotification(KeyboardHook hook, IMEKeyboardNotificationInfo& info);

    std::list<IMEDelegate*> _delegates;
    IMEDelegate* _attached = nullptr;
};

} // namespace engine
