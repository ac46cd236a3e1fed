/*
 * Keeps the list of keypad delegates, each wrapped in a TSKeypadHandler. While the dispatcher is
 * locked, adding and removing only queue the delegate pointer and raise a flag, so the list keeps
 * its contents and indexes; unlocked, both change the list at once.
 */
#include "keypad_dispatcher/TSKeypadDispatcher.h"

#include "base/TSArray.h"

namespace tessera {

TSKeypadDispatcher::TSKeypadDispatcher()
    : m_pDelegates(new TSArray()), m_bLocked(false), m_bToAdd(false), m_bToRemove(false),
      m_pHandlersToAdd(tsValueArrayNew(8)), m_pHandlersToRemove(tsValueArrayNew(8))
{
    m_pDelegates->init();
}

TSKeypadDispatcher::~TSKeypadDispatcher()
{
    TS_SAFE_RELEASE(m_pDelegates);
    tsValueArrayFree(m_pHandlersToAdd);
    tsValueArrayFree(m_pHandlersToRemove);
}

void TSKeypadDispatcher::addDelegate(TSKeypadDelegate* delegate)
{
    if (!delegate)
        return;
    if (m_bLocked) {
        tsValueArrayAppendValueWithResize(m_pHandlersToAdd, delegate);
        m_bToAdd = true;
        return;
    }
    m_pDelegates->addObject(TSKeypadHandler::create(delegate));
}

void TSKeypadDispatcher::removeDelegate(TSKeypadDelegate* delegate)
{
    if (!delegate)
        return;
    if (m_bLocked) {
        tsValueArrayAppendValueWithResize(m_pHandlersToRemove, delegate);
        m_bToRemove = true;
        return;
    }
    forceRemoveDelegate(delegate);
}

void TSKeypadDispatcher::forceRemoveDelegate(TSKeypadDelegate* delegate)
{
    // Matches on the wrapped delegate and stops at the first hit: a delegate added twice loses one
    // registration per call, and an unknown one changes nothing.
    for (unsigned int i = 0; i < m_pDelegates->count(); ++i) {
        auto* handler = static_cast<TSKeypadHandler*>(m_pDelegates->objectAtIndex(i));
        if (handler && handler->getDelegate() == delegate) {
            m_pDelegates->removeObjectAtIndex(i);
            return;
        }
    }
}

} // namespace tessera
