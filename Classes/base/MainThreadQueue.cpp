/*
 * Tasks wait in one list sorted by due time, guarded by a mutex, and run in batches. Both ways of
 * posting end in add(). drainAt() moves the due front of the list into a batch, then takes the
 * tasks out one at a time and runs them with the mutex released, so a task may itself post, cancel
 * or drain without a deadlock. A task can therefore be in either place, and cancel() looks in
 * both.
 */
#include "base/MainThreadQueue.h"

#include <algorithm>

#include "platform/linux/TSClock.h"

MainThreadQueue* MainThreadQueue::sharedQueue()
{
    static MainThreadQueue* s_queue = new MainThreadQueue(); // lives for the whole process
    return s_queue;
}

MainThreadQueue::TaskId MainThreadQueue::add(double due, Task task)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const TaskId id = ++m_lastId;
    // upper_bound finds the place after equal times: with 1, 2, 2, 3 waiting, a new 2 goes just
    // before the 3. That keeps posting order among equals.
    auto later = std::upper_bound(m_pending.begin(), m_pending.end(), due,
                                  [](double time, const Entry& entry) { return time < entry.due; });
    m_pending.insert(later, Entry{due, id, std::move(task)});
    return id;
}

MainThreadQueue::TaskId MainThreadQueue::post(Task task)
{
    return add(tessera::TSClock::monotonicSeconds(), std::move(task));
}

MainThreadQueue::TaskId MainThreadQueue::postDelayed(double seconds, Task task)
{
    // Written as a negation so that NaN is posted at once too; as a due time it would break the
    // sorted order.
    if (!(seconds > 0.0))
        return post(std::move(task));
    return add(tessera::TSClock::monotonicSeconds() + seconds, std::move(task));
}

bool MainThreadQueue::cancel(TaskId id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found =
        std::find_if(m_pending.begin(), m_pending.end(), [id](const Entry& entry) { return entry.id == id; });
    if (found != m_pending.end()) {
        m_pending.erase(found);
        return true;
    }
    // Due in the drain that is running but not started yet.
    for (size_t i = m_batchNext; i < m_batch.size(); ++i) {
        if (m_batch[i].id == id && m_batch[i].task) {
            // The entry is emptied, not erased, because m_batchNext counts positions in the batch.
            // drainAt() passes over an empty task without counting it.
            m_batch[i].task = nullptr;
            return true;
        }
    }
    return false;
}

void MainThreadQueue::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.clear();
}

size_t MainThreadQueue::pendingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending.size();
}

size_t MainThreadQueue::drain()
{
    return drainAt(tessera::TSClock::monotonicSeconds());
}

size_t MainThreadQueue::drainAt(double now)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_draining)
            return 0;
        auto end = std::upper_bound(m_pending.begin(), m_pending.end(), now,
                                    [](double time, const Entry& entry) { return time < entry.due; });
        if (end == m_pending.begin())
            return 0;
        m_batch.assign(std::make_move_iterator(m_pending.begin()), std::make_move_iterator(end));
        m_pending.erase(m_pending.begin(), end);
        m_batchNext = 0;
        m_draining = true;
    }
    size_t ran = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_batchNext == m_batch.size()) {
                m_batch.clear(); // keeps the capacity for the next drain
                m_batchNext = 0;
                m_draining = false;
                return ran;
            }
            // Moved out under the lock, but run and destroyed after it is released.
            task = std::move(m_batch[m_batchNext++].task);
        }
        if (task) {
            task();
            ++ran;
        }
    }
}
