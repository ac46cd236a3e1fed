#ifndef TESSERA_PLATFORM_LINUX_TSCLOCK_H
#define TESSERA_PLATFORM_LINUX_TSCLOCK_H

#include "platform/TSCommon.h"

namespace tessera {

/**
 * The clock behind tsGetTimeOfDay and the shell's timed tasks.
 *
 * Normally it is the system clock. In simulated mode the time starts at the
 * whole second of the system clock at which the mode was entered and then
 * moves only when advance() is called: under a fixed frame time the frame
 * timer advances it once per display refresh, so the director's delta times
 * and every delay measured with this clock repeat exactly from run to run.
 *
 * The mode is chosen on the main thread before the engine starts; now() and
 * monotonicSeconds() may be read from any thread.
 */
class TSClock {
public:
    /** Starts simulated time at the current whole second of the system clock. */
    static void useSimulatedTime();
    /** Back to the system clock. */
    static void useSystemTime();
    static bool isSimulated();

    /** Moves simulated time forward by `seconds` (ignored for the system clock or a negative amount). */
    static void advance(double seconds);

    /** The wall-clock time; returns 0, or -1 when the system clock cannot be read (`out` unchanged). */
    static int now(tsTimeValue* out);

    /**
     * Seconds from an arbitrary start that never go backwards: the system's
     * steady clock, or simulated time elapsed since it was started.
     */
    static double monotonicSeconds();
};

} // namespace tessera

#endif
