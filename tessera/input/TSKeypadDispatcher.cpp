/*
 * Keeps keypad listeners as handlers in one array and calls them in order for each key. While
 * m_locked is set, addDelegate and removeDelegate only touch the two queues, so the array is never
 * changed under the running loop. The outermost dispatch unlocks and then replays the queues
 * through the ordinary add and remove code.
 */
#include "input/TSKeypadDispatcher.h"

#include "core/TSArray.h"

namespace tessera {

TSKeypadDispatcher::TSKeypadDispatcher()
    : m_delegates(new TSArray()), m_locked(false), m_toAdd(false), m_toRemove(false),
      m_handlersToAdd(tsValueArrayNew(8)), m_handlersToRemove(tsValueArrayNew(8))
{
    m_delegates->init();
}

TSKeypadDispatcher::~TSKeypadDispatcher()
{
    TS_SAFE_RELEASE(m_delegates);
    tsValueArrayFree(m_handlersToAdd);
    tsValueArrayFree(m_handlersToRemove);
}

void TSKeypadDispatcher::addDelegate(TSKeypadDelegate* delegate)
{
    if (!delegate)
        return;
    if (m_locked) {
        tsValueArrayAppendValueWithResize(m_handlersToAdd, delegate);
        m_toAdd = true;
        return;
    }
    m_delegates->addObject(TSKeypadHandler::create(delegate));
}

void TSKeypadDispatcher::removeDelegate(TSKeypadDelegate* delegate)
{
    if (!delegate)
        return;
    if (m_locked) {
        // A registration queued in this dispatch is simply dropped.
        if (tsValueArrayContainsValue(m_handlersToAdd, delegate)) {
            tsValueArrayRemoveValue(m_handlersToAdd, delegate);
            // Other registrations may still be waiting, so the flag follows what is left in the
            // queue.
            m_toAdd = m_handlersToAdd->num > 0;
            return;
        }
        tsValueArrayAppendValueWithResize(m_handlersToRemove, delegate);
        m_toRemove = true;
        return;
    }
    forceRemoveDelegate(delegate);
}

bool TSKeypadDispatcher::dispatchKeypadMSG(TSKeypadMSGType type)
{
    if (m_delegates->count() == 0)
        return false;
    // Inside a dispatch the list stays as it is; a nested dispatch leaves
    // the queues to the outermost one.
    const bool outermost = !m_locked;
    m_locked = true;
    for (TSObject* object : *m_delegates) {
        TSKeypadDelegate* delegate = static_cast<TSKeypadHandler*>(object)->getDelegate();
        if (type == kTypeBackClicked)
            delegate->keyBackClicked();
        else if (type == kTypeMenuClicked)
            delegate->keyMenuClicked();
    }
    if (!outermost)
        return true;
    // Unlocking must come before the replay: a locked addDelegate would append to the very queue
    // being walked.
    m_locked = false;

    // With A and B registered, removing and re-adding A in one dispatch gives B, A.
    if (m_toRemove) {
        m_toRemove = false;
        for (unsigned int i = 0; i < m_handlersToRemove->num; ++i)
            forceRemoveDelegate(static_cast<TSKeypadDelegate*>(m_handlersToRemove->arr[i]));
        tsValueArrayRemoveAllValues(m_handlersToRemove);
    }
    if (m_toAdd) {
        m_toAdd = false;
        for (unsigned int i = 0; i < m_handlersToAdd->num; ++i)
            addDelegate(static_cast<TSKeypadDelegate*>(m_handlersToAdd->arr[i]));
        tsValueArrayRemoveAllValues(m_handlersToAdd);
    }
    return true;
}

void TSKeypadDispatcher::forceRemoveDelegate(TSKeypadDelegate* delegate)
{
    for (unsigned int i = 0; i < m_delegates->count(); ++i) {
        auto* handler = static_cast<TSKeypadHandler*>(m_delegates->objectAtIndex(i));
        if (handler && handler->getDelegate() == delegate) {
            // Stopping at the first match leaves a delegate that was added twice registered once.
            m_delegates->removeObjectAtIndex(i);
            return;
        }
    }
}

} // namespace tessera
