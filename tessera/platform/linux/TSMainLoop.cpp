#include "platform/linux/TSMainLoop.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <thread>

#include "input/IMEDispatcher.h"
#include "platform/linux/TSClock.h"
#include "platform/linux/TSEGLView.h"
#include "platform/linux/tsDisplayConnection.h"

namespace tessera {

namespace {

// Quit signals are counted as they come and as the loop takes them: one
// that comes while an earlier one is being taken is a request of its own.
std::atomic<unsigned> s_quitSignals{0};
std::atomic<unsigned> s_quitSignalsTaken{0};
static_assert(std::atomic<unsigned>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler counts the quit signals and writes to the wake-ups");
// A pipe that a quit signal writes to, which wakes a waitUnlessQuit on any thread the signal lands on.
int s_quitWakeUp[2] = {-1, -1};
// The watchdog's own wake-up, which quit signals and stopWatchdog write to.
int s_watchdogWakeUp[2] = {-1, -1};
// The ends the signal handler writes to, once made (never closed: a handler may be writing).
std::atomic<int> s_quitWakeUpEnd{-1};
std::atomic<int> s_watchdogWakeUpEnd{-1};

void wakeUp(const std::atomic<int>& end)
{
    if (const int descriptor = end.load(); descriptor >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(descriptor, "q", 1);
    }
}

void takeQuitSignal(int /*signal*/)
{
    const int saved = errno;
    s_quitSignals.fetch_add(1);
    wakeUp(s_quitWakeUpEnd);
    wakeUp(s_watchdogWakeUpEnd);
    errno = saved;
}

/** Makes the pipe of a wake-up once; without one, waits see what came only when they look. */
void makeWakeUp(int ends[2], std::atomic<int>& writeEnd)
{
    if (ends[0] >= 0)
        return;
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        ends[0] = ends[1] = -1;
        return;
    }
    writeEnd = ends[1];
}

/** Reads what woke a wait, whatever it was: the counts and flags tell. */
void drainWakeUp(int descriptor)
{
    char bytes[16];
    while (::read(descriptor, bytes, sizeof bytes) > 0) {
    }
}

constexpr std::chrono::steady_clock::duration kRefreshPeriod =
    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / TSMainLoop::kRefreshRate));

} // namespace

void TSMainLoop::deliverTouch(TouchPhaseCode phase, int id, float x, float y)
{
    TSEGLView* view = TSEGLView::sharedOpenGLView();
    int ids[1] = {id};
    float xs[1] = {x};
    float ys[1] = {y};
    switch (phase) {
    case kTouchBegan:
        view->handleTouchesBegin(1, ids, xs, ys);
        break;
    case kTouchMoved:
        view->handleTouchesMove(1, ids, xs, ys);
        break;
    case kTouchEnded:
        view->handleTouchesEnd(1, ids, xs, ys);
        break;
    case kTouchCancelled:
        view->handleTouchesCancel(1, ids, xs, ys);
        break;
    }
}

void TSMainLoop::installSignalHandlers()
{
    makeWakeUp(s_quitWakeUp, s_quitWakeUpEnd);
    makeWakeUp(s_watchdogWakeUp, s_watchdogWakeUpEnd);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = takeQuitSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        // Whoever started the program chose to have it ignored: it stays so.
        struct sigaction current;
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        sigaction(number, &action, nullptr);
    }
    // SDL would otherwise turn them into its own quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

bool TSMainLoop::isQuitSignalPending()
{
    return s_quitSignals.load() != s_quitSignalsTaken.load();
}

TSMainLoop::WaitEnd TSMainLoop::waitUnlessQuit(int descriptor, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        if (isQuitSignalPending())
            return kWaitQuit;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return kWaitTimedOut;
        // poll leaves out a negative descriptor.
        pollfd waiting[2] = {{descriptor, POLLIN, 0}, {s_quitWakeUp[0], POLLIN, 0}};
        const int ready = poll(waiting, 2, static_cast<int>(std::min<long long>(left.count(), 60000)));
        if (ready < 0 && errno != EINTR)
            return kWaitTimedOut;
        if (ready > 0 && waiting[1].revents)
            drainWakeUp(s_quitWakeUp[0]);
        if (ready > 0 && waiting[0].revents)
            return kWaitReady;
    }
}

TSMainLoop* TSMainLoop::sharedMainLoop()
{
    // Never destroyed: a library that ends the process through exit() (the
    // X library's own end of a connection) meets no watchdog thread to join.
    static TSMainLoop* const loop = new TSMainLoop();
    return loop;
}

int TSMainLoop::refreshesPerFrame(double interval)
{
    double refreshes = interval * kRefreshRate;
    if (!(refreshes >= 1.0)) // also NaN and negative intervals
        return 1;
    if (refreshes >= 1.0e6)
        return 1000000;
    return static_cast<int>(refreshes);
}

void TSMainLoop::startMainLoop()
{
    m_running = true;
    m_refreshesUntilFrame = 0;
}

void TSMainLoop::setAnimationInterval(double interval)
{
    m_frameInterval = refreshesPerFrame(interval);
    startMainLoop();
}

void TSMainLoop::destroy()
{
    m_running = false;
}

bool TSMainLoop::setActive(bool active)
{
    if (active == m_active)
        return false;
    m_active = active;
    if (m_activeHandler)
        m_activeHandler(active);
    return true;
}

void TSMainLoop::setFixedFrameTime(double seconds)
{
    m_fixedFrameTime = seconds > 0.0 ? seconds : 0.0;
    if (m_fixedFrameTime > 0.0)
        TSClock::useSimulatedTime();
    else
        TSClock::useSystemTime();
    m_pacingStarted = false;
}

bool TSMainLoop::displayRefresh()
{
    if (!m_running)
        return false;
    if (m_refreshesUntilFrame > 0) {
        --m_refreshesUntilFrame;
        return false;
    }
    // Counted before the call: the callback may restart or stop the timer.
    m_refreshesUntilFrame = m_frameInterval - 1;
    ++m_frames;
    if (m_beforeTickHandler)
        m_beforeTickHandler();
    // The handler may have stopped the timer (a quit): the tick is not drawn.
    if (m_running && m_frameCallback)
        m_frameCallback();
    if (m_afterTickHandler)
        m_afterTickHandler();
    // The first frame has run, and been presented: the launch is over, and
    // with it the need of the display's handshake's connection.
    if (m_launching.load(std::memory_order_relaxed)) {
        m_launching = false;
        tsLetGoOfDisplayAnswer();
    }
    return true;
}

void TSMainLoop::waitForNextRefresh()
{
    if (m_fixedFrameTime > 0.0) {
        TSClock::advance(m_fixedFrameTime);
        return;
    }
    auto now = std::chrono::steady_clock::now();
    if (!m_pacingStarted) {
        m_nextRefresh = now;
        m_pacingStarted = true;
    }
    if (m_nextRefresh > now)
        std::this_thread::sleep_until(m_nextRefresh);
    else if (now - m_nextRefresh > kRefreshPeriod)
        m_nextRefresh = now; // fell behind: missed refreshes are dropped, not caught up
    m_nextRefresh += kRefreshPeriod;
}

int TSMainLoop::run()
{
    while (m_running) {
        waitForNextRefresh();
        if (!pumpEvents() || !m_running)
            continue;
        if (m_iterationHandler)
            m_iterationHandler();
        if (m_running)
            displayRefresh();
    }
    return 0;
}

int TSMainLoop::runFrames(int frames)
{
    int done = 0;
    while (m_running && done < frames) {
        waitForNextRefresh();
        if (!pumpEvents() || !m_running)
            continue;
        if (m_iterationHandler)
            m_iterationHandler();
        if (m_running && displayRefresh())
            ++done;
    }
    return done;
}

void TSMainLoop::deliverText(const char* text, int length)
{
    if (m_textHandler)
        m_textHandler(text, length);
    else
        IMEDispatcher::sharedDispatcher()->dispatchInsertText(text, length);
}

void TSMainLoop::deliverDeleteBackward()
{
    if (m_deleteBackwardHandler)
        m_deleteBackwardHandler();
    else
        IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void TSMainLoop::deliverMouse(TouchPhaseCode phase, int x, int y)
{
    TSEGLView* view = TSEGLView::sharedOpenGLView();
    deliverTouch(phase, 0, static_cast<float>(x) * view->getPixelRatioX(),
                 static_cast<float>(y) * view->getPixelRatioY());
}

void TSMainLoop::deliverFinger(TouchPhaseCode phase, long long fingerId, float x, float y)
{
    // Finger ids never collide with the mouse pointer's id 0.
    int id = static_cast<int>(static_cast<unsigned long long>(fingerId) % 0x7ffffffeULL) + 1;
    const TSSize& frame = TSEGLView::sharedOpenGLView()->getFrameSize();
    deliverTouch(phase, id, x * frame.width, y * frame.height);
}

void TSMainLoop::cancelMousePress()
{
    if (!m_mouseDown)
        return;
    // The button may come up elsewhere: the press is cancelled.
    m_mouseDown = false;
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    deliverMouse(kTouchCancelled, x, y);
}

void TSMainLoop::handleWindowEvent(int windowEvent)
{
    switch (windowEvent) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
        cancelMousePress();
        setActive(false);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
        setActive(true);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        TSEGLView::sharedOpenGLView()->updateFrameSize();
        break;
    default:
        break;
    }
}

bool TSMainLoop::displayLost()
{
    if (!m_displayLossTold) {
        m_displayLossTold = true;
        if (m_quitHandler)
            m_quitHandler(kQuitDisplayLost);
        else
            destroy();
    }
    return false;
}

bool TSMainLoop::pumpEvents()
{
    if (const unsigned signals = s_quitSignals.load(); signals != s_quitSignalsTaken.load()) {
        s_quitSignalsTaken = signals;
        if (m_quitHandler)
            m_quitHandler(kQuitSignal);
        else
            destroy();
        return false;
    }
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return true;
    // The display's end is asked of its connection before SDL reads the
    // events from it: SDL's calls on a connection that ended (its own
    // screen saver's reset among them) may fail in ways that end the
    // program. Once ended, SDL's events are not asked for again, nor is a
    // frame presented.
    if (tsDisplayEnded())
        return displayLost();
    {
        const DisplayCall call("reading the events");
        SDL_PumpEvents();
    }

    bool keepRunning = true;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        switch (event.type) {
        case SDL_QUIT:
            keepRunning = false;
            if (m_quitHandler)
                m_quitHandler(kQuitWindowClosed);
            else
                destroy();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT &&
                !m_mouseDown) {
                m_mouseDown = true;
                deliverMouse(kTouchBegan, event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID && m_mouseDown)
                deliverMouse(kTouchMoved, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                m_mouseDown = false;
                deliverMouse(kTouchEnded, event.button.x, event.button.y);
            }
            break;
        case SDL_WINDOWEVENT:
            handleWindowEvent(event.window.event);
            break;
        case SDL_FINGERDOWN:
            deliverFinger(kTouchBegan, static_cast<long long>(event.tfinger.fingerId), event.tfinger.x,
                          event.tfinger.y);
            break;
        case SDL_FINGERMOTION:
            deliverFinger(kTouchMoved, static_cast<long long>(event.tfinger.fingerId), event.tfinger.x,
                          event.tfinger.y);
            break;
        case SDL_FINGERUP:
            deliverFinger(kTouchEnded, static_cast<long long>(event.tfinger.fingerId), event.tfinger.x,
                          event.tfinger.y);
            break;
        case SDL_TEXTINPUT:
            deliverText(event.text.text, static_cast<int>(std::strlen(event.text.text)));
            break;
        case SDL_KEYDOWN:
            if (SDL_IsTextInputActive()) {
                if (event.key.keysym.sym == SDLK_BACKSPACE)
                    deliverDeleteBackward();
                else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
                    deliverText("\n", 1);
            }
            break;
        default:
            break;
        }
    }
    return keepRunning;
}

TSMainLoop::DisplayCall::DisplayCall(const char* what) : m_released(sharedMainLoop()->m_mainHoldsGate)
{
    if (!m_released)
        return;
    TSMainLoop* loop = sharedMainLoop();
    loop->m_parkedSince = std::chrono::steady_clock::now().time_since_epoch().count();
    loop->m_parkedIn = what;
    loop->leaveGate();
}

TSMainLoop::DisplayCall::~DisplayCall()
{
    if (!m_released)
        return;
    TSMainLoop* loop = sharedMainLoop();
    loop->takeGate();
    loop->m_parkedIn = nullptr;
}

void TSMainLoop::takeGate()
{
    std::unique_lock<std::mutex> lock(m_gateMutex);
    m_gateFree.wait(lock, [this] { return !m_gateTaken; });
    m_gateTaken = true;
}

void TSMainLoop::leaveGate()
{
    {
        const std::lock_guard<std::mutex> lock(m_gateMutex);
        m_gateTaken = false;
    }
    m_gateFree.notify_all();
}

void TSMainLoop::startWatchdog(StalledQuitHandler handler, std::chrono::milliseconds grace,
                               std::chrono::milliseconds launchBound)
{
    stopWatchdog();
    makeWakeUp(s_watchdogWakeUp, s_watchdogWakeUpEnd);
    m_stalledQuitHandler = std::move(handler);
    m_watchdogStopping = false;
    m_launching = true;
    m_mainThread = std::this_thread::get_id();
    takeGate();
    m_mainHoldsGate = true;
    try {
        m_watchdog = std::thread([this, grace, launchBound] { watch(grace, launchBound); });
    } catch (const std::system_error&) {
        // No thread to be had: the loop answers what it takes, as without a watchdog.
        m_mainHoldsGate = false;
        leaveGate();
    }
}

void TSMainLoop::stopWatchdog()
{
    if (!m_watchdog.joinable())
        return;
    m_watchdogStopping = true;
    wakeUp(s_watchdogWakeUpEnd);
    // A watchdog waiting for the gate gets it, and sees that it stops.
    if (m_mainHoldsGate) {
        m_mainHoldsGate = false;
        leaveGate();
    }
    m_watchdog.join();
    m_stalledQuitHandler = nullptr;
    if (m_launching.exchange(false))
        tsLetGoOfDisplayAnswer();
}

bool TSMainLoop::answerDisplayEnd()
{
    // Only the main thread parked inside the display: the gate is free of
    // it, and the game is as its last whole frame, or the launch's step
    // before the call, left it.
    if (std::this_thread::get_id() != m_mainThread.load())
        return false;
    const char* call = m_parkedIn.load();
    if (!call || !m_stalledQuitHandler)
        return false;
    takeGate();
    m_displayLossTold = true;
    m_stalledQuitHandler(kQuitDisplayLost, call);
    leaveGate();
    return true;
}

struct TSMainLoop::Watch {
    using Clock = std::chrono::steady_clock;
    // The requests standing untaken, and since when the watchdog has seen them stand.
    bool signalStands = false;
    bool displayStands = false;
    unsigned signals = 0;
    unsigned signalsTaken = 0;
    Clock::time_point signalSince;
    Clock::time_point displaySince;
    // What the display's held handshake found: whether it answers.
    DisplaySilence silence;
    // The stay inside the display already answered as a silent display's (its start), not answered again.
    Clock::rep silentAnswered = 0;
    // What judge found: the answer due now, or how long until one may be.
    bool due = false;
    QuitSource source = kQuitSignal;
    const char* call = nullptr;
    Clock::rep parkedSince = 0;
    Clock::duration wait{};

    /**
     * Takes note of the requests standing at `now` (the display's end is
     * none once told) and of the display's silence.
     */
    void look(Clock::time_point now, bool displayLossTold)
    {
        silence = tsDisplaySilence();
        const bool displayEnded = !displayLossTold && (tsDisplayEnded() || silence.ended);
        signals = s_quitSignals.load();
        const unsigned taken = s_quitSignalsTaken.load();
        if (signals == taken) {
            signalStands = false;
        } else if (!signalStands || taken != signalsTaken) {
            // A signal that came after the loop took the one before is a new request.
            signalStands = true;
            signalSince = now;
        }
        signalsTaken = taken;
        if (!displayEnded) {
            displayStands = false;
        } else if (!displayStands) {
            displayStands = true;
            displaySince = now;
        }
    }
};

void TSMainLoop::judge(Watch& seen, std::chrono::milliseconds grace, std::chrono::milliseconds launchBound) const
{
    using Clock = Watch::Clock;
    const Clock::time_point now = Clock::now();
    seen.due = false;
    seen.wait = std::chrono::seconds(1);
    // A main thread outside the display is working: whatever stands is the loop's to take.
    seen.call = m_parkedIn.load();
    if (!seen.call)
        return;
    seen.parkedSince = m_parkedSince.load();
    const Clock::time_point parked{Clock::duration(seen.parkedSince)};
    // Before the first frame nothing is answered late: the launch has no frame to finish.
    const bool launching = m_launching.load();
    const Clock::duration hold = launching ? Clock::duration::zero() : Clock::duration(grace);
    const auto consider = [&](bool stands, Clock::time_point from, QuitSource source) {
        if (!stands || seen.due)
            return;
        const Clock::time_point at = std::max(from, parked) + hold;
        if (now >= at) {
            seen.due = true;
            seen.source = source;
        } else {
            seen.wait = std::min(seen.wait, at - now);
        }
    };
    consider(seen.signalStands, seen.signalSince, kQuitSignal);
    consider(seen.displayStands, seen.displaySince, kQuitDisplayLost);
    // Before the first frame, a display that has left the held handshake's
    // question unanswered for the launch's bound does not answer: the main
    // thread waits on it in vain. However long a call of the program's own
    // takes while the display answers, it is waited for.
    const Clock::duration unanswered = seen.silence.unanswered;
    if (!launching || seen.due || unanswered <= Clock::duration::zero() || seen.silentAnswered == seen.parkedSince)
        return;
    if (unanswered >= launchBound) {
        seen.due = true;
        seen.source = kQuitDisplaySilent;
    } else {
        seen.wait = std::min(seen.wait, Clock::duration(launchBound) - unanswered);
    }
}

void TSMainLoop::watch(std::chrono::milliseconds grace, std::chrono::milliseconds launchBound)
{
    using Clock = Watch::Clock;
    Watch seen;
    seen.signalsTaken = s_quitSignalsTaken.load();
    const auto look = [this, &seen] { seen.look(Clock::now(), m_displayLossTold.load()); };
    while (!m_watchdogStopping.load()) {
        look();
        judge(seen, grace, launchBound);
        if (seen.due) {
            // Under the gate the loop takes nothing and the main thread stays
            // where it is: what is due is judged once more there. The gate
            // comes free once the main thread parks again, or stops the
            // watchdog.
            takeGate();
            look();
            judge(seen, grace, launchBound);
            if (seen.due && !m_watchdogStopping.load()) {
                m_stalledQuitHandler(seen.source, seen.call);
                if (seen.source == kQuitSignal)
                    s_quitSignalsTaken = seen.signals;
                else if (seen.source == kQuitDisplayLost)
                    m_displayLossTold = true;
                else
                    seen.silentAnswered = seen.parkedSince;
            }
            leaveGate();
            continue;
        }
        // The display's socket only for its end (POLLRDHUP): its events do not wake the watchdog.
        pollfd waiting[2] = {{s_watchdogWakeUp[0], POLLIN, 0}, {tsDisplaySocket(), POLLRDHUP, 0}};
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(seen.wait).count();
        if (poll(waiting, 2, static_cast<int>(std::max<long long>(milliseconds, 1))) > 0 && waiting[0].revents)
            drainWakeUp(s_watchdogWakeUp[0]);
    }
}

} // namespace tessera
