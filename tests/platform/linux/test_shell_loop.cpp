#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "GLTestFixture.h"
#include "ScopedEnv.h"
#include "TSClock.h"
#include "TSMainLoop.h"
#include "TempFolder.h"
#include "platform/TSCommon.h"
#include "platform/linux/tsDisplayConnection.h"

// Last: X's headers define macros with everyday names.
#include "DisplayTestSupport.h"

using namespace tessera;

namespace {

/** Leaves the shared loop as the other tests expect it: stopped, no handlers, real time, active. */
class LoopTest : public tessera_test::GLTestFixture {
protected:
    void TearDown() override
    {
        m_loop->destroy();
        m_loop->setFrameCallback(nullptr);
        m_loop->setQuitHandler(nullptr);
        m_loop->setActiveHandler(nullptr);
        m_loop->setIterationHandler(nullptr);
        m_loop->setTickHandlers(nullptr, nullptr);
        m_loop->setFixedFrameTime(0.0);
        m_loop->setActive(true);
        m_loop->setAnimationInterval(1.0 / 60);
        m_loop->destroy();
    }

    static void pushWindowEvent(Uint8 windowEvent)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = windowEvent;
        SDL_PushEvent(&event);
    }

    TSMainLoop* m_loop = TSMainLoop::sharedMainLoop();
};

double seconds(const tsTimeValue& time)
{
    return static_cast<double>(time.seconds) + time.microseconds / 1.0e6;
}

/**
 * The loop's watchdog on the test's thread as the main thread, quit signals
 * raised to it: what the stalled-quit handler was told, on the watchdog's
 * thread.
 */
class Watchdog : public ::testing::Test {
protected:
    struct Call {
        TSMainLoop::QuitSource source;
        std::string call;
    };

    void SetUp() override
    {
        m_loop->setQuitHandler([this](TSMainLoop::QuitSource source) { m_taken.push_back(source); });
        TSMainLoop::installSignalHandlers();
    }
    void TearDown() override
    {
        m_loop->stopWatchdog();
        m_loop->setQuitHandler(nullptr);
        m_loop->destroy();
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
    }

    /**
     * Starts the watchdog with a handler that notes its call and returns
     * after `busy`; unless `launching`, the first frame has run.
     */
    void start(std::chrono::milliseconds grace, std::chrono::milliseconds launchBound, bool launching = false,
               std::chrono::milliseconds busy = std::chrono::milliseconds(0))
    {
        m_loop->startWatchdog(
            [this, busy](TSMainLoop::QuitSource source, const char* call) {
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_calls.push_back({source, call});
                }
                m_called.notify_all();
                std::this_thread::sleep_for(busy);
                m_handlerDone = true; // read by the main thread once it has the gate again
            },
            grace, launchBound);
        if (!launching) {
            m_loop->startMainLoop();
            ASSERT_TRUE(m_loop->displayRefresh());
            m_loop->destroy();
        }
    }

    /** Waits until the handler has been called `count` times, `limit` at most; false when it was not. */
    bool awaitCalls(size_t count, std::chrono::milliseconds limit = std::chrono::minutes(1))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_called.wait_for(lock, limit, [&] { return m_calls.size() >= count; });
    }
    std::vector<Call> calls()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

    TSMainLoop* m_loop = TSMainLoop::sharedMainLoop();
    std::vector<TSMainLoop::QuitSource> m_taken;
    bool m_handlerDone = false;

private:
    std::mutex m_mutex;
    std::condition_variable m_called;
    std::vector<Call> m_calls;
};

} // namespace

TEST_F(LoopTest, WindowFocusAndMinimisingAlternateTheActiveState)
{
    std::string seen;
    m_loop->setActiveHandler([&](bool active) { seen += active ? 'A' : 'R'; });
    ASSERT_TRUE(m_loop->isActive());

    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED); // already resigned
    pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); // already active
    pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(SDL_WINDOWEVENT_MOVED); // not a lifecycle event
    EXPECT_TRUE(m_loop->pumpEvents());
    EXPECT_EQ(seen, "RARA");

    // The shell's own requests follow the same alternation.
    EXPECT_FALSE(m_loop->setActive(true));
    EXPECT_TRUE(m_loop->setActive(false));
    EXPECT_FALSE(m_loop->setActive(false));
    EXPECT_EQ(seen, "RARAR");
}

TEST_F(LoopTest, QuitSignalsAndClosingTheWindowReachTheQuitHandler)
{
    std::vector<TSMainLoop::QuitSource> sources;
    m_loop->setQuitHandler([&](TSMainLoop::QuitSource source) { sources.push_back(source); });
    TSMainLoop::installSignalHandlers();

    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const size_t before = sources.size();
        std::raise(signal); // only a flag: the handler runs in the next pump, on this thread
        EXPECT_EQ(sources.size(), before);
        EXPECT_FALSE(m_loop->pumpEvents());
        EXPECT_EQ(sources.size(), before + 1);
    }
    EXPECT_TRUE(m_loop->pumpEvents()); // the flag is taken once

    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
    EXPECT_FALSE(m_loop->pumpEvents());

    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[0], TSMainLoop::kQuitSignal);
    EXPECT_EQ(sources[1], TSMainLoop::kQuitSignal);
    EXPECT_EQ(sources[2], TSMainLoop::kQuitSignal);
    EXPECT_EQ(sources[3], TSMainLoop::kQuitWindowClosed);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

TEST_F(LoopTest, AQuitSignalEndsAWaitOutsideTheLoopAtOnceAndStaysForThePump)
{
    std::vector<TSMainLoop::QuitSource> sources;
    m_loop->setQuitHandler([&](TSMainLoop::QuitSource source) { sources.push_back(source); });
    TSMainLoop::installSignalHandlers();
    const auto later = [](int milliseconds) {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    };

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_EQ(TSMainLoop::waitUnlessQuit(ends[0], later(10)), TSMainLoop::kWaitTimedOut);
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    EXPECT_EQ(TSMainLoop::waitUnlessQuit(ends[0], later(60000)), TSMainLoop::kWaitReady);

    // The signal lands on whichever thread: the wait ends all the same, long before its deadline.
    std::thread sender([] { kill(getpid(), SIGTERM); });
    EXPECT_EQ(TSMainLoop::waitUnlessQuit(-1, later(60000)), TSMainLoop::kWaitQuit);
    sender.join();
    EXPECT_TRUE(TSMainLoop::isQuitSignalPending());
    EXPECT_EQ(TSMainLoop::waitUnlessQuit(ends[0], later(60000)), TSMainLoop::kWaitQuit);
    EXPECT_FALSE(m_loop->pumpEvents());
    EXPECT_EQ(sources, std::vector<TSMainLoop::QuitSource>{TSMainLoop::kQuitSignal});
    EXPECT_FALSE(TSMainLoop::isQuitSignalPending());
    EXPECT_EQ(TSMainLoop::waitUnlessQuit(-1, later(10)), TSMainLoop::kWaitTimedOut);
    close(ends[0]);
    close(ends[1]);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
}

TEST_F(LoopTest, IterationHandlerRunsOnEveryRefreshAndTickHandlersFrameTheFrame)
{
    // A paused director's interval: a tick every 15th refresh. The iteration
    // handler (the shell's task queue) runs on all of them.
    std::string trace;
    int refreshes = 0;
    m_loop->setIterationHandler([&] { ++refreshes; });
    m_loop->setTickHandlers([&] { trace += '<'; }, [&] { trace += '>'; });
    m_loop->setFrameCallback([&] { trace += 'F'; });
    m_loop->setFixedFrameTime(1.0 / 60);
    m_loop->setAnimationInterval(0.25);
    EXPECT_EQ(m_loop->runFrames(2), 2);
    EXPECT_EQ(trace, "<F><F>");
    EXPECT_EQ(refreshes, 16);

    // A before-tick handler that stops the timer (a quit): no frame is drawn.
    trace.clear();
    m_loop->setAnimationInterval(1.0 / 60);
    m_loop->setTickHandlers(
        [&] {
            trace += '<';
            m_loop->destroy();
        },
        [&] { trace += '>'; });
    EXPECT_EQ(m_loop->run(), 0);
    EXPECT_EQ(trace, "<>");
}

TEST_F(LoopTest, FixedFrameTimeAdvancesTheSimulatedClockOncePerRefresh)
{
    std::vector<tsTimeValue> times;
    m_loop->setFrameCallback([&] {
        tsTimeValue now{0, 0};
        ASSERT_EQ(tsGetTimeOfDay(&now, nullptr), 0);
        times.push_back(now);
    });
    m_loop->setFixedFrameTime(0.0166667);
    ASSERT_TRUE(TSClock::isSimulated());
    tsTimeValue start{0, 0};
    tsGetTimeOfDay(&start, nullptr);
    EXPECT_EQ(start.microseconds, 0); // a whole second

    m_loop->setAnimationInterval(1.0 / 60);
    EXPECT_EQ(m_loop->runFrames(600), 600);
    ASSERT_EQ(times.size(), 600u);
    EXPECT_NEAR(seconds(times.back()) - seconds(start), 600 * 0.0166667, 1.0e-6);
    for (size_t i = 1; i < times.size(); ++i) {
        const double step = seconds(times[i]) - seconds(times[i - 1]);
        ASSERT_NEAR(step, 0.0166667, 1.5e-6) << i;
    }

    // Every second refresh: two frame times between frames.
    times.clear();
    m_loop->setAnimationInterval(1.0 / 30);
    EXPECT_EQ(m_loop->runFrames(2), 2);
    EXPECT_NEAR(seconds(times[1]) - seconds(times[0]), 2 * 0.0166667, 1.5e-6);

    m_loop->setFixedFrameTime(0.0);
    EXPECT_FALSE(TSClock::isSimulated());
}

TEST(Clock, SimulatedTimeMovesOnlyWhenAdvancedAndAccumulatesExactly)
{
    TSClock::useSimulatedTime();
    tsTimeValue start{0, 0};
    TSClock::now(&start);
    const double monotonicStart = TSClock::monotonicSeconds();
    EXPECT_EQ(monotonicStart, 0.0);

    for (int i = 0; i < 3000; ++i)
        TSClock::advance(1.0 / 3);
    TSClock::advance(-5.0); // time never goes back
    TSClock::advance(0.0);
    tsTimeValue later{0, 0};
    TSClock::now(&later);
    EXPECT_EQ(later.seconds - start.seconds, 1000); // no drift from the thirds
    EXPECT_EQ(later.microseconds, 0);
    EXPECT_DOUBLE_EQ(TSClock::monotonicSeconds(), 1000.0);

    TSClock::useSystemTime();
    EXPECT_FALSE(TSClock::isSimulated());
    TSClock::advance(10.0); // no effect on the system clock
    const double a = TSClock::monotonicSeconds();
    const double b = TSClock::monotonicSeconds();
    EXPECT_LE(a, b);
}

TEST_F(Watchdog, ARequestUntakenForTheGraceTimeRunsTheHandlerUnderTheGateWhileTheMainThreadIsInADisplayCall)
{
    const auto grace = std::chrono::milliseconds(100);
    start(grace, std::chrono::milliseconds(10), false, std::chrono::milliseconds(200));
    const auto raised = std::chrono::steady_clock::now();
    std::raise(SIGTERM);
    {
        // Parked inside the display (a frozen server): the watchdog answers,
        // the launch's bound no longer counting.
        const TSMainLoop::DisplayCall parked("presenting a frame");
        ASSERT_TRUE(awaitCalls(1));
        EXPECT_GE(std::chrono::steady_clock::now() - raised, grace);
        // Coming back, the main thread waits at the gate until the handler is done.
    }
    EXPECT_TRUE(m_handlerDone);
    const std::vector<Call> called = calls();
    ASSERT_EQ(called.size(), 1u);
    EXPECT_EQ(called[0].source, TSMainLoop::kQuitSignal);
    EXPECT_EQ(called[0].call, "presenting a frame");
    // Answered: the loop has no request left to take.
    EXPECT_FALSE(TSMainLoop::isQuitSignalPending());
    EXPECT_TRUE(m_loop->pumpEvents());
    EXPECT_TRUE(m_taken.empty());
}

TEST_F(Watchdog, ARequestTheLoopTakesInTimeNeverRunsTheHandlerAndALaterSignalIsANewRequest)
{
    const auto grace = std::chrono::milliseconds(300);
    start(grace, std::chrono::seconds(30));
    // Each signal taken by the next pump (a quit held on its warning takes the
    // next one too), the main thread parked meanwhile, past the grace time.
    for (int round = 0; round < 2; ++round) {
        std::raise(SIGTERM);
        EXPECT_FALSE(m_loop->pumpEvents());
        const TSMainLoop::DisplayCall parked("reading the events");
        std::this_thread::sleep_for(grace * 2);
    }
    EXPECT_EQ(m_taken, (std::vector<TSMainLoop::QuitSource>{TSMainLoop::kQuitSignal, TSMainLoop::kQuitSignal}));
    EXPECT_TRUE(calls().empty());

    // A signal left standing now is answered in its own time.
    std::raise(SIGHUP);
    const TSMainLoop::DisplayCall parked("reading the events");
    ASSERT_TRUE(awaitCalls(1));
    EXPECT_EQ(calls()[0].source, TSMainLoop::kQuitSignal);
}

TEST_F(Watchdog, AMainThreadThatHoldsTheGateIsWorkingAndTakesTheQuitItselfHoweverLongItWorks)
{
    // A save on slow storage, the quit's own save under way when a second
    // signal comes: no answer, however long; the loop takes the request at
    // its next frame. Then a stay inside the display as short as a frame's
    // is not held against it.
    const auto grace = std::chrono::milliseconds(50);
    start(grace, std::chrono::milliseconds(50));
    std::raise(SIGINT);
    std::this_thread::sleep_for(grace * 10);
    EXPECT_TRUE(calls().empty());
    for (int frame = 0; frame < 20; ++frame) {
        const TSMainLoop::DisplayCall presenting("presenting a frame");
        std::this_thread::sleep_for(grace / 10);
    }
    EXPECT_FALSE(m_loop->pumpEvents());
    EXPECT_EQ(m_taken, std::vector<TSMainLoop::QuitSource>{TSMainLoop::kQuitSignal});
    // Nor is a display that hangs without a quit to answer.
    const TSMainLoop::DisplayCall hung("presenting a frame");
    EXPECT_FALSE(awaitCalls(1, grace * 6));
}

TEST_F(Watchdog, BeforeTheFirstFrameADisplayThatStopsAnsweringIsAnsweredAndAQuitSignalAtOnce)
{
    // A call on the display as long as it takes while the display answers
    // (a slow driver, a loaded machine), and without a display's handshake
    // to ask (headless) however long: the launch's bound is the display's
    // silence, never the call's length.
    TempFolder folder;
    displaytest::VirtualDisplay display(folder, "640x480x24");
    if (display.name().empty())
        GTEST_SKIP() << "Xvfb cannot be started: " << folder.read("xvfb.txt");
    const ScopedEnv named("DISPLAY", display.name().c_str());
    const auto bound = std::chrono::milliseconds(400);
    start(std::chrono::seconds(30), bound, true);
    {
        const TSMainLoop::DisplayCall parked("opening the window");
        std::this_thread::sleep_for(bound * 3);
    }
    ASSERT_EQ(tsAwaitDisplayAnswer(std::chrono::steady_clock::now() + std::chrono::seconds(30)),
              DisplayAnswer::kAnswered);
    {
        const TSMainLoop::DisplayCall parked("making the GL context");
        std::this_thread::sleep_for(bound * 4);
        EXPECT_TRUE(calls().empty());
        // The display stops answering while the main thread waits on it.
        display.signal(SIGSTOP);
        const auto stopped = std::chrono::steady_clock::now();
        ASSERT_TRUE(awaitCalls(1, std::chrono::seconds(30)));
        EXPECT_GE(std::chrono::steady_clock::now() - stopped, bound);
    }
    display.signal(SIGCONT);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].source, TSMainLoop::kQuitDisplaySilent);
    EXPECT_EQ(calls()[0].call, "making the GL context");

    // A quit signal while parked: answered at once, far within the grace time.
    m_loop->stopWatchdog();
    start(std::chrono::seconds(30), std::chrono::seconds(30), true);
    const TSMainLoop::DisplayCall parked("starting SDL's video");
    const auto raised = std::chrono::steady_clock::now();
    std::raise(SIGHUP);
    ASSERT_TRUE(awaitCalls(2, std::chrono::seconds(10)));
    EXPECT_LT(std::chrono::steady_clock::now() - raised, std::chrono::seconds(5));
    EXPECT_EQ(calls()[1].source, TSMainLoop::kQuitSignal);
    EXPECT_EQ(calls()[1].call, "starting SDL's video");
}
