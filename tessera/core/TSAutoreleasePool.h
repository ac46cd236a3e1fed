/*
 * Declares a pool that holds objects until their deferred release and the single manager that
 * stacks such pools. Pushes and pops should be paired, because objects go to whichever pool is on
 * top.
 */
#ifndef TESSERA_BASE_TSAUTORELEASEPOOL_H
#define TESSERA_BASE_TSAUTORELEASEPOOL_H

#include "core/TSObject.h"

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

    TSArray* getManagedObjectArray() const { return m_managedObjectArray; }

private:
    // Created by the constructor and deleted by the destructor.
    TSArray* m_managedObjectArray;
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

    TSAutoreleasePool* getCurrentPool() const { return m_curReleasePool; }
    unsigned int getPoolCount() const;

    ~AutoreleasePoolManager();

private:
    AutoreleasePoolManager();

    TSArray* m_releasePoolStack;
    // Not retained: it points at the top of the stack, which owns the pool, and is null until the
    // first push.
    TSAutoreleasePool* m_curReleasePool;
};

} // namespace tessera

#endif
