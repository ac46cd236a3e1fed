#ifndef TESSERA_INPUT_IMEDISPATCHER_H
#define TESSERA_INPUT_IMEDISPATCHER_H

#include "input/TSIMEDelegate.h"

namespace tessera {

/**
 * The road of keyboard text: the platform shell hands each typed text,
 * each backspace and the keyboard's show and hide notifications to the one
 * dispatcher, which passes text and backspaces to the attached delegate and
 * the notifications to every registered delegate (the newest registered
 * first). Main thread only. Once the process has torn the dispatcher down
 * at exit, every operation does nothing.
 */
class IMEDispatcher {
public:
    static IMEDispatcher* sharedDispatcher();

    /** `length` bytes of UTF-8 text for the attached delegate; nothing for null text or a length not above 0. */
    void dispatchInsertText(const char* text, int length);
    void dispatchDeleteBackward();

    void dispatchKeyboardWillShow(TSIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(TSIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(TSIMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(TSIMEKeyboardNotificationInfo& info);

    /** Whether `delegate` is the attached one. */
    bool isAttached(const TSIMEDelegate* delegate) const;
    /** Whether `delegate` is registered. */
    bool isRegistered(const TSIMEDelegate* delegate) const;

    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

protected:
    friend class TSIMEDelegate;

    IMEDispatcher();

    /** Registers a delegate (at the front); nothing for null or one already registered. */
    void addDelegate(TSIMEDelegate* delegate);
    /**
     * Attaches a registered delegate when the attached one (if any) agrees
     * to detach and the new one agrees to attach; the old one hears that it
     * was detached, the new one that it was attached.
     */
    bool attachDelegateWithIME(TSIMEDelegate* delegate);
    /** Detaches the attached delegate when it agrees to. */
    bool detachDelegateWithIME(TSIMEDelegate* delegate);
    /** Unregisters a delegate; when it was attached, none is attached afterwards (it is not told). */
    void removeDelegate(TSIMEDelegate* delegate);

    using Notification = void (TSIMEDelegate::*)(TSIMEKeyboardNotificationInfo&);
    void notifyAll(Notification notification, TSIMEKeyboardNotificationInfo& info);
};

} // namespace tessera

#endif
