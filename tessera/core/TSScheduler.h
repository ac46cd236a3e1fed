#ifndef TESSERA_BASE_TSSCHEDULER_H
#define TESSERA_BASE_TSSCHEDULER_H

#include <climits>

#include "core/TSObject.h"

namespace tessera {

/**
 * A member callback of a target object, called with the elapsed seconds.
 * Members of derived classes convert with
 * `static_cast<ScheduleSelector>(&Derived::method)`.
 */
typedef void (TSObject::*ScheduleSelector)(float);

/** Repeat count of a timer that is never removed by count. */
constexpr unsigned int kRepeatForever = UINT_MAX - 1;

/** Priority of the engine's own per-frame work (the action manager): runs first. */
constexpr int kSchedulerPrioritySystem = INT_MIN;

class TSScheduler;

/**
 * One scheduled callback: `selector` on `target` every `interval` seconds,
 * after an optional delay, `repeat` + 1 times (or forever). The first step
 * after scheduling only starts the timer. A timer that has made its last
 * call removes itself from the scheduler that owns it.
 */
class TSTimer : public TSObject {
public:
    /**
     * A timer owned by `scheduler` (may be null for a free-standing timer,
     * which then never removes itself). The target is not retained.
     */
    TSTimer(TSScheduler* scheduler, TSObject* target, ScheduleSelector selector, float interval,
            unsigned int repeat = kRepeatForever, float delay = 0.0f);

    /** One step of the timer: advances it by dt and fires when due. */
    void update(float dt) override;

    float getInterval() const { return m_interval; }
    void setInterval(float interval) { m_interval = interval; }
    ScheduleSelector getSelector() const { return m_selector; }
    TSObject* getTarget() const { return m_target; }
    float getElapsed() const { return m_elapsed; }
    unsigned int getTimesExecuted() const { return m_timesExecuted; }
    unsigned int getRepeat() const { return m_repeat; }
    float getDelay() const { return m_delay; }
    bool isRunForever() const { return m_runForever; }
    /** The scheduler that runs this timer; null once it has been unscheduled. */
    TSScheduler* getScheduler() const { return m_scheduler; }

private:
    friend class TSScheduler;
    void fire();

    TSObject* m_target;
    float m_elapsed;
    bool m_runForever;
    bool m_useDelay;
    unsigned int m_timesExecuted;
    unsigned int m_repeat;
    float m_delay;
    float m_interval;
    ScheduleSelector m_selector;
    TSScheduler* m_scheduler;
};

struct UpdateEntry;
struct UpdateHashEntry;
struct TimerHashEntry;

/**
 * Calls code at the right time, once per frame (`update`). Two kinds of
 * work: per-frame `update(dt)` of targets ordered by priority (negative,
 * then zero, then positive; scheduling order within a priority), and
 * timers. Every scheduled target is retained until it is unscheduled.
 * Callbacks may unschedule anything, themselves and their own target
 * included, while the scheduler runs.
 */
class TSScheduler : public TSObject {
public:
    TSScheduler();
    ~TSScheduler() override;

    /** Every delta time is multiplied by this factor (1.0 by default). */
    float getTimeScale() const { return m_timeScale; }
    void setTimeScale(float timeScale) { m_timeScale = timeScale; }

    /**
     * Schedules `selector` on `target` every `interval` seconds (0: every
     * frame), `repeat` + 1 times (kRepeatForever: forever), first after
     * `delay` seconds. `paused` applies only when the target has no timer
     * yet. When the target already has a timer with this selector only its
     * interval changes.
     */
    void scheduleSelector(ScheduleSelector selector, TSObject* target, float interval, unsigned int repeat,
                          float delay, bool paused);
    /** Repeats forever, no delay. */
    void scheduleSelector(ScheduleSelector selector, TSObject* target, float interval, bool paused);
    /** Removes the target's timer with this selector. */
    void unscheduleSelector(ScheduleSelector selector, TSObject* target);

    /** Calls `target->update(dt)` every frame, ordered by priority. */
    void scheduleUpdateForTarget(TSObject* target, int priority, bool paused);
    void unscheduleUpdateForTarget(TSObject* target);

    /** All timers and the per-frame update of one target. */
    void unscheduleAllForTarget(TSObject* target);
    /** All timers, and the per-frame updates with priority >= minPriority. */
    void unscheduleAllWithMinPriority(int minPriority);
    /** Everything, the engine's own work included. */
    void unscheduleAll();

    /** Pauses / resumes the timers and the update of a target as a whole. */
    void pauseTarget(TSObject* target);
    void resumeTarget(TSObject* target);

    /** The frame step: per-frame updates, then timers. */
    void update(float dt) override;

private:
    void setTargetPaused(TSObject* target, bool paused);
    void removeHashElement(TimerHashEntry* element);
    void removeUpdateFromHash(UpdateHashEntry* element);
    void addUpdateEntrySorted(UpdateEntry** list, TSObject* target, int priority, bool paused);
    void addUpdateEntryAppended(UpdateEntry** list, TSObject* target, bool paused);

    float m_timeScale;
    UpdateEntry* m_negativeUpdates;
    UpdateEntry* m_zeroUpdates;
    UpdateEntry* m_positiveUpdates;
    UpdateHashEntry* m_updateHash;
    TimerHashEntry* m_timerHash;
    TimerHashEntry* m_currentTimerEntry;
    bool m_currentTimerEntrySalvaged;
    bool m_updateLocked;
    /** The entry a walk over the timer table goes to next; kept valid across removals. */
    TimerHashEntry* m_timerWalkNext;
};

} // namespace tessera

#endif
