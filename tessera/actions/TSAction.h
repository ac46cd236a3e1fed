#ifndef TESSERA_ACTIONS_TSACTION_H
#define TESSERA_ACTIONS_TSACTION_H

#include "core/TSObject.h"

namespace tessera {

class TSNode;

/** Tag of an action that has none. */
constexpr int kActionTagInvalid = -1;

/**
 * Root of everything that changes a node over time. An action runs on one
 * node at a time: the action manager starts it (`startWithTarget`), steps it
 * once per frame (`step`) and stops and drops it once `isDone` says so.
 *
 * Copies (`copyWithZone`) follow one shape in every subclass: the most
 * derived class makes the object, then every level copies its own members
 * into it. A copy is never started and belongs to the caller (count 1).
 */
class TSAction : public TSObject {
public:
    TSAction();
    ~TSAction() override;

    TSObject* copyWithZone(CopyZone* zone) override;

    /** Applies the normalised time `time` (0..1) to the target. */
    void update(float time) override;
    virtual bool isDone();
    virtual void startWithTarget(TSNode* target);
    /** Ends a run: the target is forgotten. Overrides finish by calling this one. */
    virtual void stop();
    /** Advances the action by the frame delta `dt` in seconds. */
    virtual void step(float dt);

    TSNode* getTarget() const { return m_target; }
    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    TSNode* getOriginalTarget() const { return m_originalTarget; }

    /** The node of the last start, kept after `stop` (not retained). */
    TSNode* m_originalTarget;
    /** The node being run on; null before the first start and after `stop` (not retained). */
    TSNode* m_target;
    /** User tag; kActionTagInvalid when none. */
    int m_tag;
};

/** An action with a known duration and, for some classes, a reverse. */
class TSFiniteTimeAction : public TSAction {
public:
    TSFiniteTimeAction();

    float getDuration() const { return m_duration; }

    /** A new autoreleased action that plays this one backwards; null when there is none. */
    virtual TSFiniteTimeAction* reverse();

protected:
    /** Seconds; set only by the initialisers of subclasses. */
    float m_duration;
};

/**
 * First step of every `copyWithZone`: the object a subclass is filling in, or
 * a new T when this class is the one being copied (then `zone` is pointed at
 * `scratch`, which holds it, for the parent classes' steps).
 */
template <class T>
T* tsActionCopyTarget(CopyZone*& zone, CopyZone& scratch)
{
    if (zone && zone->m_copyObject)
        return static_cast<T*>(zone->m_copyObject);
    T* copy = new T();
    scratch.m_copyObject = copy;
    zone = &scratch;
    return copy;
}

} // namespace tessera

#endif
