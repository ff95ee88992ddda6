// engine::IMEDelegate: the interface of an object that takes text from the keyboard through the IME dispatcher.
#pragma once

#include "engine/foundation/Geometry.h"

#include <cstddef>
#include <string>

namespace engine {

// The keyboard's frames before and after a show or hide, in GL-view design units, origin bottom left.
struct IMEKeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f; // seconds of the keyboard's animation
};

class IMEDelegate {
public:
    // Leaves the dispatcher, so it never keeps a pointer to a destroyed delegate.
    virtual ~IMEDelegate();

    // Asks the dispatcher to send typed text here; false when refused.
    [[nodiscard]] virtual bool attachWithIME();
    // Asks the dispatcher to stop sending typed text here; false when refused or not attached.
    [[nodiscard]] virtual bool detachWithIME();

    // Typed text: UTF-8 bytes, not null-terminated, length in bytes.
    virtual void insertText(const char* text, size_t length) = 0;
    virtual void deleteBackward() = 0;
    // The text held so far; the dispatcher sends no deletion while it is empty.
    virtual const std::string& getContentText() = 0;

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& /*info*/) {}

protected:
    // Joins the dispatcher's list, so keyboard notifications reach it from the start.
    IMEDelegate();
    IMEDelegate(const IMEDelegate&) = delete;
    IMEDelegate& operator=(const IMEDelegate&) = delete;

    friend class IMEDispatcher;
    // Asked before attaching and before detaching; both true by default.
    virtual bool canAttachWithIME() { return true; }
    virtual bool canDetachWithIME() { return true; }
    // Told after attaching and after detaching.
    virtual void didAttachWithIME() {}
    virtual void didDetachWithIME() {}
};

} // namespace engine
