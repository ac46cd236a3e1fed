#include "input/IMEDispatcher.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tessera {

namespace {

/** The dispatcher's state: made on first use, gone when the process tears the dispatcher down. */
struct DispatcherState {
    /** Registered delegates, the newest first; not owned. */
    std::vector<TSIMEDelegate*> delegates;
    TSIMEDelegate* attached = nullptr;
};

DispatcherState* s_state = nullptr;
bool s_tornDown = false;

/** Run at process exit: the state goes, and is not made again. */
void tearDown()
{
    delete s_state;
    s_state = nullptr;
    s_tornDown = true;
}

bool registered(const DispatcherState* state, const TSIMEDelegate* delegate)
{
    return std::find(state->delegates.begin(), state->delegates.end(), delegate) != state->delegates.end();
}

} // namespace

// ---------------------------------------------------------------------------
// TSIMEDelegate

TSIMEDelegate::TSIMEDelegate()
{
    IMEDispatcher::sharedDispatcher()->addDelegate(this);
}

TSIMEDelegate::~TSIMEDelegate()
{
    IMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool TSIMEDelegate::attachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool TSIMEDelegate::detachWithIME()
{
    return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

// ---------------------------------------------------------------------------
// IMEDispatcher

IMEDispatcher* IMEDispatcher::sharedDispatcher()
{
    // The object itself stays (it holds nothing); its state is torn down at
    // exit, in order with the destruction of static objects made before.
    static IMEDispatcher* s_dispatcher = [] {
        auto* dispatcher = new IMEDispatcher();
        std::atexit(tearDown);
        return dispatcher;
    }();
    return s_dispatcher;
}

IMEDispatcher::IMEDispatcher()
{
    if (!s_tornDown && !s_state) {
        s_state = new DispatcherState();
    }
}

void IMEDispatcher::addDelegate(TSIMEDelegate* delegate)
{
    if (!s_state || !delegate || registered(s_state, delegate)) {
        return;
    }
    s_state->delegates.insert(s_state->delegates.begin(), delegate);
}

void IMEDispatcher::removeDelegate(TSIMEDelegate* delegate)
{
    if (!s_state || !delegate) {
        return;
    }
    auto found = std::find(s_state->delegates.begin(), s_state->delegates.end(), delegate);
    if (found == s_state->delegates.end()) {
        return;
    }
    if (s_state->attached == delegate) {
        s_state->attached = nullptr;
    }
    s_state->delegates.erase(found);
}

bool IMEDispatcher::attachDelegateWithIME(TSIMEDelegate* delegate)
{
    if (!s_state || !delegate || !registered(s_state, delegate)) {
        return false;
    }
    if (TSIMEDelegate* current = s_state->attached) {
        if (!current->canDetachWithIME() || !delegate->canAttachWithIME()) {
            return false;
        }
        s_state->attached = nullptr;
        current->didDetachWithIME();
    } else if (!delegate->canAttachWithIME()) {
        return false;
    }
    // The calls above may have unregistered it.
    if (!s_state || !registered(s_state, delegate)) {
        return false;
    }
    s_state->attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(TSIMEDelegate* delegate)
{
    if (!s_state || !delegate || s_state->attached != delegate || !delegate->canDetachWithIME()) {
        return false;
    }
    s_state->attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, int length)
{
    if (s_state && text && length > 0 && s_state->attached) {
        s_state->attached->insertText(text, length);
    }
}

void IMEDispatcher::dispatchDeleteBackward()
{
    if (s_state && s_state->attached) {
        s_state->attached->deleteBackward();
    }
}

bool IMEDispatcher::isAttached(const TSIMEDelegate* delegate) const
{
    return s_state && delegate && s_state->attached == delegate;
}

bool IMEDispatcher::isRegistered(const TSIMEDelegate* delegate) const
{
    return s_state && delegate && registered(s_state, delegate);
}

void IMEDispatcher::notifyAll(Notification notification, TSIMEKeyboardNotificationInfo& info)
{
    if (!s_state) {
        return;
    }
    // A delegate may register or unregister others while it is told: each
    // one of the list as it was is told only while it is still registered.
    const std::vector<TSIMEDelegate*> delegates = s_state->delegates;
    for (TSIMEDelegate* delegate : delegates) {
        if (s_state && registered(s_state, delegate)) {
            (delegate->*notification)(info);
        }
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(TSIMEKeyboardNotificationInfo& info)
{
    notifyAll(&TSIMEDelegate::keyboardWillShow, info);
}

void IMEDispatcher::dispatchKeyboardDidShow(TSIMEKeyboardNotificationInfo& info)
{
    notifyAll(&TSIMEDelegate::keyboardDidShow, info);
}

void IMEDispatcher::dispatchKeyboardWillHide(TSIMEKeyboardNotificationInfo& info)
{
    notifyAll(&TSIMEDelegate::keyboardWillHide, info);
}

void IMEDispatcher::dispatchKeyboardDidHide(TSIMEKeyboardNotificationInfo& info)
{
    notifyAll(&TSIMEDelegate::keyboardDidHide, info);
}

} // namespace tessera
