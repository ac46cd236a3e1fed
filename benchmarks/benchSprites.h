// The sprite benchmark's scene and clocks, shared by the engine's program
// (bench_sprites) and the peer programs it runs (peer_sfml_sprites), so that
// every side draws the same sprites, moves them the same way and is timed the
// same way. Includes benchAllocations.h: include it from one source file.
#ifndef TESSERA_BENCHMARKS_BENCHSPRITES_H
#define TESSERA_BENCHMARKS_BENCHSPRITES_H

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "benchAllocations.h"
#include "benchTiming.h"

namespace bench {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kMinFrames = 5;
constexpr int kMaxFrames = 40;

/** A checkerboard of `size` x `size` opaque RGBA pixels. */
inline std::vector<unsigned char> checkerPixels(int size)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
            const bool light = ((x / 4) + (y / 4)) % 2 == 0;
            p[0] = light ? 240 : 40;
            p[1] = light ? 200 : 80;
            p[2] = light ? 60 : 160;
            p[3] = 255;
        }
    }
    return pixels;
}

/** Positions and velocities of the moving sprites, identical for every renderer. */
struct Movers {
    std::vector<float> x, y, vx, vy;

    Movers(int n, int size)
    {
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> px(0, static_cast<float>(kWidth - size)),
            py(0, static_cast<float>(kHeight - size)), v(-3, 3);
        for (int i = 0; i < n; ++i) {
            x.push_back(px(random));
            y.push_back(py(random));
            vx.push_back(v(random));
            vy.push_back(v(random));
        }
    }

    void step(int i, int size)
    {
        x[i] += vx[i];
        y[i] += vy[i];
        if (x[i] < 0 || x[i] > static_cast<float>(kWidth - size))
            vx[i] = -vx[i];
        if (y[i] < 0 || y[i] > static_cast<float>(kHeight - size))
            vy[i] = -vy[i];
    }
};

/** One frame of one side: wall and thread CPU time, heap allocations of the thread, page faults of the process. */
struct FrameSample {
    double wallNs = 0;
    double cpuNs = 0;
    double allocations = 0;
    double faults = 0;
};

inline long processMinorFaults()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

/** Runs `frame` once and measures it. */
template <typename Frame>
FrameSample sampleFrame(Frame frame)
{
    FrameSample sample;
    const long faults = processMinorFaults();
    startCountingAllocations();
    const double w0 = nowNs();
    const double c0 = threadCpuNs();
    frame();
    sample.cpuNs = threadCpuNs() - c0;
    sample.wallNs = nowNs() - w0;
    sample.allocations = static_cast<double>(stopCountingAllocations());
    sample.faults = static_cast<double>(processMinorFaults() - faults);
    return sample;
}

struct Result {
    double frameMs = 0;
    double cpuNsPerSprite = 0;
    int frames = 0;
    double allocsPerFrame = 0;
    /** Minor page faults of the whole process (driver threads included) per frame. */
    double faultsPerFrame = 0;
};

/** Medians of the frame and CPU times (CPU per sprite), means of the allocations and faults. */
inline Result summarize(const std::vector<FrameSample>& samples, int n)
{
    Result result;
    if (samples.empty())
        return result;
    std::vector<double> wall, cpu;
    double allocations = 0, faults = 0;
    for (const FrameSample& s : samples) {
        wall.push_back(s.wallNs);
        cpu.push_back(s.cpuNs);
        allocations += s.allocations;
        faults += s.faults;
    }
    const double frames = static_cast<double>(samples.size());
    result.frameMs = median(wall) / 1e6;
    result.cpuNsPerSprite = median(cpu) / n;
    result.frames = static_cast<int>(samples.size());
    result.allocsPerFrame = allocations / frames;
    result.faultsPerFrame = faults / frames;
    return result;
}

} // namespace bench

#endif
