#include "platform/linux/tsDisplayConnection.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/linux/TSMainLoop.h"

// The X library's connection, as Xlib.h names it (Display), and the xcb
// connection beneath it, as xcb.h names it.
struct _XDisplay;
struct xcb_connection_t;

namespace tessera {

namespace {

using Clock = std::chrono::steady_clock;

// The X library's calls as Xlib.h declares them (the exit handler from libX11 1.7).
using XDisplayHandle = _XDisplay*;
using IOErrorHandler = int (*)(XDisplayHandle);
using IOErrorExitHandler = void (*)(XDisplayHandle, void*);

std::atomic<XDisplayHandle> s_watched{nullptr};
// The xcb connection beneath the watched display, and its socket (-1: none).
std::atomic<xcb_connection_t*> s_connection{nullptr};
std::atomic<int> s_socket{-1};
// The X library met the watched connection's end (its I/O error handler ran).
std::atomic<bool> s_lost{false};
// The watched connection's end was seen, by any of its signs: it stays ended.
std::atomic<bool> s_ended{false};
IOErrorHandler s_otherDisplays = nullptr;

/**
 * The X library's I/O error handler, the program's from before its first
 * connection: called, on the thread of the call that found it, when a
 * display's connection ends. The watched display's end is taken note of,
 * and its exit handler (stayAlive) returns too, so that the X library
 * returns to its caller and answers every later call at once. The end of
 * one not watched yet (SDL's, while the launch opens the window) is the
 * launch's to answer (TSMainLoop::answerDisplayEnd); any other display's
 * goes to the handler there was before (the library's own prints and ends
 * the process).
 */
int connectionEnded(XDisplayHandle display)
{
    if (display == s_watched.load()) {
        s_lost = true;
        return 0;
    }
    if (TSMainLoop::sharedMainLoop()->answerDisplayEnd())
        return 0;
    return s_otherDisplays ? s_otherDisplays(display) : 0;
}

void stayAlive(XDisplayHandle, void*) {}

/**
 * The X library that SDL's X11 driver uses, loaded at run time as SDL may
 * load it: the same library, whose handlers are process-wide.
 */
struct XLibrary {
    IOErrorHandler (*setIOErrorHandler)(IOErrorHandler) = nullptr;
    void (*setIOErrorExitHandler)(XDisplayHandle, IOErrorExitHandler, void*) = nullptr;
};

const XLibrary& xLibrary()
{
    static const XLibrary library = [] {
        XLibrary found;
        void* handle = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return found;
        // Before the program's first connection (the handshake's, on a
        // thread of its own, then SDL's on the main thread): the library
        // locks its shared state from then on, whichever thread calls it.
        if (const auto initThreads = reinterpret_cast<int (*)()>(dlsym(handle, "XInitThreads")))
            initThreads();
        found.setIOErrorHandler =
            reinterpret_cast<decltype(found.setIOErrorHandler)>(dlsym(handle, "XSetIOErrorHandler"));
        found.setIOErrorExitHandler =
            reinterpret_cast<decltype(found.setIOErrorExitHandler)>(dlsym(handle, "XSetIOErrorExitHandler"));
        // So is the handler of a connection's end: the library's own ends
        // the process through exit(), with a launch half done.
        if (found.setIOErrorHandler)
            s_otherDisplays = found.setIOErrorHandler(connectionEnded);
        return found;
    }();
    return library;
}

/**
 * The calls that ask an X display's connection whether it has ended, as
 * Xlib-xcb.h and xcb.h declare them: libX11-xcb gives the xcb connection
 * beneath a display, libxcb its error state and its socket; and those of
 * the handshake's own connection, made and asked through libxcb, as the X
 * library makes its own.
 */
struct XcbLibrary {
    /** A request's number, as xcb.h's cookies hold it. */
    struct Cookie {
        unsigned int sequence;
    };
    xcb_connection_t* (*connectionOf)(XDisplayHandle) = nullptr;
    int (*hasError)(xcb_connection_t*) = nullptr;
    int (*socketOf)(xcb_connection_t*) = nullptr;
    xcb_connection_t* (*connect)(const char*, int*) = nullptr;
    void (*disconnect)(xcb_connection_t*) = nullptr;
    // The question the handshake's connection asks: the input focus, which a
    // display answers at once, changing nothing.
    Cookie (*askInputFocus)(xcb_connection_t*) = nullptr;
    void* (*inputFocusReply)(xcb_connection_t*, Cookie, void**) = nullptr;
};

const XcbLibrary& xcbLibrary()
{
    static const XcbLibrary library = [] {
        XcbLibrary found;
        void* x11xcb = dlopen("libX11-xcb.so.1", RTLD_NOW | RTLD_LOCAL);
        void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!x11xcb || !xcb)
            return found;
        found.connectionOf = reinterpret_cast<decltype(found.connectionOf)>(dlsym(x11xcb, "XGetXCBConnection"));
        found.hasError = reinterpret_cast<decltype(found.hasError)>(dlsym(xcb, "xcb_connection_has_error"));
        found.socketOf = reinterpret_cast<decltype(found.socketOf)>(dlsym(xcb, "xcb_get_file_descriptor"));
        found.connect = reinterpret_cast<decltype(found.connect)>(dlsym(xcb, "xcb_connect"));
        found.disconnect = reinterpret_cast<decltype(found.disconnect)>(dlsym(xcb, "xcb_disconnect"));
        found.askInputFocus = reinterpret_cast<decltype(found.askInputFocus)>(dlsym(xcb, "xcb_get_input_focus"));
        found.inputFocusReply =
            reinterpret_cast<decltype(found.inputFocusReply)>(dlsym(xcb, "xcb_get_input_focus_reply"));
        if (!found.connectionOf || !found.hasError || !found.socketOf || !found.connect || !found.disconnect ||
            !found.askInputFocus || !found.inputFocusReply)
            found = XcbLibrary();
        return found;
    }();
    return library;
}

/**
 * What the handshake's connection has found since it answered, told by its
 * thread: the question standing unanswered since when (steady clock ticks,
 * 0: none), and whether its connection ended.
 */
struct Probe {
    std::atomic<Clock::rep> askedSince{0};
    std::atomic<bool> ended{false};
};

// The probe of the connection held (null: none), and the waiting end of its
// handshake's pair (-1: none), which the main thread changes.
std::mutex s_heldMutex;
std::shared_ptr<const Probe> s_heldProbe;
int s_heldAnswer = -1;

// How long the held connection waits after an answer before it asks again.
constexpr std::chrono::milliseconds kProbePause(250);

/**
 * Asks the display on `connection` one question after another, until
 * `letGo` is closed (or anything comes through it) or the connection ends,
 * writing to `probe` when a question stands and when the connection ended.
 * A question waits for its answer as long as it takes: whoever reads the
 * probe judges how long is too long.
 */
void askUntilLetGo(xcb_connection_t* connection, int letGo, Probe& probe)
{
    const XcbLibrary& xcb = xcbLibrary();
    for (;;) {
        pollfd told = {letGo, POLLIN, 0};
        const int ready = poll(&told, 1, static_cast<int>(kProbePause.count()));
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return;
        if (ready < 0)
            continue;
        probe.askedSince = std::max<Clock::rep>(Clock::now().time_since_epoch().count(), 1);
        void* error = nullptr;
        void* reply = xcb.inputFocusReply(connection, xcb.askInputFocus(connection), &error);
        std::free(reply);
        std::free(error);
        if (xcb.hasError(connection)) {
            probe.ended = true;
            return;
        }
        probe.askedSince = 0;
    }
}

} // namespace

DisplayAnswer tsAwaitDisplayAnswer(std::chrono::steady_clock::time_point deadline)
{
    if (TSMainLoop::isQuitSignalPending())
        return DisplayAnswer::kStopped;
    // The X library first: it is made ready for threads, and its handler of
    // a connection's end installed, before any connection.
    const XLibrary& x = xLibrary();
    const XcbLibrary& xcb = xcbLibrary();
    if (!x.setIOErrorHandler || !xcb.connect)
        return DisplayAnswer::kAnswered; // SDL's X11 driver then does not start, and says why
    // The thread tells the answer through its end of the pair, without
    // SIGPIPE: the waiting end may be closed by then (it gave up). A
    // connection that answered is then held until that end is closed
    // (tsLetGoOfDisplayAnswer), asking the display its question meanwhile:
    // an X server whose last client leaves resets, refusing connections
    // meanwhile, and the launch needs to know whether the display answers.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return DisplayAnswer::kAnswered; // no way to wait: SDL's connection is the only try
    auto probe = std::make_shared<Probe>();
    try {
        std::thread([&xcb, probe, told = ends[1]] {
            xcb_connection_t* connection = xcb.connect(nullptr, nullptr);
            const char answered = xcb.hasError(connection) ? 0 : 1;
            send(told, &answered, 1, MSG_NOSIGNAL);
            if (answered)
                askUntilLetGo(connection, told, *probe);
            xcb.disconnect(connection);
            ::close(told);
        }).detach();
    } catch (const std::system_error&) {
        ::close(ends[0]);
        ::close(ends[1]);
        return DisplayAnswer::kAnswered;
    }
    const TSMainLoop::WaitEnd end = TSMainLoop::waitUnlessQuit(ends[0], deadline);
    char answered = 0;
    const bool told = end == TSMainLoop::kWaitReady && ::read(ends[0], &answered, 1) == 1;
    if (told && answered) {
        // The connection held before goes once this one stands.
        tsLetGoOfDisplayAnswer();
        const std::lock_guard<std::mutex> lock(s_heldMutex);
        s_heldAnswer = ends[0];
        s_heldProbe = std::move(probe);
    } else {
        ::close(ends[0]);
    }
    if (end == TSMainLoop::kWaitQuit)
        return DisplayAnswer::kStopped;
    if (end == TSMainLoop::kWaitTimedOut)
        return DisplayAnswer::kSilent;
    return told && answered ? DisplayAnswer::kAnswered : DisplayAnswer::kRefused;
}

void tsLetGoOfDisplayAnswer()
{
    const std::lock_guard<std::mutex> lock(s_heldMutex);
    if (s_heldAnswer < 0)
        return;
    ::close(s_heldAnswer);
    s_heldAnswer = -1;
    s_heldProbe.reset();
}

DisplaySilence tsDisplaySilence()
{
    DisplaySilence silence;
    const std::lock_guard<std::mutex> lock(s_heldMutex);
    if (!s_heldProbe)
        return silence;
    silence.ended = s_heldProbe->ended.load();
    if (const Clock::rep since = s_heldProbe->askedSince.load(); since != 0 && !silence.ended)
        silence.unanswered =
            std::max(Clock::now() - Clock::time_point(Clock::duration(since)), Clock::duration(0));
    return silence;
}

void tsWatchDisplayConnection(SDL_Window* window)
{
    // What was watched is forgotten first: a closed window's socket may be reused.
    s_watched = nullptr;
    s_connection = nullptr;
    s_socket = -1;
    s_lost = false;
    s_ended = false;
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    const XDisplayHandle display = info.info.x11.display;
    const XcbLibrary& xcb = xcbLibrary();
    if (xcb.connectionOf) {
        xcb_connection_t* connection = xcb.connectionOf(display);
        if (connection) {
            s_socket = xcb.socketOf(connection);
            s_connection = connection;
        }
    }
    s_watched = display;
    if (const XLibrary& x = xLibrary(); x.setIOErrorExitHandler)
        x.setIOErrorExitHandler(display, stayAlive, nullptr);
#else
    (void)window;
#endif
}

bool tsDisplayEnded()
{
    if (s_ended.load())
        return true;
    bool ended = s_lost.load();
    if (xcb_connection_t* connection = s_connection.load(); !ended && connection)
        ended = xcbLibrary().hasError(connection) != 0;
    if (const int socket = s_socket.load(); !ended && socket >= 0) {
        // The peer's end is seen without reading: the display's events stay for the X library.
        pollfd end = {socket, POLLRDHUP, 0};
        ended = poll(&end, 1, 0) > 0 && (end.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    if (ended)
        s_ended = true;
    return ended;
}

int tsDisplaySocket()
{
    return s_ended.load() ? -1 : s_socket.load();
}

} // namespace tessera
