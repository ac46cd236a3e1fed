#ifndef TESSERA_PLATFORM_LINUX_TSDISPLAYCONNECTION_H
#define TESSERA_PLATFORM_LINUX_TSDISPLAYCONNECTION_H

#include <chrono>

struct SDL_Window;

namespace tessera {

/** How tsAwaitDisplayAnswer ended. */
enum class DisplayAnswer {
    /** The display answered the connection. */
    kAnswered,
    /** The connection failed at once: nobody there, or a display that closed it. */
    kRefused,
    /** No answer by the deadline: a stopped or frozen display, or a stuck forward. */
    kSilent,
    /** A quit signal came first (TSMainLoop::waitUnlessQuit). */
    kStopped,
};

/**
 * Connects to the X display that DISPLAY names, through libX11 as SDL's X11
 * driver does, on a thread of its own, and waits until the display answers
 * (the connection's setup is read), `deadline` passes or a quit signal
 * comes. A connection that answered stays open until
 * tsLetGoOfDisplayAnswer, or the next one that answers (an X server whose
 * last client leaves resets, refusing connections for a moment: the
 * program's own is made while this one stands); one that has not answered
 * is left to its thread, which ends only when the display answers or drops
 * it: the caller gives up on the display. kAnswered without libX11 (SDL's
 * X11 driver then does not start and says why). Main thread.
 */
DisplayAnswer tsAwaitDisplayAnswer(std::chrono::steady_clock::time_point deadline);

/** Lets the connection of the last answered tsAwaitDisplayAnswer go (closed on its thread); main thread. */
void tsLetGoOfDisplayAnswer();

/**
 * Watches the connection of an SDL window's X display (nothing for another
 * video driver; null, or a window closed, stops watching): its end is
 * asked of the connection itself (tsDisplayEnded). With libX11 1.7 or
 * later, once the X library meets the end, it neither prints nor ends the
 * process, and its calls on the connection return at once.
 */
void tsWatchDisplayConnection(SDL_Window* window);

/**
 * The watched display's connection has ended (the server gone): nothing is
 * to be asked of it any more. Asked of the connection the program holds,
 * whichever library met the end first: the X library's I/O error, the error
 * state of the xcb connection beneath it (which the GL driver presents
 * through), and the socket polled without waiting for its peer's end (its
 * data left unread). Once ended it stays ended until another window is
 * watched. A system call at most and no allocation; any thread.
 */
bool tsDisplayEnded();

/**
 * The socket of the watched display's connection while it has not ended,
 * for a wait on its end (poll for POLLRDHUP only, which the display's
 * events do not raise); -1 without one.
 */
int tsDisplaySocket();

} // namespace tessera

#endif
