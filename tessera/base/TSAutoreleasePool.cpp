/*
 * Delays releases by parking objects in the pool on top of a stack until that pool is cleared. The
 * manager passes each object to its current pool, which takes over the caller's reference and
 * counts the entry in the object itself. Popping clears the current pool and returns to the one
 * below, but the bottom pool stays in place for reuse.
 */
#include "base/TSAutoreleasePool.h"

#include "base/TSArray.h"

namespace tessera {

namespace {
AutoreleasePoolManager* s_poolManager = nullptr;
}

TSAutoreleasePool::TSAutoreleasePool()
    : m_pManagedObjectArray(new TSArray())
{
    m_pManagedObjectArray->initWithCapacity(1);
}

TSAutoreleasePool::~TSAutoreleasePool()
{
    delete m_pManagedObjectArray;
}

void TSAutoreleasePool::addObject(TSObject* object)
{
    // Added before the release below, so the array already holds the object when the caller's
    // reference goes.
    m_pManagedObjectArray->addObject(object);
    ++object->m_uAutoReleaseCount;
    object->release();
}

void TSAutoreleasePool::removeObject(TSObject* object)
{
    // An object autoreleased three times has three entries, so one removal is made per pending
    // count.
    for (unsigned int i = 0; i < object->m_uAutoReleaseCount; ++i)
        m_pManagedObjectArray->removeObject(object, false);
}

void TSAutoreleasePool::clear()
{
    const unsigned int count = m_pManagedObjectArray->count();
    if (count == 0)
        return;
    // Lower every pending count first, so that objects destroyed by the
    // releases below do not try to leave the pool again.
    for (unsigned int i = count; i-- > 0;) {
        TSObject* object = m_pManagedObjectArray->objectAtIndex(i);
        if (!object)
            break;
        --object->m_uAutoReleaseCount;
    }
    m_pManagedObjectArray->removeAllObjects();
}

AutoreleasePoolManager* AutoreleasePoolManager::sharedPoolManager()
{
    // Created on first use, and again if asked for after a purge.
    if (!s_poolManager)
        s_poolManager = new AutoreleasePoolManager();
    return s_poolManager;
}

void AutoreleasePoolManager::purgePoolManager()
{
    delete s_poolManager;
    s_poolManager = nullptr;
}

AutoreleasePoolManager::AutoreleasePoolManager()
    : m_pReleasePoolStack(new TSArray())
    , m_pCurReleasePool(nullptr)
{
    m_pReleasePoolStack->initWithCapacity(1);
}

AutoreleasePoolManager::~AutoreleasePoolManager()
{
    clearAllPools();
    m_pCurReleasePool = nullptr;
    if (m_pReleasePoolStack->count() > 0)
        m_pReleasePoolStack->removeObjectAtIndex(0);
    delete m_pReleasePoolStack;
}

unsigned int AutoreleasePoolManager::getPoolCount() const
{
    return m_pReleasePoolStack->count();
}

void AutoreleasePoolManager::push()
{
    auto* pool = new TSAutoreleasePool();
    m_pCurReleasePool = pool;
    m_pReleasePoolStack->addObject(pool);
    // Drops the creation reference, leaving the stack as the pool's owner; m_pCurReleasePool only
    // borrows it.
    pool->release();
}

void AutoreleasePoolManager::pop()
{
    if (!m_pCurReleasePool)
        return;
    const unsigned int depth = m_pReleasePoolStack->count();
    m_pCurReleasePool->clear();
    // With three pools, index 2 is removed and index 1 becomes current. A single pool is only
    // emptied.
    if (depth >= 2) {
        m_pReleasePoolStack->removeObjectAtIndex(depth - 1);
        m_pCurReleasePool = static_cast<TSAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(depth - 2));
    }
}

void AutoreleasePoolManager::addObject(TSObject* object)
{
    // Without a pool one is pushed first, so an autorelease needs no earlier push.
    if (!m_pCurReleasePool)
        push();
    m_pCurReleasePool->addObject(object);
}

void AutoreleasePoolManager::removeObject(TSObject* object)
{
    if (m_pCurReleasePool)
        m_pCurReleasePool->removeObject(object);
}

void AutoreleasePoolManager::clearAllPools()
{
    for (TSObject* pool : *m_pReleasePoolStack) {
        if (!pool)
            break;
        static_cast<TSAutoreleasePool*>(pool)->clear();
    }
}

} // namespace tessera
