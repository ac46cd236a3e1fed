#ifndef TESSERA_ACTIONS_TSACTIONINTERVAL_H
#define TESSERA_ACTIONS_TSACTIONINTERVAL_H

#include "actions/TSAction.h"

namespace tessera {

class TSArray;

/**
 * An action spread over a duration. Each `step` adds the frame delta to the
 * elapsed time and passes the elapsed fraction (0..1) to `update`; the first
 * step after a start ignores its delta and gives update(0). The duration of
 * an initialised interval action is never 0 (FLT_EPSILON stands in for it).
 *
 * Subclasses call `initWithDuration` from their initialiser, override
 * `update`, and chain `startWithTarget` / `stop` to the base versions.
 */
class TSActionInterval : public TSFiniteTimeAction {
public:
    TSActionInterval();

    bool initWithDuration(float duration);

    float getElapsed() const { return m_elapsed; }

    TSObject* copyWithZone(CopyZone* zone) override;
    bool isDone() override;
    void startWithTarget(TSNode* target) override;
    void step(float dt) override;
    TSFiniteTimeAction* reverse() override;

protected:
    /** Seconds since the start. */
    float m_elapsed;
    /** True until the first step after a start. */
    bool m_firstTick;
};

/** Runs two actions one after the other; longer lists fold into nested pairs. */
class TSSequence : public TSActionInterval {
public:
    TSSequence();
    ~TSSequence() override;

    static TSSequence* createWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two);
    /**
     * The actions in order, folded from the left: (((a1, a2), a3), a4). The
     * list ends at the first null; one action is paired with an ExtraAction;
     * a null first action gives null.
     */
    template <class... Rest>
    static TSSequence* create(TSFiniteTimeAction* first, Rest... rest)
    {
        TSFiniteTimeAction* const list[] = {first, static_cast<TSFiniteTimeAction*>(rest)...};
        return createWithList(list, sizeof...(Rest) + 1);
    }
    /** The same fold over the elements of an array; null for an empty one. */
    static TSSequence* create(TSArray* actions);

    bool initWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two);

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void stop() override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;

private:
    static TSSequence* createWithList(TSFiniteTimeAction* const* actions, unsigned int count);

    TSFiniteTimeAction* m_actions[2];
    /** The first part's share of the duration. */
    float m_split;
    /** Index of the part updated last; -1 before the first. */
    int m_last;
};

/** Runs an action a number of times. */
class TSRepeat : public TSActionInterval {
public:
    TSRepeat();
    ~TSRepeat() override;

    /** `times` runs of `action`; 0 runs it not at all. */
    static TSRepeat* create(TSFiniteTimeAction* action, unsigned int times);
    bool initWithAction(TSFiniteTimeAction* action, unsigned int times);

    TSFiniteTimeAction* getInnerAction() const { return m_innerAction; }
    unsigned int getTimes() const { return m_times; }

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void stop() override;
    void update(float time) override;
    bool isDone() override;
    TSFiniteTimeAction* reverse() override;

private:
    unsigned int m_times;
    /** Repetitions completed since the start. */
    unsigned int m_total;
    /** The inner action is instant: it acts only when a repetition completes. */
    bool m_actionInstant;
    TSFiniteTimeAction* m_innerAction;
};

/** Runs an interval action over and over until it is removed. */
class TSRepeatForever : public TSActionInterval {
public:
    TSRepeatForever();
    ~TSRepeatForever() override;

    static TSRepeatForever* create(TSActionInterval* action);
    bool initWithAction(TSActionInterval* action);

    TSActionInterval* getInnerAction() const { return m_innerAction; }

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void step(float dt) override;
    bool isDone() override;
    TSFiniteTimeAction* reverse() override;

private:
    TSActionInterval* m_innerAction;
};

/** Runs two actions side by side; the shorter one is padded with a delay. */
class TSSpawn : public TSActionInterval {
public:
    TSSpawn();
    ~TSSpawn() override;

    static TSSpawn* createWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two);
    /** Left fold over the elements; one element is paired with an ExtraAction; null when empty. */
    static TSSpawn* create(TSArray* actions);
    bool initWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two);

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void stop() override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;

private:
    TSFiniteTimeAction* m_one;
    TSFiniteTimeAction* m_two;
};

/** Waits. */
class TSDelayTime : public TSActionInterval {
public:
    static TSDelayTime* create(float duration);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** Plays an action backwards in time. */
class TSReverseTime : public TSActionInterval {
public:
    TSReverseTime();
    ~TSReverseTime() override;

    static TSReverseTime* create(TSFiniteTimeAction* action);
    bool initWithAction(TSFiniteTimeAction* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void stop() override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;

private:
    TSFiniteTimeAction* m_other;
};

} // namespace tessera

#endif
