/*
 * Checks a queue that takes tasks from any thread and runs them on the thread that calls drain.
 * Tasks wait until their due time on TSClock, which the fixture switches to simulated time, so a
 * test decides with advance which tasks a drain may run. Tasks leave letters in a shared trace,
 * which shows their order, while the result of drain tells how many ran.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TSClock.h"
#include "base/MainThreadQueue.h"

using tessera::TSClock;

namespace {

/** A queue on simulated time, which only the test moves. */
class QueueTest : public ::testing::Test {
protected:
    void SetUp() override { TSClock::useSimulatedTime(); }
    // The clock is global, so it goes back to system time for the tests that follow.
    void TearDown() override { TSClock::useSystemTime(); }

    MainThreadQueue queue;
    std::string trace;
};

} // namespace

TEST_F(QueueTest, TasksRunInOrderOfDueTimeAndPostingWhenTheirTimeComes)
{
    queue.postDelayed(1.0, [&] { trace += 'c'; });
    queue.post([&] { trace += 'a'; });
    queue.postDelayed(0.5, [&] { trace += 'b'; });
    queue.postDelayed(1.0, [&] { trace += 'd'; });  // same time as c: after it
    queue.postDelayed(-3.0, [&] { trace += 'e'; }); // no delay: at once, after a
    EXPECT_EQ(queue.pendingCount(), 5u);

    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_EQ(trace, "ae");
    TSClock::advance(0.4);
    EXPECT_EQ(queue.drain(), 0u);
    TSClock::advance(0.1);
    EXPECT_EQ(queue.drain(), 1u);
    TSClock::advance(2.0);
    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_EQ(trace, "aebcd");
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(QueueTest, TasksPostedOrCancelledDuringADrainWaitForTheNext)
{
    // Filled in only after the first task is posted. That task captures it by reference and so
    // sees the final id when it runs.
    MainThreadQueue::TaskId later = 0;
    std::function<void()> again = [&] {
        trace += 'r';
        queue.post(again); // cannot hold the drain
    };
    queue.post([&] {
        trace += 'a';
        EXPECT_TRUE(queue.cancel(later)); // due in this drain, not started yet
        EXPECT_EQ(queue.drain(), 0u);     // a drain from a task does nothing
    });
    later = queue.post([&] { trace += 'x'; });
    queue.post(again);
    // Counts the first task and one run of again. The cancelled task is not counted, and the copy
    // that again posted waits.
    EXPECT_EQ(queue.drain(), 2u);
    EXPECT_EQ(trace, "ar");
    EXPECT_EQ(queue.drain(), 1u);
    EXPECT_EQ(trace, "arr");

    const MainThreadQueue::TaskId pending = queue.postDelayed(5.0, [&] { trace += 'p'; });
    EXPECT_TRUE(queue.cancel(pending));
    EXPECT_FALSE(queue.cancel(pending));
    EXPECT_FALSE(queue.cancel(0));
    // Drops the copy of again that is still queued; otherwise the last drain would run it and add
    // another r.
    queue.clear();
    TSClock::advance(10.0);
    EXPECT_EQ(queue.drain(), 0u);
    EXPECT_EQ(trace, "arr");
}

TEST_F(QueueTest, TasksPostedFromOtherThreadsRunOnceOnTheDrainingThread)
{
    constexpr int kThreads = 4;
    constexpr int kTasks = 250;
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<int> ran{0};
    std::atomic<int> elsewhere{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kTasks; ++i)
                queue.post([&] {
                    ++ran;
                    if (std::this_thread::get_id() != main)
                        ++elsewhere;
                });
        });
    size_t drained = 0;
    // Drains while the threads are still posting, so posting and running overlap. The loop ends
    // only when 1000 tasks have run; a lost task would keep it going.
    while (drained < static_cast<size_t>(kThreads * kTasks))
        drained += queue.drain();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(queue.drain(), 0u);
    EXPECT_EQ(ran, kThreads * kTasks);
    EXPECT_EQ(elsewhere, 0);
}
