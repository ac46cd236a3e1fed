#include "platform/linux/TSClock.h"

#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace tessera {

namespace {

std::atomic<bool> s_simulated{false};
// Simulated time: the start in microseconds since the epoch and the time
// elapsed since then. The elapsed time is accumulated in double precision
// (main thread) and published rounded to whole microseconds.
std::atomic<int64_t> s_startMicros{0};
std::atomic<int64_t> s_elapsedMicros{0};
double s_elapsedExact = 0.0;

} // namespace

void TSClock::useSimulatedTime()
{
    struct timeval now;
    const int64_t seconds = gettimeofday(&now, nullptr) == 0 ? static_cast<int64_t>(now.tv_sec) : 0;
    s_startMicros = seconds * 1000000;
    s_elapsedExact = 0.0;
    s_elapsedMicros = 0;
    s_simulated = true;
}

void TSClock::useSystemTime()
{
    s_simulated = false;
}

bool TSClock::isSimulated()
{
    return s_simulated;
}

void TSClock::advance(double seconds)
{
    if (!s_simulated || !(seconds > 0.0))
        return;
    s_elapsedExact += seconds * 1.0e6;
    s_elapsedMicros = static_cast<int64_t>(std::llround(s_elapsedExact));
}

int TSClock::now(tsTimeValue* out)
{
    if (s_simulated) {
        const int64_t micros = s_startMicros + s_elapsedMicros;
        out->seconds = micros / 1000000;
        out->microseconds = static_cast<int32_t>(micros % 1000000);
        return 0;
    }
    struct timeval now;
    if (gettimeofday(&now, nullptr) != 0)
        return -1;
    out->seconds = static_cast<int64_t>(now.tv_sec);
    out->microseconds = static_cast<int32_t>(now.tv_usec);
    return 0;
}

double TSClock::monotonicSeconds()
{
    if (s_simulated)
        return static_cast<double>(s_elapsedMicros.load()) / 1.0e6;
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace tessera
