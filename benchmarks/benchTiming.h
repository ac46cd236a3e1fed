// Clocks and the median of the benchmark programs that time frames by hand.
#ifndef TESSERA_BENCHMARKS_BENCHTIMING_H
#define TESSERA_BENCHMARKS_BENCHTIMING_H

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

namespace bench {

/** CPU time of the calling thread, in nanoseconds. */
inline double threadCpuNs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e9 + ts.tv_nsec;
}

/** Wall-clock time, in nanoseconds from an arbitrary start. */
inline double nowNs()
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace bench

#endif
