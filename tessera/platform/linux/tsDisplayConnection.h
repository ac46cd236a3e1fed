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
 * Connects to the X display that DISPLAY names, on a thread of its own,
 * and waits until the display answers (the connection's setup is read),
 * `deadline` passes or a quit signal comes. Loads the X library that SDL's
 * X11 driver uses first, readies it for threads and installs the program's
 * handler of a connection's end (see tsWatchDisplayConnection), so that
 * both are in place before any connection. A connection that answered
 * stays open until tsLetGoOfDisplayAnswer, or the next one that answers
 * (an X server whose last client leaves resets, refusing connections for a
 * moment: the program's own is made while this one stands), asking the
 * display a question that changes nothing, one after another, a quarter of
 * a second apart: tsDisplaySilence tells how long the one standing has
 * gone unanswered. One that has not answered is left to its thread, which
 * ends only when the display answers or drops it: the caller gives up on
 * the display. kAnswered without libX11 or libxcb (SDL's X11 driver then
 * does not start and says why). Main thread.
 */
DisplayAnswer tsAwaitDisplayAnswer(std::chrono::steady_clock::time_point deadline);

/** Lets the connection of the last answered tsAwaitDisplayAnswer go (closed on its thread); main thread. */
void tsLetGoOfDisplayAnswer();

/**
 * What the connection of the last answered handshake has found of its
 * display, while it is held; without one nothing is known of the display's
 * answers (all false and zero).
 */
struct DisplaySilence {
    /** Its connection ended: the display is gone. */
    bool ended = false;
    /** How long its question has stood unanswered (zero: none stands, or it ended). */
    std::chrono::steady_clock::duration unanswered{};
};

/**
 * How long the display has left the held handshake's question unanswered:
 * the display's own silence, whatever the program's other threads are
 * doing. Any thread.
 */
DisplaySilence tsDisplaySilence();

/**
 * Watches the connection of an SDL window's X display (nothing for another
 * video driver; null, or a window closed, stops watching): its end is
 * asked of the connection itself (tsDisplayEnded). With libX11 1.7 or
 * later, once the X library meets the end, it neither prints nor ends the
 * process, and its calls on the connection return at once. The end of a
 * connection not watched (SDL's while its window opens) goes to the main
 * loop's launch (TSMainLoop::answerDisplayEnd), else to the X library's
 * handler there was before the program's.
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
