#ifndef TESSERA_INPUT_TSIMEDELEGATE_H
#define TESSERA_INPUT_TSIMEDELEGATE_H

#include "core/TSGeometry.h"

namespace tessera {

/** A keyboard's appearance or disappearance: its rectangle before and after, and the animation's length. */
struct TSIMEKeyboardNotificationInfo {
    Rect begin;
    Rect end;
    /** Seconds. */
    float duration = 0.0f;
};

/**
 * Anything that can take keyboard text. A delegate is registered with the
 * IME dispatcher from its construction to its destruction; at most one
 * delegate at a time is attached to the keyboard and receives the typed
 * text, while every registered delegate hears the keyboard notifications.
 * The defaults refuse attaching and detaching and ignore everything.
 */
class TSIMEDelegate {
public:
    virtual ~TSIMEDelegate();

    /** Asks the dispatcher to attach this delegate; true when it is attached. */
    virtual bool attachWithIME();
    /** Asks the dispatcher to detach this delegate; true when it was detached. */
    virtual bool detachWithIME();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}
    /** `length` bytes of UTF-8 text were typed. */
    virtual void insertText(const char* /*text*/, int /*length*/) {}
    virtual void deleteBackward() {}
    /** The text the delegate holds (null by default). */
    virtual const char* getContentText() { return nullptr; }

    virtual void keyboardWillShow(TSIMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidShow(TSIMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardWillHide(TSIMEKeyboardNotificationInfo& /*info*/) {}
    virtual void keyboardDidHide(TSIMEKeyboardNotificationInfo& /*info*/) {}

protected:
    /** Registers the delegate with the dispatcher. */
    TSIMEDelegate();
};

} // namespace tessera

#endif
