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
 * comes. A connection that has not answered is left to its thread, which
 * ends only when the display answers or drops it: the caller gives up on
 * the display. kAnswered without libX11 (SDL's X11 driver then does not
 * start and says why).
 */
DisplayAnswer tsAwaitDisplayAnswer(std::chrono::steady_clock::time_point deadline);

/**
 * Watches the connection of an SDL window's X display (nothing for another
 * video driver, nor with a libX11 older than 1.7, which cannot outlive the
 * connection): once it ends (the server gone), the X library neither
 * prints nor ends the process, its calls on the connection return at once,
 * and tsDisplayLost is true until another window is watched.
 */
void tsWatchDisplayConnection(SDL_Window* window);

/** The watched display's connection has ended: nothing is to be asked of it any more. */
bool tsDisplayLost();

} // namespace tessera

#endif
