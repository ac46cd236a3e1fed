// Starting a sound effect: playEffect for an effect whose decoded buffer is
// cached (no decoding, no disk), beside the first call for an effect, which
// reads and decodes the file; and the cached call written to an open journal
// file, as the game program does.
//
// Opening music: the decoder opening an M4A held in memory (the test tone,
// 0.3 s), beside the same file followed by 40,000 segment indexes (1.8 MB)
// that each point before the last; and playBackgroundMusic with
// stopBackgroundMusic for each file, looping, from the bytes the engine
// keeps. Each reports the process's peak resident memory (peak_rss_MiB): run
// one case a process (--benchmark_filter) for a peak of its own.
// OpenAL plays to its silent output unless ALSOFT_DRIVERS says otherwise.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/AudioDecoder.h"
#include "audio/LinuxAudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "base/AudioJournal.h"
#include "base/Journal.h"
#include "files/TSFileUtils.h"

using namespace TesseraAudio;

namespace {

std::string testFile(const char* name)
{
    std::ifstream in(std::string(TESSERA_SOURCE_DIR) + "/tests/data/audio/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        std::fprintf(stderr, "bench_audio: test file %s missing\n", name);
    return bytes;
}

std::string bigEndian(uint64_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * (3 - i)));
    return bytes;
}

// The M4A followed by `count` segment indexes of one reference each, each pointing before the last.
std::string withSegmentIndexes(const std::string& m4a, int count)
{
    std::string bytes = m4a;
    for (int i = 0; i < count; ++i)
        bytes += bigEndian(44) + "sidx" + bigEndian(0) + bigEndian(1) + bigEndian(44100) + bigEndian(0) +
                 bigEndian(static_cast<uint64_t>(count - i) * 100) + bigEndian(1) + bigEndian(100) +
                 bigEndian(1024) + bigEndian(0x90000000);
    return bytes;
}

void reportPeakMemory(benchmark::State& state)
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Fixture {
    std::string folder;
    std::string tone;
    std::string music;
    std::string indexedMusic;
    int copies = 0;

    Fixture()
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        char pattern[] = "/tmp/tessera-bench-audio-XXXXXX";
        folder = mkdtemp(pattern) ? std::string(pattern) + "/" : "/tmp/";
        tone = testFile("tone-440-500ms.mp3");
        std::ofstream(folder + "tone.mp3", std::ios::binary) << tone;
        music = testFile("tone-330-300ms.m4a");
        std::ofstream(folder + "music.m4a", std::ios::binary) << music;
        indexedMusic = withSegmentIndexes(music, 40000);
        std::ofstream(folder + "indexed.m4a", std::ios::binary) << indexedMusic;
        tessera::TSFileUtils::sharedFileUtils()->setSearchPaths({folder});
        LinuxAudioEngine::shared()->setEventSink(nullptr); // the engine's own cost; journaling apart
    }
    // A new file of the tone that no call has played yet.
    std::string freshCopy()
    {
        const std::string name = "copy-" + std::to_string(copies++) + ".mp3";
        std::ofstream(folder + name, std::ios::binary) << tone;
        return name;
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_PlayEffectCached(benchmark::State& state)
{
    fixture();
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    if (!audio->playEffect("tone.mp3"))
        state.SkipWithError("the effect does not play");
    for (auto _ : state)
        benchmark::DoNotOptimize(audio->playEffect("tone.mp3"));
}
BENCHMARK(BM_PlayEffectCached);

void BM_PlayEffectFirstCall(benchmark::State& state)
{
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = fixture().freshCopy();
        state.ResumeTiming();
        benchmark::DoNotOptimize(audio->playEffect(name.c_str()));
    }
}
BENCHMARK(BM_PlayEffectFirstCall)->Iterations(300);

void BM_PlayEffectCachedJournaled(benchmark::State& state)
{
    Fixture& files = fixture();
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    std::string error;
    if (!Journal::sharedJournal()->open(files.folder + "journal.log", &error))
        state.SkipWithError(error.c_str());
    AudioJournal::install();
    for (auto _ : state)
        benchmark::DoNotOptimize(audio->playEffect("tone.mp3"));
    LinuxAudioEngine::shared()->setEventSink(nullptr);
    Journal::sharedJournal()->close();
}
BENCHMARK(BM_PlayEffectCachedJournaled);

void BM_OpenMusic(benchmark::State& state, bool indexed)
{
    const std::string& bytes = indexed ? fixture().indexedMusic : fixture().music;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    AudioDecoder decoder;
    for (auto _ : state) {
        if (!decoder.open(data, bytes.size(), AudioDecoder::Layout::MonoOrStereo))
            state.SkipWithError("the music does not open");
        decoder.close();
    }
    reportPeakMemory(state);
}
BENCHMARK_CAPTURE(BM_OpenMusic, plain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenMusic, segment_indexes_40000, true)->Unit(benchmark::kMillisecond);

void BM_PlayMusic(benchmark::State& state, bool indexed)
{
    fixture();
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    const char* name = indexed ? "indexed.m4a" : "music.m4a";
    audio->preloadBackgroundMusic(name);
    for (auto _ : state) {
        audio->playBackgroundMusic(name, true);
        audio->stopBackgroundMusic();
    }
    reportPeakMemory(state);
}
BENCHMARK_CAPTURE(BM_PlayMusic, plain, false)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(BM_PlayMusic, segment_indexes_40000, true)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
