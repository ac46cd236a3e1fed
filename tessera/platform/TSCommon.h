#ifndef TESSERA_PLATFORM_TSCOMMON_H
#define TESSERA_PLATFORM_TSCOMMON_H

#include <cstdint>

namespace tessera {

/** The engine's log: printf-style, one line on stderr with the "Tessera: " prefix. */
void tsLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

/**
 * A wall-clock time: seconds and microseconds since the epoch. Seconds are
 * held in 64 bits so that times after January 2038 stay correct.
 */
struct tsTimeValue {
    int64_t seconds;
    int32_t microseconds;
};

/**
 * Fills `out` (when not null) with the current wall-clock time; the second
 * argument is ignored. Returns 0 on success, -1 when the system clock could
 * not be read (`out` is then left unchanged).
 */
int tsGetTimeOfDay(tsTimeValue* out, void* ignored);

} // namespace tessera

#endif
