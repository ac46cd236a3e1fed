// Starting a sound effect: playEffect for an effect whose decoded buffer is
// cached (no decoding, no disk), beside the first call for an effect, which
// reads and decodes the file; and the cached call written to an open journal
// file, as the game program does.
// OpenAL plays to its silent output unless ALSOFT_DRIVERS says otherwise.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/LinuxAudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "base/AudioJournal.h"
#include "base/Journal.h"
#include "files/TSFileUtils.h"

using namespace TesseraAudio;

namespace {

struct Fixture {
    std::string folder;
    std::string tone;
    int copies = 0;

    Fixture()
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        char pattern[] = "/tmp/tessera-bench-audio-XXXXXX";
        folder = mkdtemp(pattern) ? std::string(pattern) + "/" : "/tmp/";
        std::ifstream in(std::string(TESSERA_SOURCE_DIR) + "/tests/data/audio/tone-440-500ms.mp3",
                         std::ios::binary);
        tone.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (tone.empty())
            std::fprintf(stderr, "bench_audio: test tone missing\n");
        std::ofstream(folder + "tone.mp3", std::ios::binary) << tone;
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

} // namespace
