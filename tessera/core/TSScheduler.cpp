#include "core/TSScheduler.h"

#include <cstdio>
#include <cstdlib>

#include <uthash.h>
#include <utlist.h>

#include "core/tsObjectArray.h"

namespace tessera {

/** One per-frame update in one of the three priority lists. */
struct UpdateEntry {
    UpdateEntry* prev;
    UpdateEntry* next;
    TSObject* target; // retained through its UpdateHashEntry
    int priority;
    bool paused;
    bool markedForDeletion;
};

/** Lookup of a target's update entry; holds the target's reference. */
struct UpdateHashEntry {
    UpdateEntry** list;
    UpdateEntry* entry;
    TSObject* target;
    UT_hash_handle hh;
};

/** A target's timers; holds the target's reference. */
struct TimerHashEntry {
    tsObjectArray* timers;
    TSObject* target;
    unsigned int timerIndex;
    TSTimer* currentTimer;
    bool currentTimerSalvaged;
    bool paused;
    UT_hash_handle hh;
};

namespace {

template <typename T>
T* allocZeroed()
{
    void* block = std::calloc(1, sizeof(T));
    if (!block)
        std::abort();
    return static_cast<T*>(block);
}

inline TSTimer* timerAt(const tsObjectArray* timers, unsigned int index)
{
    return static_cast<TSTimer*>(timers->arr[index]);
}

UpdateEntry* newUpdateEntry(TSObject* target, int priority, bool paused)
{
    auto* entry = allocZeroed<UpdateEntry>();
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    return entry;
}

/** Makes an entry, already in its list, findable by its target; the lookup holds the target's reference. */
void addUpdateHashEntry(UpdateHashEntry*& hash, UpdateEntry** list, UpdateEntry* entry)
{
    auto* hashEntry = allocZeroed<UpdateHashEntry>();
    hashEntry->list = list;
    hashEntry->entry = entry;
    hashEntry->target = entry->target;
    entry->target->retain();
    HASH_ADD_PTR(hash, target, hashEntry);
}

} // namespace

// ---------------------------------------------------------------------------
// TSTimer

TSTimer::TSTimer(TSScheduler* scheduler, TSObject* target, ScheduleSelector selector, float interval,
                 unsigned int repeat, float delay)
    : m_target(target), m_elapsed(-1.0f), m_runForever(repeat == kRepeatForever), m_useDelay(delay > 0.0f),
      m_timesExecuted(0), m_repeat(repeat), m_delay(delay), m_interval(interval), m_selector(selector),
      m_scheduler(scheduler)
{
}

void TSTimer::fire()
{
    if (m_target && m_selector)
        (m_target->*m_selector)(m_elapsed);
}

void TSTimer::update(float dt)
{
    if (m_elapsed == -1.0f) {
        // First step after scheduling: start counting; this frame's time is not counted.
        m_elapsed = 0.0f;
        m_timesExecuted = 0;
        return;
    }

    m_elapsed += dt;
    if (m_runForever && !m_useDelay) {
        if (m_elapsed >= m_interval) {
            fire();
            m_elapsed = 0.0f;
        }
        return;
    }

    if (m_useDelay) {
        if (m_elapsed >= m_delay) {
            fire();
            m_elapsed -= m_delay;
            ++m_timesExecuted;
            m_useDelay = false;
        }
    } else if (m_elapsed >= m_interval) {
        fire();
        m_elapsed = 0.0f;
        ++m_timesExecuted;
    }

    // The last call made: leave the scheduler that runs this timer. A timer
    // already unscheduled (its scheduler cleared) must not remove a timer that
    // replaced it under the same selector.
    if (!m_runForever && m_timesExecuted > m_repeat && m_scheduler) {
        retain(); // stays alive until this call returns, even when run outside the frame step
        m_scheduler->unscheduleSelector(m_selector, m_target);
        release();
    }
}

// ---------------------------------------------------------------------------
// TSScheduler

TSScheduler::TSScheduler()
    : m_timeScale(1.0f), m_negativeUpdates(nullptr), m_zeroUpdates(nullptr), m_positiveUpdates(nullptr),
      m_updateHash(nullptr), m_timerHash(nullptr), m_currentTimerEntry(nullptr),
      m_currentTimerEntrySalvaged(false), m_updateLocked(false), m_timerWalkNext(nullptr)
{
}

TSScheduler::~TSScheduler()
{
    m_updateLocked = false;
    m_currentTimerEntry = nullptr;
    unscheduleAll();
}

void TSScheduler::removeHashElement(TimerHashEntry* element)
{
    // A walk over the table that is about to step onto this entry moves past it.
    if (m_timerWalkNext == element)
        m_timerWalkNext = static_cast<TimerHashEntry*>(element->hh.next);
    if (m_currentTimerEntry == element)
        m_currentTimerEntry = nullptr;

    HASH_DEL(m_timerHash, element);
    tsObjectArray* timers = element->timers;
    TSObject* target = element->target;
    std::free(element);

    // Bookkeeping is consistent before any object can be destroyed.
    if (timers) {
        for (unsigned int i = 0; i < timers->num; ++i)
            timerAt(timers, i)->m_scheduler = nullptr;
        tsObjectArrayFree(&timers);
    }
    target->release();
}

void TSScheduler::scheduleSelector(ScheduleSelector selector, TSObject* target, float interval, bool paused)
{
    scheduleSelector(selector, target, interval, kRepeatForever, 0.0f, paused);
}

void TSScheduler::scheduleSelector(ScheduleSelector selector, TSObject* target, float interval,
                                   unsigned int repeat, float delay, bool paused)
{
    if (!selector || !target)
        return;

    TimerHashEntry* element = nullptr;
    HASH_FIND_PTR(m_timerHash, &target, element);
    if (!element) {
        element = allocZeroed<TimerHashEntry>();
        element->target = target;
        target->retain();
        HASH_ADD_PTR(m_timerHash, target, element);
        element->paused = paused;
    }

    if (!element->timers) {
        element->timers = tsObjectArrayNew(10);
    } else {
        for (unsigned int i = 0; i < element->timers->num; ++i) {
            TSTimer* timer = timerAt(element->timers, i);
            if (timer->m_selector == selector) {
                timer->m_interval = interval;
                return;
            }
        }
        tsObjectArrayEnsureExtraCapacity(element->timers, 1);
    }

    auto* timer = new TSTimer(this, target, selector, interval, repeat, delay);
    tsObjectArrayAppendObject(element->timers, timer);
    timer->release(); // the array holds the only reference
}

void TSScheduler::unscheduleSelector(ScheduleSelector selector, TSObject* target)
{
    if (!selector || !target)
        return;

    TimerHashEntry* element = nullptr;
    HASH_FIND_PTR(m_timerHash, &target, element);
    if (!element || !element->timers)
        return;

    for (unsigned int i = 0; i < element->timers->num; ++i) {
        TSTimer* timer = timerAt(element->timers, i);
        if (timer->m_selector != selector)
            continue;

        if (timer == element->currentTimer && !element->currentTimerSalvaged) {
            // Its callback is running: keep it alive until the call returns.
            timer->retain();
            element->currentTimerSalvaged = true;
        }
        timer->m_scheduler = nullptr;
        tsObjectArrayRemoveObjectAtIndex(element->timers, i, false);
        if (element->timerIndex >= i)
            --element->timerIndex; // wraps below 0 on purpose: the run loop increments next
        timer->release();

        if (element->timers->num == 0) {
            if (m_currentTimerEntry == element)
                m_currentTimerEntrySalvaged = true;
            else
                removeHashElement(element);
        }
        return;
    }
}

void TSScheduler::addUpdateEntrySorted(UpdateEntry** list, TSObject* target, int priority, bool paused)
{
    UpdateEntry* entry = newUpdateEntry(target, priority, paused);

    UpdateEntry* before = nullptr;
    for (UpdateEntry* e = *list; e; e = e->next) {
        if (e->priority > priority) {
            before = e;
            break;
        }
    }
    if (before) {
        DL_PREPEND_ELEM(*list, before, entry);
    } else {
        DL_APPEND(*list, entry);
    }
    addUpdateHashEntry(m_updateHash, list, entry);
}

void TSScheduler::addUpdateEntryAppended(UpdateEntry** list, TSObject* target, bool paused)
{
    UpdateEntry* entry = newUpdateEntry(target, 0, paused);
    DL_APPEND(*list, entry);
    addUpdateHashEntry(m_updateHash, list, entry);
}

void TSScheduler::scheduleUpdateForTarget(TSObject* target, int priority, bool paused)
{
    if (!target)
        return;

    UpdateHashEntry* hashEntry = nullptr;
    HASH_FIND_PTR(m_updateHash, &target, hashEntry);
    if (hashEntry) {
        // Unscheduled earlier in this frame: revive it as it was.
        hashEntry->entry->markedForDeletion = false;
        return;
    }

    if (priority == 0)
        addUpdateEntryAppended(&m_zeroUpdates, target, paused);
    else if (priority < 0)
        addUpdateEntrySorted(&m_negativeUpdates, target, priority, paused);
    else
        addUpdateEntrySorted(&m_positiveUpdates, target, priority, paused);
}

void TSScheduler::removeUpdateFromHash(UpdateHashEntry* element)
{
    UpdateEntry* entry = element->entry;
    if (!entry->prev) {
        std::fprintf(
            stderr,
            "Assertion failed: (element->entry)->prev != NULL, tessera/TSScheduler, removeUpdateFromHash\n");
        std::abort();
    }
    DL_DELETE(*element->list, entry);
    std::free(entry);

    HASH_DEL(m_updateHash, element);
    TSObject* target = element->target;
    std::free(element);
    target->release();
}

void TSScheduler::unscheduleUpdateForTarget(TSObject* target)
{
    if (!target)
        return;

    UpdateHashEntry* element = nullptr;
    HASH_FIND_PTR(m_updateHash, &target, element);
    if (!element)
        return;

    if (m_updateLocked)
        element->entry->markedForDeletion = true;
    else
        removeUpdateFromHash(element);
}

void TSScheduler::unscheduleAllForTarget(TSObject* target)
{
    if (!target)
        return;

    TimerHashEntry* element = nullptr;
    HASH_FIND_PTR(m_timerHash, &target, element);
    if (element) {
        tsObjectArray* timers = element->timers;
        if (element->currentTimer && !element->currentTimerSalvaged &&
            tsObjectArrayContainsObject(timers, element->currentTimer)) {
            element->currentTimer->retain();
            element->currentTimerSalvaged = true;
        }
        // Detach every timer before releasing any, so nothing sees a half-emptied array.
        while (timers->num > 0) {
            TSTimer* timer = timerAt(timers, timers->num - 1);
            timer->m_scheduler = nullptr;
            tsObjectArrayRemoveObjectAtIndex(timers, timers->num - 1, false);
            timer->release();
        }
        if (m_currentTimerEntry == element)
            m_currentTimerEntrySalvaged = true;
        else
            removeHashElement(element);
    }

    unscheduleUpdateForTarget(target);
}

void TSScheduler::unscheduleAllWithMinPriority(int minPriority)
{
    // Timers, whatever the priority. Restarting from the head each time keeps
    // the walk valid when releasing a target unschedules other targets.
    for (;;) {
        TimerHashEntry* element = m_timerHash;
        // The entry being run stays (emptied) until the end of its turn.
        while (element && element == m_currentTimerEntry && element->timers->num == 0)
            element = static_cast<TimerHashEntry*>(element->hh.next);
        if (!element)
            break;
        unscheduleAllForTarget(element->target);
    }

    UpdateEntry** lists[3] = {&m_negativeUpdates, &m_zeroUpdates, &m_positiveUpdates};
    for (UpdateEntry** list : lists) {
        if (list == &m_negativeUpdates && minPriority >= 0)
            continue;
        if (list == &m_zeroUpdates && minPriority > 0)
            continue;
        if (m_updateLocked) {
            // Inside the frame step: only marked, removed at its end.
            for (UpdateEntry* e = *list; e; e = e->next) {
                if (e->priority >= minPriority)
                    e->markedForDeletion = true;
            }
            continue;
        }
        // Lists are in ascending priority, so the entries to remove are a
        // tail; taking the tail anew each time survives re-entrant removals.
        while (*list && (*list)->prev->priority >= minPriority)
            unscheduleUpdateForTarget((*list)->prev->target);
    }
}

void TSScheduler::unscheduleAll()
{
    unscheduleAllWithMinPriority(kSchedulerPrioritySystem);
}

void TSScheduler::pauseTarget(TSObject* target)
{
    setTargetPaused(target, true);
}

void TSScheduler::resumeTarget(TSObject* target)
{
    setTargetPaused(target, false);
}

void TSScheduler::setTargetPaused(TSObject* target, bool paused)
{
    if (!target)
        return;
    TimerHashEntry* timers = nullptr;
    HASH_FIND_PTR(m_timerHash, &target, timers);
    if (timers)
        timers->paused = paused;
    UpdateHashEntry* update = nullptr;
    HASH_FIND_PTR(m_updateHash, &target, update);
    if (update)
        update->entry->paused = paused;
}

void TSScheduler::update(float dt)
{
    m_updateLocked = true;
    if (m_timeScale != 1.0f)
        dt *= m_timeScale;

    // Per-frame updates. Entries unscheduled meanwhile are only marked, so
    // the successor read before each call stays valid.
    UpdateEntry* const* lists[3] = {&m_negativeUpdates, &m_zeroUpdates, &m_positiveUpdates};
    for (UpdateEntry* const* list : lists) {
        // The head is read when the walk of its list starts: entries linked in by earlier lists count.
        UpdateEntry* entry = *list;
        for (UpdateEntry* next; entry; entry = next) {
            next = entry->next;
            if (!entry->paused && !entry->markedForDeletion)
                entry->target->update(dt);
        }
    }

    // Timers, entry by entry in table order.
    TimerHashEntry* const outerWalkNext = m_timerWalkNext;
    for (TimerHashEntry* element = m_timerHash; element;) {
        m_currentTimerEntry = element;
        m_currentTimerEntrySalvaged = false;

        if (!element->paused && element->timers) {
            for (element->timerIndex = 0; element->timerIndex < element->timers->num; ++element->timerIndex) {
                element->currentTimer = timerAt(element->timers, element->timerIndex);
                element->currentTimerSalvaged = false;
                element->currentTimer->update(dt);
                if (element->currentTimerSalvaged)
                    element->currentTimer->release();
                element->currentTimer = nullptr;
            }
        }

        m_timerWalkNext = static_cast<TimerHashEntry*>(element->hh.next);
        m_currentTimerEntry = nullptr;
        if (m_currentTimerEntrySalvaged && element->timers->num == 0)
            removeHashElement(element); // may release the last reference to its target
        element = m_timerWalkNext;
    }
    m_timerWalkNext = outerWalkNext;
    m_currentTimerEntry = nullptr;

    // Remove the update entries marked during this frame.
    UpdateEntry** heads[3] = {&m_negativeUpdates, &m_zeroUpdates, &m_positiveUpdates};
    for (UpdateEntry** head : heads) {
        for (UpdateEntry *entry = *head, *next; entry; entry = next) {
            next = entry->next;
            if (!entry->markedForDeletion)
                continue;
            UpdateHashEntry* element = nullptr;
            TSObject* target = entry->target;
            HASH_FIND_PTR(m_updateHash, &target, element);
            if (element)
                removeUpdateFromHash(element);
        }
    }

    m_updateLocked = false;
}

} // namespace tessera
