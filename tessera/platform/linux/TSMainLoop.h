#ifndef TESSERA_PLATFORM_LINUX_TSMAINLOOP_H
#define TESSERA_PLATFORM_LINUX_TSMAINLOOP_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tessera {

/**
 * The frame timer and event pump of this platform, standing in for a display
 * link and the platform's run loop. A virtual display refreshes 60 times a
 * second, paced by the clock (presenting does not wait for vsync). While the
 * timer runs, the frame callback (the director's main loop) is called on the
 * first refresh after the timer (re)starts and then every N refreshes, with
 * N = (int)(animation interval x 60), 0 counting as 1; each such call is one
 * tick, framed by the tick handlers.
 *
 * Before every refresh the pending SDL events are handled: mouse (touch id 0)
 * and finger events go to the shared GL view's touch entry points in frame
 * pixels, text input and backspace to their handlers, a quit request (closing
 * the window, SIGINT/SIGTERM/SIGHUP once installSignalHandlers ran, or the
 * end of the display's connection, which is asked of the connection itself
 * before SDL reads from it, tsDisplayEnded, and after which SDL's events are
 * not asked for again) to the quit handler, and the window's focus and
 * minimised state become the application's active state (see setActive), and
 * a new window size the view's frame (TSEGLView::updateFrameSize). Then the
 * iteration handler runs, whether or not a tick is due.
 *
 * Under a fixed frame time refreshes run back to back and each one moves the
 * simulated clock (TSClock) forward by that time instead of waiting.
 *
 * A quit the system asks for is answered even while the main thread is held
 * inside the display (a frozen server, a GL driver spinning on a connection
 * that ended), and nothing of the launch waits on a display that does not
 * answer: once startWatchdog ran, the main thread holds the frame gate
 * always but inside the calls that may block on the display (DisplayCall:
 * SDL's video start, the window's opening and its GL context, reading the
 * events and presenting a frame), which lie between whole frames. A
 * watchdog thread answers only a main thread parked inside such a call: a
 * quit request (a quit signal, or the display's end) that stands while the
 * main thread is parked, both for the grace time (at once before the first
 * frame), and, before the first frame, a display that has left the
 * question of the launch's own connection to it unanswered for the
 * launch's bound (tsDisplaySilence): what is judged is the display's
 * silence, never how long a call of the program's own takes. It takes the
 * gate and calls the stalled-quit handler on its thread. A main thread
 * that holds the gate is working (a save, a long frame): the loop takes
 * the quit itself at its next frame, and the watchdog waits for that
 * without a deadline of its own.
 * Main thread only, but for the watchdog and what it calls.
 */
class TSMainLoop {
public:
    using FrameCallback = std::function<void()>;
    using TextInputHandler = std::function<void(const char* text, int length)>;
    using Handler = std::function<void()>;
    using ActiveHandler = std::function<void(bool active)>;

    /**
     * Where a quit request came from: the window closed, a quit signal, the
     * display's connection ended; kQuitDisplaySilent only from the
     * watchdog: before the first frame, the display left the launch's
     * question unanswered for the launch's bound while the main thread
     * waited on it.
     */
    enum QuitSource { kQuitWindowClosed, kQuitSignal, kQuitDisplayLost, kQuitDisplaySilent };
    using QuitHandler = std::function<void(QuitSource source)>;
    /**
     * Told on the watchdog's thread, which holds the frame gate, of a main
     * thread parked inside the display: the quit request it has not taken,
     * or kQuitDisplaySilent; `call` names the DisplayCall it is parked in.
     * The game's state is as the last whole frame (or the launch's step
     * before the call) left it. Normally ends the process; when it returns,
     * the request counts as answered and the gate is let go.
     */
    using StalledQuitHandler = std::function<void(QuitSource source, const char* call)>;

    /** The phases of a touch entered through deliverTouch. */
    enum TouchPhaseCode { kTouchBegan, kTouchMoved, kTouchEnded, kTouchCancelled };

    static constexpr double kRefreshRate = 60.0;

    static TSMainLoop* sharedMainLoop();

    /** Refreshes between two frame callbacks for an interval in seconds. */
    static int refreshesPerFrame(double interval);

    /** What runs once per frame (the director's main loop). */
    void setFrameCallback(FrameCallback callback) { m_frameCallback = std::move(callback); }
    /** Called when the user closes the window or a quit signal came; without a handler the timer is destroyed. */
    void setQuitHandler(QuitHandler handler) { m_quitHandler = std::move(handler); }
    /**
     * UTF-8 text typed while the keyboard is shown (Return types "\n");
     * without a handler it goes to the IME dispatcher.
     */
    void setTextInputHandler(TextInputHandler handler) { m_textHandler = std::move(handler); }
    /** Backspace pressed while the keyboard is shown; without a handler it goes to the IME dispatcher. */
    void setDeleteBackwardHandler(Handler handler) { m_deleteBackwardHandler = std::move(handler); }
    /** Called with false when the application resigns active and with true when it becomes active again. */
    void setActiveHandler(ActiveHandler handler) { m_activeHandler = std::move(handler); }
    /** Runs once per refresh of run() and runFrames(), after the events, whether or not a tick is due. */
    void setIterationHandler(Handler handler) { m_iterationHandler = std::move(handler); }
    /** Run just before and just after the frame callback of every tick. */
    void setTickHandlers(Handler before, Handler after)
    {
        m_beforeTickHandler = std::move(before);
        m_afterTickHandler = std::move(after);
    }

    /**
     * SIGINT, SIGTERM and SIGHUP (the terminal closed) become a quit request
     * that the next pumpEvents takes, on the main thread; they end a
     * waitUnlessQuit and wake the watchdog. A signal that was ignored when
     * the program started stays ignored (SIGHUP under nohup, SIGINT for a
     * background job). Install before the window opens so that SDL keeps
     * these handlers.
     */
    static void installSignalHandlers();
    /** A quit signal came that pumpEvents has not taken yet. */
    static bool isQuitSignalPending();

    /** How waitUnlessQuit ended. */
    enum WaitEnd { kWaitReady, kWaitTimedOut, kWaitQuit };
    /**
     * Waits, outside the loop, until `descriptor` can be read (-1: none),
     * `deadline` passes or a quit signal comes (at once when one is pending),
     * whichever is first. The signal stays pending for pumpEvents.
     */
    static WaitEnd waitUnlessQuit(int descriptor, std::chrono::steady_clock::time_point deadline);

    /**
     * The application's active state, which the focus and minimised state of
     * the window change too. The two states alternate: only a change calls
     * the active handler. Returns whether the state changed.
     */
    bool setActive(bool active);
    bool isActive() const { return m_active; }

    /**
     * Seconds by which every refresh advances the simulated clock, with
     * refreshes running back to back; 0 (the default) paces refreshes by the
     * real clock. A positive time switches TSClock to simulated time, 0 back
     * to the system clock.
     */
    void setFixedFrameTime(double seconds);
    double getFixedFrameTime() const { return m_fixedFrameTime; }

    /**
     * One touch entered through the shared GL view's touch entry points, as
     * the SDL events are: platform id and position in frame pixels (origin
     * top-left, y down).
     */
    static void deliverTouch(TouchPhaseCode phase, int id, float x, float y);

    /** (Re)creates the timer with the current frame interval. */
    void startMainLoop();
    /** Sets N from the interval and (re)creates the timer. */
    void setAnimationInterval(double interval);
    /** Stops the timer; run() returns after the current refresh. */
    void destroy();

    bool isRunning() const { return m_running; }
    int getFrameInterval() const { return m_frameInterval; }
    unsigned long getFrameCount() const { return m_frames; }

    /** Paced refreshes until the timer is destroyed; returns 0. */
    int run();
    /**
     * Paced refreshes until the frame callback ran `frames` more times or the
     * timer is destroyed. Returns the number of frames run.
     */
    int runFrames(int frames);

    /**
     * Handles the pending SDL events; false when a quit was requested or the
     * display's connection has ended (SDL is then not polled again).
     */
    bool pumpEvents();

    /** How long a quit request and the main thread's stay inside the display last before the watchdog answers. */
    static constexpr std::chrono::milliseconds kWatchdogGrace{3000};
    /**
     * How long the display may leave a question unanswered before the first
     * frame (the display's handshake's bound too).
     */
    static constexpr std::chrono::milliseconds kLaunchDisplayBound{5000};
    /**
     * Starts the watchdog thread (a running one is stopped first), for the
     * launch: the calling thread, the main thread, holds the frame gate
     * from now on but inside DisplayCalls, and until the first frame has
     * run (displayRefresh, which then lets go of the display's handshake's
     * connection) a DisplayCall ends the launch once the display has left
     * the handshake connection's question unanswered for `launchBound`
     * (a call as long as it takes while the display answers; nothing is
     * bounded without a handshake's connection, as headless) and a quit
     * request is answered at once. After that a quit request is
     * answered when it has stood untaken, and the main thread has been
     * parked inside the same DisplayCall, for `grace`. The watchdog then
     * takes the gate, finds the same once more, and calls `handler`. A
     * quit the loop took (a held one too) is no request; a signal that
     * comes later is a new one, which a held quit takes as its own. The
     * watchdog waits in poll() on a wake-up of its own, which quit signals
     * write to, and on the display's socket for its end, with a timeout of
     * a second at most.
     */
    void startWatchdog(StalledQuitHandler handler, std::chrono::milliseconds grace = kWatchdogGrace,
                       std::chrono::milliseconds launchBound = kLaunchDisplayBound);
    /** Stops the watchdog thread, which then calls nothing more, and lets go of the frame gate. */
    void stopWatchdog();
    /** The watchdog runs and the first frame has not: the launch. */
    bool isLaunching() const { return m_launching.load(); }
    /**
     * The X library met the end of a connection to the display that nobody
     * watches (SDL's, while the launch opens the window), on this thread:
     * when it is the main thread parked inside a DisplayCall, the stalled-
     * quit handler is told now (kQuitDisplayLost), under the gate, as the
     * watchdog would tell it, and true returned. False, telling nothing,
     * on another thread or outside a DisplayCall.
     */
    bool answerDisplayEnd();

    /**
     * Lets go of the frame gate for its lifetime, around a call that may
     * block on the display (`what` names it: a text that outlives the
     * watchdog), and takes it back after (waiting there while the watchdog
     * holds it). Only between whole frames; main thread. No allocation;
     * nothing without a watchdog.
     */
    class DisplayCall {
    public:
        explicit DisplayCall(const char* what);
        ~DisplayCall();
        DisplayCall(const DisplayCall&) = delete;
        DisplayCall& operator=(const DisplayCall&) = delete;

    private:
        bool m_released;
    };
    /**
     * One display refresh without pacing or events: counts it and, when a
     * tick is due, runs the tick handlers around the frame callback. True
     * when the callback ran.
     */
    bool displayRefresh();

private:
    TSMainLoop() = default;
    void waitForNextRefresh();
    void deliverMouse(TouchPhaseCode phase, int x, int y);
    void deliverFinger(TouchPhaseCode phase, long long fingerId, float x, float y);
    void deliverText(const char* text, int length);
    void deliverDeleteBackward();
    void cancelMousePress();
    void handleWindowEvent(int windowEvent);
    /** Tells the quit handler, once, that the display's connection ended; false. */
    bool displayLost();
    /** What the watchdog sees of the requests and of the main thread at one moment. */
    struct Watch;
    void watch(std::chrono::milliseconds grace, std::chrono::milliseconds launchBound);
    /**
     * What the watchdog answers now (set `due`), else how long until it may
     * have to (`wait`, a second at most).
     */
    void judge(Watch& seen, std::chrono::milliseconds grace, std::chrono::milliseconds launchBound) const;
    void takeGate();
    void leaveGate();

    FrameCallback m_frameCallback;
    QuitHandler m_quitHandler;
    TextInputHandler m_textHandler;
    Handler m_deleteBackwardHandler;
    ActiveHandler m_activeHandler;
    Handler m_iterationHandler;
    Handler m_beforeTickHandler;
    Handler m_afterTickHandler;

    bool m_running = false;
    bool m_mouseDown = false;
    bool m_active = true;
    std::atomic<bool> m_displayLossTold{false};
    double m_fixedFrameTime = 0.0;
    int m_frameInterval = 1;
    int m_refreshesUntilFrame = 0;
    unsigned long m_frames = 0;
    std::chrono::steady_clock::time_point m_nextRefresh;
    bool m_pacingStarted = false;

    // The frame gate: taken (m_gateTaken) by one thread at a time, the main
    // thread's (m_mainHoldsGate) while the watchdog runs. A flag under a
    // mutex, which a thread waits on with a time limit through the
    // condition: both are seen by ThreadSanitizer.
    std::mutex m_gateMutex;
    std::condition_variable m_gateFree;
    bool m_gateTaken = false;
    bool m_mainHoldsGate = false;
    // The DisplayCall the main thread is parked in (null: none) and since
    // when (steady clock ticks), for the watchdog; the launch lasts until
    // the first frame has run.
    std::atomic<const char*> m_parkedIn{nullptr};
    std::atomic<std::chrono::steady_clock::rep> m_parkedSince{0};
    std::atomic<bool> m_launching{false};
    std::atomic<std::thread::id> m_mainThread{};
    StalledQuitHandler m_stalledQuitHandler;
    std::thread m_watchdog;
    std::atomic<bool> m_watchdogStopping{false};
};

} // namespace tessera

#endif
