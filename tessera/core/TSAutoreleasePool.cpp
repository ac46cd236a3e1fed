/*
 * Delays releases by parking objects in arrays until a pool is cleared. The manager keeps the
 * pools on a stack and sends new objects to the top one, creating the first pool on demand. Each
 * object's m_autoreleaseCount tracks its pending entries and has to stay in step with the pool
 * arrays.
 */
#include "core/TSAutoreleasePool.h"

#include "core/TSArray.h"

namespace tessera {

namespace {
AutoreleasePoolManager* s_poolManager = nullptr;
}

TSAutoreleasePool::TSAutoreleasePool() : m_managedObjectArray(new TSArray())
{
    m_managedObjectArray->initWithCapacity(1);
}

TSAutoreleasePool::~TSAutoreleasePool()
{
    delete m_managedObjectArray;
}

void TSAutoreleasePool::addObject(TSObject* object)
{
    // The array must retain the object before the release below, or an object with a single
    // reference would be destroyed here. The net effect is that the caller's reference passes to
    // the pool.
    m_managedObjectArray->addObject(object);
    ++object->m_autoreleaseCount;
    object->release();
}

void TSAutoreleasePool::removeObject(TSObject* object)
{
    for (unsigned int i = 0; i < object->m_autoreleaseCount; ++i)
        m_managedObjectArray->removeObject(object, false);
}

void TSAutoreleasePool::clear()
{
    const unsigned int count = m_managedObjectArray->count();
    if (count == 0)
        return;
    // Lower every pending count first, so that objects destroyed by the
    // releases below do not try to leave the pool again.
    for (unsigned int i = count; i-- > 0;) {
        TSObject* object = m_managedObjectArray->objectAtIndex(i);
        if (!object)
            break;
        // An object added twice has two entries, so it is lowered twice here and released twice
        // below.
        --object->m_autoreleaseCount;
    }
    m_managedObjectArray->removeAllObjects();
}

AutoreleasePoolManager* AutoreleasePoolManager::sharedPoolManager()
{
    if (!s_poolManager)
        s_poolManager = new AutoreleasePoolManager();
    return s_poolManager;
}

void AutoreleasePoolManager::purgePoolManager()
{
    // The pointer stays set during the delete, so sharedPoolManager called from a dying object
    // still returns this manager instead of making another.
    delete s_poolManager;
    s_poolManager = nullptr;
}

AutoreleasePoolManager::AutoreleasePoolManager() : m_releasePoolStack(new TSArray()), m_curReleasePool(nullptr)
{
    m_releasePoolStack->initWithCapacity(1);
}

AutoreleasePoolManager::~AutoreleasePoolManager()
{
    clearAllPools();
    // With no current pool, removeObject does nothing while the pools are torn down.
    m_curReleasePool = nullptr;
    if (m_releasePoolStack->count() > 0)
        m_releasePoolStack->removeObjectAtIndex(0);
    delete m_releasePoolStack;
}

unsigned int AutoreleasePoolManager::getPoolCount() const
{
    return m_releasePoolStack->count();
}

void AutoreleasePoolManager::push()
{
    auto* pool = new TSAutoreleasePool();
    m_curReleasePool = pool;
    m_releasePoolStack->addObject(pool);
    // The stack retains the pool, so dropping the creation reference leaves the stack as its only
    // owner.
    pool->release();
}

void AutoreleasePoolManager::pop()
{
    if (!m_curReleasePool)
        return;
    const unsigned int depth = m_releasePoolStack->count();
    m_curReleasePool->clear();
    // The bottom pool is emptied but kept. At depth 3, index 2 is removed and index 1 becomes
    // current; at depth 1 the current pool stays.
    if (depth >= 2) {
        m_releasePoolStack->removeObjectAtIndex(depth - 1);
        m_curReleasePool = static_cast<TSAutoreleasePool*>(m_releasePoolStack->objectAtIndex(depth - 2));
    }
}

void AutoreleasePoolManager::addObject(TSObject* object)
{
    if (!m_curReleasePool)
        push();
    m_curReleasePool->addObject(object);
}

void AutoreleasePoolManager::removeObject(TSObject* object)
{
    if (m_curReleasePool)
        m_curReleasePool->removeObject(object);
}

void AutoreleasePoolManager::clearAllPools()
{
    for (TSObject* pool : *m_releasePoolStack) {
        if (!pool)
            break;
        static_cast<TSAutoreleasePool*>(pool)->clear();
    }
}

} // namespace tessera
