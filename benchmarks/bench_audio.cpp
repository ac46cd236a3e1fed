// Starting a sound effect: playEffect for an effect whose decoded buffer is
// cached (no decoding, no disk), beside the first call for an effect, which
// reads and decodes the file; and the cached call with every call reported to
// an event sink that formats its line, as the game's journal does.
// OpenAL plays to its silent output unless ALSOFT_DRIVERS says otherwise.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "LinuxAudioEngine.h"
#include "SimpleAudioEngine.h"
#include "files/TSFileUtils.h"

using namespace TesseraAudio;

namespace {

constexpr int kFirstCalls = 400;

struct Fixture {
    std::string folder;

    Fixture()
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        char pattern[] = "/tmp/tessera-bench-audio-XXXXXX";
        folder = mkdtemp(pattern) ? std::string(pattern) + "/" : "/tmp/";
        std::ifstream in(std::string(TESSERA_SOURCE_DIR) + "/tests/data/audio/tone-440-500ms.mp3",
                         std::ios::binary);
        const std::string tone((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (tone.empty())
            std::fprintf(stderr, "bench_audio: test tone missing\n");
        std::ofstream(folder + "tone.mp3", std::ios::binary) << tone;
        for (int i = 0; i < kFirstCalls; ++i)
            std::ofstream(folder + "copy-" + std::to_string(i) + ".mp3", std::ios::binary) << tone;
        tessera::TSFileUtils::sharedFileUtils()->setSearchPaths({folder});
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
    fixture();
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    std::vector<std::string> names;
    for (int i = 0; i < kFirstCalls; ++i)
        names.push_back("copy-" + std::to_string(i) + ".mp3");
    size_t next = 0;
    for (auto _ : state) {
        if (next == names.size()) {
            state.SkipWithError("out of fresh effects");
            break;
        }
        benchmark::DoNotOptimize(audio->playEffect(names[next++].c_str()));
    }
}
BENCHMARK(BM_PlayEffectFirstCall)->Iterations(kFirstCalls);

void BM_PlayEffectCachedReported(benchmark::State& state)
{
    fixture();
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    std::string line;
    LinuxAudioEngine::shared()->setEventSink(
        [&line](const char* event, const std::vector<AudioEventField>& fields) {
            line = event;
            for (const AudioEventField& field : fields)
                line.append("\t").append(field.first).append("=").append(field.second);
        });
    for (auto _ : state)
        benchmark::DoNotOptimize(audio->playEffect("tone.mp3"));
    LinuxAudioEngine::shared()->setEventSink(nullptr);
}
BENCHMARK(BM_PlayEffectCachedReported);

} // namespace
