/*
 * Declares the pool that holds objects until their deferred release, and the manager that stacks
 * such pools. Objects go to the manager's current pool, and pushes and pops decide which one that
 * is.
 */
#ifndef TESSERA_BASE_TSAUTORELEASEPOOL_H
#define TESSERA_BASE_TSAUTORELEASEPOOL_H

#include "base/TSObject.h"

namespace tessera {

class TSArray;

/** Deferred releases: an object sits here once per pending autorelease. */
class TSAutoreleasePool : public TSObject {
public:
    TSAutoreleasePool();
    ~TSAutoreleasePool() override;

    void addObject(TSObject* object);
    void removeObject(TSObject* object);
    void clear();

    TSArray* getManagedObjectArray() const { return m_pManagedObjectArray; }

private:
    // Created in the constructor and deleted in the destructor; the getter hands it out without a
    // retain.
    TSArray* m_pManagedObjectArray;
};

/** The process-wide stack of autorelease pools. */
class AutoreleasePoolManager {
public:
    static AutoreleasePoolManager* sharedPoolManager();
    static void purgePoolManager();

    void push();
    void pop();
    void addObject(TSObject* object);
    void removeObject(TSObject* object);
    void clearAllPools();

    TSAutoreleasePool* getCurrentPool() const { return m_pCurReleasePool; }
    unsigned int getPoolCount() const;

    ~AutoreleasePoolManager();

private:
    AutoreleasePoolManager();

    TSArray* m_pReleasePoolStack;
    // Borrowed from the stack; null until the first push.
    TSAutoreleasePool* m_pCurReleasePool;
};

} // namespace tessera

#endif
