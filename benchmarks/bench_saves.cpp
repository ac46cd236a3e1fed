// What a save of the game costs, in a folder on a tmpfs (/dev/shm) and on the
// disk (/var/tmp, or TESSERA_BENCH_DISK_FOLDER), where each flush waits for
// the device: the state store alone (no game in progress), a save in the
// main menu (a game in progress, its board and flying scores held in
// memory: a real 100-star board with every star's history, and three
// flying scores), and the play scene's save (the same board and flying
// scores given anew). Each iteration is one save; the time is real time (a
// flush blocks without spending CPU). Beside the time, per save: the bytes
// written, the files written, the files linked (a file of another save
// shared), the flushes (fsync) and the renames; and the bytes the save's
// folder holds.
//
// Usage: bench_saves [Google Benchmark options]; the saves go in folders of
// their own, removed at the end.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "files/TSFileUtils.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "state/SavedGame.h"
#include "state/VariableBank.h"

using namespace tessera;

namespace {

std::atomic<long> s_flushes{0};
std::atomic<long> s_renames{0};
std::atomic<long> s_files{0};
std::atomic<long> s_links{0};

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

// The calls a save makes to the file system, counted on their way to the C library.
extern "C" int fsync(int fd)
{
    s_flushes.fetch_add(1, std::memory_order_relaxed);
    return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to)
{
    static const auto s_rename = next<int (*)(const char*, const char*)>("rename");
    s_renames.fetch_add(1, std::memory_order_relaxed);
    return s_rename(from, to);
}

extern "C" int link(const char* from, const char* to)
{
    static const auto s_link = next<int (*)(const char*, const char*)>("link");
    s_links.fetch_add(1, std::memory_order_relaxed);
    return s_link(from, to);
}

extern "C" int mkostemp(char* pattern, int flags)
{
    static const auto s_mkostemp = next<int (*)(char*, int)>("mkostemp");
    s_files.fetch_add(1, std::memory_order_relaxed);
    return s_mkostemp(pattern, flags);
}

// A file made under its own name (a save's files, in the save's folder).
extern "C" int open(const char* path, int flags, ...)
{
    static const auto s_open = next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
        s_files.fetch_add(1, std::memory_order_relaxed);
    }
    return s_open(path, flags, mode);
}

namespace {

/** The bytes this process has handed to write calls so far (/proc/self/io's wchar). */
long long bytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return 0;
}

/** A real board of 100 stars with their histories, and three flying scores, as the play scene saved them. */
TSDictionary* savedFile(const char* path)
{
    TSDictionary* file = TSDictionary::createWithContentsOfFile((std::string(TESSERA_SOURCE_DIR) + path).c_str());
    if (!file) {
        std::fprintf(stderr, "bench_saves: %s does not read\n", path);
        std::exit(1);
    }
    return file;
}

/** The shared store with a game in progress at level 12, its records and its steps. */
VariableBank& storeOfAGame()
{
    VariableBank& bank = *VariableBank::sharedVariableBank();
    for (int level = 1; level < 12; ++level) {
        bank.setLevel(level);
        bank.setLevelScore(1000 + 250 * level);
        bank.setLevelStar(1 + level % 3);
    }
    bank.setLevel(12);
    bank.setLevelTargetScore(VariableBank::targetScoreForLevel(12));
    bank.setGameState(kGameStatePlaying);
    bank.setIsPlayingGame(true);
    bank.setIsLevelInited(true);
    bank.setScore(31450);
    bank.setScoreLevel(2460);
    bank.setCoins(740);
    bank.setHighestScore(40210);
    bank.setMaxLevel(12);
    bank.setLaunchTimes(57);
    bank.setGameIdentity("0123456789abcdef");
    bank.coinsStepsLevel().clear();
    bank.scoreStepsLevel().clear();
    for (int step = 0; step < 20; ++step) {
        bank.coinsStepsLevel().push_back(step % 3 ? 0 : 4);
        bank.scoreStepsLevel().push_back(20 + 45 * step);
    }
    bank.setSteps(20);
    return bank;
}

/** A folder of its own for one benchmark's saves, made the writable folder; removed at the end. */
class SaveFolder {
public:
    explicit SaveFolder(const std::string& where)
    {
        std::string pattern = where + "/tessera-bench-saves-XXXXXX";
        if (!mkdtemp(&pattern[0])) {
            std::fprintf(stderr, "bench_saves: no folder can be made in %s\n", where.c_str());
            std::exit(1);
        }
        m_path = pattern + "/";
        TSFileUtils::purgeFileUtils();
        TSFileUtilsLinux::setWritablePath(m_path);
        SavedGame::forget();
    }
    ~SaveFolder()
    {
        SavedGame::forget();
        TSFileUtils::purgeFileUtils();
        TSFileUtilsLinux::setWritablePath("");
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
        AutoreleasePoolManager::sharedPoolManager()->pop();
    }
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

/** The saves of the game as the program makes them. */
bool saveState(VariableBank& bank)
{
    return bank.saveInfoToFile();
}

bool saveWhole(VariableBank& bank, TSDictionary* board, TSDictionary* scores)
{
    return SavedGame::save(bank, board, scores);
}

enum class Kind { kState, kMenu, kPlay };

/** The bytes the files of the newest save hold. */
long long newestSaveBytes(const std::string& folder)
{
    long long bytes = 0;
    int newest = 0;
    std::error_code error;
    for (const auto& save : std::filesystem::directory_iterator(folder + "saves", error))
        newest = std::max(newest, std::atoi(save.path().filename().c_str()));
    for (const auto& file : std::filesystem::directory_iterator(folder + "saves/" + std::to_string(newest), error))
        bytes += static_cast<long long>(file.file_size());
    return bytes;
}

std::string diskFolder()
{
    const char* folder = std::getenv("TESSERA_BENCH_DISK_FOLDER");
    return folder && *folder ? folder : "/var/tmp";
}

/** Runs the saves of one kind in `where` (null: on the disk), counting what they write. */
void measure(benchmark::State& state, const char* where, Kind kind)
{
    SaveFolder folder(where ? where : diskFolder());
    VariableBank& bank = storeOfAGame();
    TSDictionary* board = savedFile("/tests/data/saves/earlier-layout/cell_info_file.plist");
    TSDictionary* scores = savedFile("/tests/fuzz/corpus/board_files/scores_signed.plist");
    // Without a game in progress, no board; with one, a board in the saves
    // (and in memory) before the first save measured, and a second save so
    // that each one measured also removes the one before its backup.
    bank.setIsPlayingGame(kind != Kind::kState);
    if (kind != Kind::kState)
        for (int i = 0; i < 2; ++i)
            saveWhole(bank, board, scores);
    const long long bytes = bytesWritten();
    const long flushes = s_flushes.load();
    const long renames = s_renames.load();
    const long files = s_files.load();
    const long links = s_links.load();
    for (auto _ : state) {
        const bool saved = kind == Kind::kPlay ? saveWhole(bank, board, scores) : saveState(bank);
        if (!saved) {
            state.SkipWithError("a save failed");
            break;
        }
    }
    const auto perSave = [&state](double count) {
        return benchmark::Counter(count, benchmark::Counter::kAvgIterations);
    };
    state.counters["bytes"] = perSave(static_cast<double>(bytesWritten() - bytes));
    state.counters["files"] = perSave(static_cast<double>(s_files.load() - files));
    state.counters["links"] = perSave(static_cast<double>(s_links.load() - links));
    state.counters["fsyncs"] = perSave(static_cast<double>(s_flushes.load() - flushes));
    state.counters["renames"] = perSave(static_cast<double>(s_renames.load() - renames));
    state.counters["stored"] = static_cast<double>(newestSaveBytes(folder.path()));
    board->release();
    scores->release();
}

void BM_StateSave(benchmark::State& state, const char* where)
{
    measure(state, where, Kind::kState);
}

void BM_MenuSave(benchmark::State& state, const char* where)
{
    measure(state, where, Kind::kMenu);
}

void BM_PlaySave(benchmark::State& state, const char* where)
{
    measure(state, where, Kind::kPlay);
}

} // namespace

#define TESSERA_BENCH_SAVES(function)                                                                             \
    BENCHMARK_CAPTURE(function, tmpfs, "/dev/shm")->Unit(benchmark::kMillisecond)->UseRealTime();                 \
    BENCHMARK_CAPTURE(function, disk, nullptr)->Unit(benchmark::kMillisecond)->UseRealTime()

TESSERA_BENCH_SAVES(BM_StateSave);
TESSERA_BENCH_SAVES(BM_MenuSave);
TESSERA_BENCH_SAVES(BM_PlaySave);
