#ifndef TESSERA_STARS_COMMON_MAINTHREADQUEUE_H
#define TESSERA_STARS_COMMON_MAINTHREADQUEUE_H

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

/**
 * Work handed to the main thread, at once or after a delay: what the
 * platform services use to answer later (a reply, an alert's button, a
 * completion that arrived on another thread). The shell drains the queue on
 * every pass of its loop, also while the director is paused or its
 * animation stopped.
 *
 * Delays are measured with the platform clock (TSClock), which is simulated
 * under a fixed frame time, so timed tasks run at the same frame in every
 * run. Posting and cancelling are thread-safe; draining belongs to the main
 * thread.
 */
class MainThreadQueue {
public:
    using Task = std::function<void()>;
    /** Names a posted task; 0 is never used. */
    using TaskId = uint64_t;

    /** The program's queue. */
    static MainThreadQueue* sharedQueue();

    MainThreadQueue() = default;
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    /** Runs `task` at the next drain. */
    TaskId post(Task task);
    /** Runs `task` at the first drain at least `seconds` after now. */
    TaskId postDelayed(double seconds, Task task);
    /** Forgets a task that has not started; false when it already ran or is unknown. */
    bool cancel(TaskId id);
    /** Forgets every pending task. */
    void clear();
    size_t pendingCount() const;

    /**
     * Runs the tasks that are due, earliest due first and in posting order
     * among equals. Tasks posted meanwhile wait for the next drain, so a task
     * that posts itself again cannot hold the loop; a drain started from a
     * task does nothing. Returns how many ran.
     */
    size_t drain();
    /** drain() with `now` in place of the clock's monotonic seconds. */
    size_t drainAt(double now);

private:
    struct Entry {
        double due;
        TaskId id;
        Task task;
    };

    TaskId add(double due, Task task);

    mutable std::mutex m_mutex;
    std::vector<Entry> m_pending; // ordered by (due, id)
    std::vector<Entry> m_batch;   // the tasks of the running drain
    size_t m_batchNext = 0;
    bool m_draining = false;
    TaskId m_lastId = 0;
};

#endif
