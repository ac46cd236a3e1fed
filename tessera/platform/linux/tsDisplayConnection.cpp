#include "platform/linux/tsDisplayConnection.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/linux/TSMainLoop.h"

// The X library's connection, as Xlib.h names it (Display), and the xcb
// connection beneath it, as xcb.h names it.
struct _XDisplay;
struct xcb_connection_t;

namespace tessera {

namespace {

// The X library's calls as Xlib.h declares them (the exit handler from libX11 1.7).
using XDisplayHandle = _XDisplay*;
using IOErrorHandler = int (*)(XDisplayHandle);
using IOErrorExitHandler = void (*)(XDisplayHandle, void*);

/**
 * The X library that SDL's X11 driver uses, loaded at run time as SDL may
 * load it: the same library, whose handlers are process-wide.
 */
struct XLibrary {
    XDisplayHandle (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(XDisplayHandle) = nullptr;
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
        found.openDisplay = reinterpret_cast<decltype(found.openDisplay)>(dlsym(handle, "XOpenDisplay"));
        found.closeDisplay = reinterpret_cast<decltype(found.closeDisplay)>(dlsym(handle, "XCloseDisplay"));
        found.setIOErrorHandler =
            reinterpret_cast<decltype(found.setIOErrorHandler)>(dlsym(handle, "XSetIOErrorHandler"));
        found.setIOErrorExitHandler =
            reinterpret_cast<decltype(found.setIOErrorExitHandler)>(dlsym(handle, "XSetIOErrorExitHandler"));
        return found;
    }();
    return library;
}

/**
 * The calls that ask an X display's connection whether it has ended, as
 * Xlib-xcb.h and xcb.h declare them: libX11-xcb gives the xcb connection
 * beneath a display, libxcb its error state and its socket.
 */
struct XcbLibrary {
    xcb_connection_t* (*connectionOf)(XDisplayHandle) = nullptr;
    int (*hasError)(xcb_connection_t*) = nullptr;
    int (*socketOf)(xcb_connection_t*) = nullptr;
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
        if (!found.connectionOf || !found.hasError || !found.socketOf)
            found = XcbLibrary();
        return found;
    }();
    return library;
}

std::atomic<XDisplayHandle> s_watched{nullptr};
// The xcb connection beneath the watched display, and its socket (-1: none).
std::atomic<xcb_connection_t*> s_connection{nullptr};
std::atomic<int> s_socket{-1};
// The X library met the watched connection's end (its I/O error handler ran).
std::atomic<bool> s_lost{false};
// The watched connection's end was seen, by any of its signs: it stays ended.
std::atomic<bool> s_ended{false};
IOErrorHandler s_otherDisplays = nullptr;
// The waiting end of the pair of the handshake whose connection is held (-1: none); main thread.
int s_heldAnswer = -1;

/**
 * The X library's I/O error handler: called, on the thread of the call that
 * found it, when a display's connection ends. The watched display's end is
 * taken note of, and its exit handler (stayAlive) returns too, so that the
 * X library returns to its caller and answers every later call at once;
 * any other display's goes to the handler there was before (the library's
 * own prints and ends the process).
 */
int connectionEnded(XDisplayHandle display)
{
    if (display == s_watched.load()) {
        s_lost = true;
        return 0;
    }
    return s_otherDisplays ? s_otherDisplays(display) : 0;
}

void stayAlive(XDisplayHandle, void*) {}

} // namespace

DisplayAnswer tsAwaitDisplayAnswer(std::chrono::steady_clock::time_point deadline)
{
    if (TSMainLoop::isQuitSignalPending())
        return DisplayAnswer::kStopped;
    const XLibrary& x = xLibrary();
    if (!x.openDisplay || !x.closeDisplay)
        return DisplayAnswer::kAnswered;
    // The thread tells the answer through its end of the pair, without
    // SIGPIPE: the waiting end may be closed by then (it gave up). A
    // connection that answered is then held until that end is closed
    // (tsLetGoOfDisplayAnswer): an X server whose last client leaves
    // resets, and refuses connections meanwhile.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return DisplayAnswer::kAnswered; // no way to wait: SDL's connection is the only try
    try {
        std::thread([&x, told = ends[1]] {
            const XDisplayHandle display = x.openDisplay(nullptr);
            const char answered = display ? 1 : 0;
            send(told, &answered, 1, MSG_NOSIGNAL);
            if (display) {
                char ignored;
                while (recv(told, &ignored, 1, 0) < 0 && errno == EINTR) {
                }
                x.closeDisplay(display);
            }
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
        s_heldAnswer = ends[0];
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
    if (s_heldAnswer < 0)
        return;
    ::close(s_heldAnswer);
    s_heldAnswer = -1;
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
    const XLibrary& x = xLibrary();
    if (!x.setIOErrorHandler || !x.setIOErrorExitHandler)
        return;
    x.setIOErrorExitHandler(display, stayAlive, nullptr);
    static const bool installed = [&x] {
        s_otherDisplays = x.setIOErrorHandler(connectionEnded);
        return true;
    }();
    (void)installed;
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
