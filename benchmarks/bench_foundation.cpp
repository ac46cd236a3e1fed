// Per-frame cost of the scheduler and of dictionary lookups.
//
// Every allocation made through malloc, calloc or realloc (operator new
// included) while a benchmark's steady frames run is counted and reported as
// "allocs_per_frame"; a steady frame should report 0.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "benchAllocations.h"
#include "core/TSDictionary.h"
#include "core/TSScheduler.h"
#include "core/TSString.h"

using namespace tessera;

namespace {

constexpr int kEntries = 10000;
constexpr float kFrame = 1.0f / 60.0f;

class Ticker : public TSObject {
public:
    void update(float dt) override { sum += dt; }
    void tick(float elapsed) { sum += elapsed; }
    float sum = 0.0f;
};

/** Counts allocations over the timed loop; sets the per-entry and per-frame counters. */
class AllocationWindow {
public:
    AllocationWindow() { bench::startCountingAllocations(); }
    void finish(benchmark::State& state, double entriesPerIteration)
    {
        const double allocations = static_cast<double>(bench::stopCountingAllocations());
        const double iterations = static_cast<double>(state.iterations());
        state.counters["allocs_per_frame"] = allocations / iterations;
        // Seconds per entry (shown with an SI prefix, e.g. "5.7n" = 5.7 ns).
        state.counters["time_per_entry"] = benchmark::Counter(
            iterations * entriesPerIteration, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
};

/** Times steady frames of a scheduler serving `targets`, then releases the scheduler and the targets. */
void measureFramesThenRelease(benchmark::State& state, TSScheduler* scheduler, const std::vector<Ticker*>& targets)
{
    AllocationWindow window;
    for (auto _ : state)
        scheduler->update(kFrame);
    window.finish(state, kEntries);

    benchmark::DoNotOptimize(targets[0]->sum);
    scheduler->release();
    for (Ticker* t : targets)
        t->release();
}

void BM_SchedulerUpdates(benchmark::State& state)
{
    auto* scheduler = new TSScheduler();
    std::vector<Ticker*> targets;
    for (int i = 0; i < kEntries; ++i) {
        auto* t = new Ticker();
        // Negative, zero and positive lists all in use.
        scheduler->scheduleUpdateForTarget(t, i % 3 - 1, false);
        targets.push_back(t);
    }
    scheduler->update(kFrame); // first frame outside the measurement
    measureFramesThenRelease(state, scheduler, targets);
}
BENCHMARK(BM_SchedulerUpdates);

// Argument: the timers' interval in ms (0 = every frame fires).
void BM_SchedulerTimers(benchmark::State& state)
{
    const float interval = static_cast<float>(state.range(0)) / 1000.0f;
    auto* scheduler = new TSScheduler();
    std::vector<Ticker*> targets;
    for (int i = 0; i < kEntries; ++i) {
        auto* t = new Ticker();
        scheduler->scheduleSelector(static_cast<ScheduleSelector>(&Ticker::tick), t, interval, false);
        targets.push_back(t);
    }
    scheduler->update(kFrame); // starts every timer
    measureFramesThenRelease(state, scheduler, targets);
}
BENCHMARK(BM_SchedulerTimers)->Arg(0)->Arg(500);

void BM_DictionaryLookupByString(benchmark::State& state)
{
    auto* dict = new TSDictionary();
    std::vector<std::string> keys;
    char buffer[32];
    for (int i = 0; i < kEntries; ++i) {
        std::snprintf(buffer, sizeof(buffer), "sprite_frame_%05d.png", i);
        keys.emplace_back(buffer);
        auto* value = new TSString(buffer);
        dict->setObject(value, keys.back());
        value->release();
    }

    AllocationWindow window;
    size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dict->objectForKey(keys[index]));
        if (++index == keys.size())
            index = 0;
    }
    window.finish(state, 1);

    dict->release();
}
BENCHMARK(BM_DictionaryLookupByString);

} // namespace
