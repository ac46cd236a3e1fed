#ifndef TESSERA_ACTIONS_INTERNAL_TSACTIONSUPPORT_H
#define TESSERA_ACTIONS_INTERNAL_TSACTIONSUPPORT_H

// Small steps shared by the action classes: creators, copies of inner
// actions and retained pointers.

#include <cfloat>

#include "core/TSObject.h"

namespace tessera {

/** A stored duration is never 0: normalised times divide by it. */
inline float tsNonZeroDuration(float duration)
{
    return duration == 0.0f ? FLT_EPSILON : duration;
}

/** A deep copy of an object, owned by the current autorelease pool; null for null. */
template <class T>
T* tsAutoreleasedCopy(T* object)
{
    return object ? static_cast<T*>(object->copy()->autorelease()) : nullptr;
}

/** Replaces a retained pointer, retaining the new object first. */
template <class T>
void tsAssignRetained(T*& slot, T* object)
{
    TS_SAFE_RETAIN(object);
    TS_SAFE_RELEASE(slot);
    slot = object;
}

/** A new action set up by its initialiser `init`, owned by the current autorelease pool. */
template <class T, class Init, class... Args>
T* tsCreateAutoreleased(Init init, Args... args)
{
    auto* action = new T();
    (action->*init)(args...);
    action->autorelease();
    return action;
}

} // namespace tessera

#endif
