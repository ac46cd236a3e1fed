// Replays fuzzer inputs: every regular file under the folders given on the
// command line goes once through LLVMFuzzerTestOneInput. A crash or sanitizer
// report fails the test; missing folders are skipped.
//
// Each input runs within a limit of the process's CPU time and of its
// resident memory, so that an input that blows up fails the replay at once,
// named, instead of holding up the test run or taking the machine's memory:
// TESSERA_REPLAY_CPU_SECONDS (default 60: generous under the sanitizers, and
// CPU time, not wall time, so that a loaded machine does not count) and
// TESSERA_REPLAY_RSS_MB (default 2048). A watchdog thread looks every 20 ms;
// the peak resident size is checked again after each input, for a peak too
// short for the watchdog to see.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

const uint8_t kEmpty = 0;
const char kEmptyName[] = "(the empty input)";

/** A positive number from the environment, or `fallback`. */
double limitFromEnvironment(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    char* end = nullptr;
    const double value = text ? std::strtod(text, &end) : 0;
    return text && end != text && *end == '\0' && value > 0 ? value : fallback;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

/** The resident size now, in MiB (from /proc/self/statm; 0 when unreadable). */
double residentMiB()
{
    unsigned long long pages = 0;
    unsigned long long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%llu %llu", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

/** Ends the process as a failed replay, naming the input. */
[[noreturn]] void fail(const char* input, const char* what, double limit, const char* unit)
{
    std::fprintf(stderr, "fuzz replay: %s: %s past its limit of %g %s per input\n", input, what, limit, unit);
    std::fflush(stderr);
    std::_Exit(1);
}

/** Watches the input under way against the limits, from a thread of its own. */
class Watchdog {
public:
    Watchdog()
        : m_cpuLimit(limitFromEnvironment("TESSERA_REPLAY_CPU_SECONDS", 60)),
          m_memoryLimit(limitFromEnvironment("TESSERA_REPLAY_RSS_MB", 2048)), m_input(nullptr), m_start(0),
          m_stop(false), m_thread([this] { watch(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    /** Runs one input under the limits. */
    void run(const char* name, const uint8_t* data, size_t size)
    {
        m_start.store(processCpuSeconds());
        m_input.store(name);
        LLVMFuzzerTestOneInput(data, size);
        m_input.store(nullptr);
        check(name);
        if (peakResidentMiB() > m_memoryLimit)
            fail(name, "peak resident memory", m_memoryLimit, "MiB");
    }

private:
    void check(const char* name)
    {
        if (processCpuSeconds() - m_start.load() > m_cpuLimit)
            fail(name, "CPU time", m_cpuLimit, "s");
        if (residentMiB() > m_memoryLimit)
            fail(name, "resident memory", m_memoryLimit, "MiB");
    }

    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_stop; })) {
            if (const char* name = m_input.load())
                check(name);
        }
    }

    const double m_cpuLimit;
    const double m_memoryLimit;
    std::atomic<const char*> m_input;
    std::atomic<double> m_start;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop;
    std::thread m_thread;
};

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (!fs::is_directory(argv[i], ec))
            continue;
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(argv[i], ec))
            if (entry.is_regular_file())
                found.push_back(entry.path().string());
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    Watchdog watchdog;
    for (const std::string& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        watchdog.run(path.c_str(), bytes.empty() ? &kEmpty : bytes.data(), bytes.size());
    }
    // An empty input is always worth a try.
    watchdog.run(kEmptyName, &kEmpty, 0);
    std::printf("replayed %zu inputs\n", files.size());
    return 0;
}
