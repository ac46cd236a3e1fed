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
        tsValueArrayAppendValueWithResize(m_handlersToRemove, delegate);
        m_toRemove = true;
        return;
    }
    forceRemoveDelegate(delegate);
}

void TSKeypadDispatcher::forceRemoveDelegate(TSKeypadDelegate* delegate)
{
    for (unsigned int i = 0; i < m_delegates->count(); ++i) {
        auto* handler = static_cast<TSKeypadHandler*>(m_delegates->objectAtIndex(i));
        if (handler && handler->getDelegate() == delegate) {
            m_delegates->removeObjectAtIndex(i);
            return;
        }
    }
}

} // namespace tessera
