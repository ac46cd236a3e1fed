#ifndef TESSERA_KEYPAD_DISPATCHER_TSKEYPADDISPATCHER_H
#define TESSERA_KEYPAD_DISPATCHER_TSKEYPADDISPATCHER_H

#include "core/TSObject.h"
#include "core/tsObjectArray.h"
#include "input/TSKeypadDelegate.h"

namespace tessera {

class TSArray;

/** The keys a keypad message tells of. */
enum TSKeypadMSGType {
    kTypeBackClicked = 1,
    kTypeMenuClicked,
};

/**
 * The list of keypad listeners. The platform delivers no key events of its
 * own; dispatchKeypadMSG hands a key to every listener (the shell's scripted
 * back key). While a dispatch runs, additions and removals are queued and
 * applied after it, removals first.
 */
class TSKeypadDispatcher : public TSObject {
public:
    TSKeypadDispatcher();
    ~TSKeypadDispatcher() override;
    TSKeypadDispatcher(const TSKeypadDispatcher&) = delete;
    TSKeypadDispatcher& operator=(const TSKeypadDispatcher&) = delete;

    /** Appends a handler for `delegate` (duplicates allowed); null does nothing. */
    void addDelegate(TSKeypadDelegate* delegate);
    /** Removes the first handler of `delegate`; null or unknown delegates do nothing. */
    void removeDelegate(TSKeypadDelegate* delegate);

    /**
     * Calls keyBackClicked or keyMenuClicked on every listener registered
     * when the dispatch starts, in registration order. Returns false when
     * there was none.
     */
    bool dispatchKeypadMSG(TSKeypadMSGType type);

    /** The handlers (TSKeypadHandler), in registration order. */
    TSArray* getDelegates() const { return m_delegates; }

private:
    void forceRemoveDelegate(TSKeypadDelegate* delegate);

    TSArray* m_delegates;
    bool m_locked;
    bool m_toAdd;
    bool m_toRemove;
    tsValueArray* m_handlersToAdd;
    tsValueArray* m_handlersToRemove;
};

} // namespace tessera

#endif
