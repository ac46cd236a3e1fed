#ifndef TESSERA_KEYPAD_DISPATCHER_TSKEYPADDISPATCHER_H
#define TESSERA_KEYPAD_DISPATCHER_TSKEYPADDISPATCHER_H

#include "core/TSObject.h"
#include "core/tsObjectArray.h"
#include "input/TSKeypadDelegate.h"

namespace tessera {

class TSArray;

/**
 * The list of keypad listeners. This platform delivers no key events, so the
 * dispatcher only keeps the list; while `locked` (during a future delivery)
 * additions and removals are queued.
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
