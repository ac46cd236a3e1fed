#ifndef TESSERA_PLATFORM_LINUX_TSMAINLOOP_H
#define TESSERA_PLATFORM_LINUX_TSMAINLOOP_H

#include <chrono>
#include <functional>

namespace tessera {

/**
 * The frame timer and event pump of this platform, standing in for a display
 * link and the platform's run loop. A virtual display refreshes 60 times a
 * second, paced by the clock (presenting does not wait for vsync). While the
 * timer runs, the frame callback (the director's main loop) is called on the
 * first refresh after the timer (re)starts and then every N refreshes, with
 * N = (int)(animation interval x 60), 0 counting as 1. Before every refresh
 * the pending SDL events are handled: mouse (touch id 0) and finger events go
 * to the shared GL view's touch entry points in frame pixels, text input and
 * backspace to their handlers, and a quit request to the quit handler.
 * Main thread only.
 */
class TSMainLoop {
public:
    using FrameCallback = std::function<void()>;
    using TextInputHandler = std::function<void(const char* text, int length)>;
    using Handler = std::function<void()>;

    static constexpr double kRefreshRate = 60.0;

    static TSMainLoop* sharedMainLoop();

    /** Refreshes between two frame callbacks for an interval in seconds. */
    static int refreshesPerFrame(double interval);

    /** What runs once per frame (the director's main loop). */
    void setFrameCallback(FrameCallback callback) { m_frameCallback = std::move(callback); }
    /** Called when the user closes the window; without a handler the timer is destroyed. */
    void setQuitHandler(Handler handler) { m_quitHandler = std::move(handler); }
    /** UTF-8 text typed while the keyboard is shown. */
    void setTextInputHandler(TextInputHandler handler) { m_textHandler = std::move(handler); }
    /** Backspace pressed while the keyboard is shown. */
    void setDeleteBackwardHandler(Handler handler) { m_deleteBackwardHandler = std::move(handler); }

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

    /** Handles the pending SDL events; false when a quit was requested. */
    bool pumpEvents();
    /**
     * One display refresh without pacing or events: counts it and runs the
     * frame callback when due. True when the callback ran.
     */
    bool displayRefresh();

private:
    TSMainLoop() = default;
    void waitForNextRefresh();
    void deliverMouse(int phase, int x, int y);
    void deliverFinger(int phase, long long fingerId, float x, float y);

    FrameCallback m_frameCallback;
    Handler m_quitHandler;
    TextInputHandler m_textHandler;
    Handler m_deleteBackwardHandler;

    bool m_running = false;
    bool m_mouseDown = false;
    int m_frameInterval = 1;
    int m_refreshesUntilFrame = 0;
    unsigned long m_frames = 0;
    std::chrono::steady_clock::time_point m_nextRefresh;
    bool m_pacingStarted = false;
};

} // namespace tessera

#endif
