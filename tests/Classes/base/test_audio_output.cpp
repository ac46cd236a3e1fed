// What actually comes out. OpenAL picks its output once per process, so each
// case runs a scenario in a child copy of this program with OpenAL's wave
// writer as the output (or with no usable output at all) and measures the
// written file here: the bursts of sound, their length, loudness per channel
// and pitch; and reads the journal the child kept.
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "ChildProcess.h"
#include "TempFolder.h"
#include "audio/LinuxAudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "base/Journal.h"

using namespace TesseraAudio;
using audiotest::dataPath;

namespace {

// ---------------------------------------------------------------------------
// The child: plays one scenario through the facade, then closes the device so
// that the wave writer completes its file.

/**
 * Waits until the output has written `milliseconds` more of sound: the
 * device's clock counts what its mixer wrote, so a loaded machine makes the
 * wait longer, not the sound shorter. Without that clock (or a device), the
 * wall clock.
 */
void pause(int milliseconds)
{
    ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
    auto clock = device
                     ? reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"))
                     : nullptr;
    if (!clock) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    ALCint64SOFT start = 0;
    clock(device, ALC_DEVICE_CLOCK_SOFT, 1, &start);
    const ALCint64SOFT until = start + static_cast<ALCint64SOFT>(milliseconds) * 1000000;
    // The child is killed after a minute anyway; this only keeps it from spinning past that.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (ALCint64SOFT now = start; now < until && std::chrono::steady_clock::now() < giveUp;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        clock(device, ALC_DEVICE_CLOCK_SOFT, 1, &now);
    }
}

const char* const kScenarioVariable = "TESSERA_AUDIO_SCENARIO";
const char* const kJournalVariable = "TESSERA_AUDIO_JOURNAL";

void playTone(bool loop, float pitch, float pan, float gain)
{
    SimpleAudioEngine::sharedEngine()->playEffect(dataPath("tone-440-500ms.mp3").c_str(), loop, pitch, pan, gain);
}

struct Scenario {
    const char* name;
    void (*play)();
};

const Scenario kScenarios[] = {
    {"pitch",
     [] {
         playTone(false, 1.0f, 0.0f, 1.0f);
         pause(800);
         playTone(false, 2.0f, 0.0f, 1.0f);
         pause(600);
     }},
    {"pan",
     [] {
         for (const float pan : {-1.0f, 1.0f, 0.0f}) {
             playTone(false, 1.0f, pan, 1.0f);
             pause(700);
         }
     }},
    {"volume",
     [] {
         SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
         playTone(false, 1.0f, 0.0f, 1.0f);
         pause(700);
         audio->setEffectsVolume(0.5f);
         playTone(false, 1.0f, 0.0f, 0.5f);
         pause(700);
         audio->setEffectsVolume(0.0f);
         playTone(false, 1.0f, 0.0f, 1.0f);
         pause(700);
     }},
    {"stop",
     [] {
         playTone(true, 1.0f, 0.0f, 1.0f);
         pause(900);
         SimpleAudioEngine::sharedEngine()->stopAllEffects();
         pause(600);
     }},
    {"music",
     [] {
         SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
         const std::string music = dataPath("tone-330-300ms.m4a");
         audio->playBackgroundMusic(music.c_str(), true);
         pause(1300);
         audio->stopBackgroundMusic();
         pause(400);
         audio->setBackgroundMusicVolume(0.5f);
         audio->playBackgroundMusic(music.c_str(), false);
         pause(700);
     }},
    {"indexed music",
     [] {
         // The music's file ends with segment indexes that say its track ends after 1024 samples.
         const std::string journal = std::getenv(kJournalVariable);
         const std::string music = journal.substr(0, journal.rfind('/') + 1) + "indexed.m4a";
         std::ofstream(music, std::ios::binary)
             << audiotest::readFile(dataPath("tone-330-300ms.m4a")) + audiotest::segmentIndexes(4000);
         SimpleAudioEngine::sharedEngine()->playBackgroundMusic(music.c_str(), true);
         pause(1300);
         SimpleAudioEngine::sharedEngine()->stopBackgroundMusic();
         pause(400);
     }},
    {"everything",
     [] {
         SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
         const std::string music = dataPath("tone-330-300ms.m4a");
         audio->preloadBackgroundMusic(music.c_str());
         audio->playBackgroundMusic(music.c_str(), true);
         audio->setBackgroundMusicVolume(0.5f);
         audio->preloadEffect(dataPath("tone-440-500ms.mp3").c_str());
         audio->setEffectsVolume(0.25f);
         EXPECT_EQ(0.25f, audio->getEffectsVolume());
         playTone(true, 2.0f, 0.5f, 1.0f);
         audio->stopAllEffects();
         audio->stopBackgroundMusic();
     }},
};

} // namespace

// Runs only inside a child started by record() below; anywhere else it has nothing to do.
TEST(AudioOutputChild, PlaysTheScenarioItWasGiven)
{
    const char* name = std::getenv(kScenarioVariable);
    if (!name)
        return;
    std::string error;
    ASSERT_TRUE(Journal::sharedJournal()->open(std::getenv(kJournalVariable), &error)) << error;
    AudioJournal::install();
    bool found = false;
    for (const Scenario& scenario : kScenarios) {
        if (std::strcmp(scenario.name, name) == 0) {
            scenario.play();
            found = true;
        }
    }
    EXPECT_TRUE(found) << name;
    LinuxAudioEngine::shared()->shutdown();
    Journal::sharedJournal()->close();
}

namespace {

// ---------------------------------------------------------------------------
// The parent: runs a child and measures what it wrote.

struct Wave {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;
    size_t frames() const { return channels ? samples.size() / channels : 0; }
};

uint32_t little(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A 16-bit PCM RIFF wave file (plain or extensible format); false otherwise.
bool parseWave(const std::string& bytes, Wave* wave)
{
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    int bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = std::min<size_t>(little(bytes, at + 4, 4), bytes.size() - at - 8);
        if (id == "fmt " && size >= 16) {
            const uint32_t format = little(bytes, at + 8, 2);
            if (format != 1 && format != 0xFFFE)
                return false;
            wave->channels = static_cast<int>(little(bytes, at + 10, 2));
            wave->rate = static_cast<int>(little(bytes, at + 12, 4));
            bits = static_cast<int>(little(bytes, at + 22, 2));
        } else if (id == "data") {
            // The size is written when the device closes; trust what is there.
            const size_t available = bytes.size() - at - 8;
            wave->samples.resize(available / 2);
            std::memcpy(wave->samples.data(), bytes.data() + at + 8, wave->samples.size() * 2);
            return bits == 16 && wave->channels > 0 && wave->rate > 0;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// A stretch of sound between silences of at least kGap.
struct Burst {
    double start = 0, seconds = 0;
    double rmsLeft = 0, rmsRight = 0;
    double hertz = 0;
};

constexpr double kWindow = 0.005;
constexpr double kGap = 0.04;
constexpr int kThreshold = 330; // 1 % of full scale

std::vector<Burst> bursts(const Wave& wave)
{
    const size_t window = static_cast<size_t>(wave.rate * kWindow);
    const size_t gapWindows = static_cast<size_t>(kGap / kWindow);
    std::vector<std::pair<size_t, size_t>> spans; // in frames
    size_t quiet = gapWindows;
    for (size_t start = 0; start + window <= wave.frames(); start += window) {
        int peak = 0;
        for (size_t i = start * wave.channels; i < (start + window) * wave.channels; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(wave.samples[i])));
        if (peak < kThreshold) {
            ++quiet;
            continue;
        }
        if (quiet >= gapWindows)
            spans.emplace_back(start, start + window);
        else
            spans.back().second = start + window;
        quiet = 0;
    }
    std::vector<Burst> found;
    for (const auto& span : spans) {
        Burst burst;
        const int16_t* first = wave.samples.data() + span.first * wave.channels;
        const size_t frames = span.second - span.first;
        burst.start = double(span.first) / wave.rate;
        burst.seconds = double(frames) / wave.rate;
        burst.rmsLeft = audiotest::rms(first, frames, wave.channels, 0);
        burst.rmsRight = audiotest::rms(first, frames, wave.channels, wave.channels > 1 ? 1 : 0);
        burst.hertz =
            audiotest::frequency(first, frames, wave.channels, burst.rmsLeft >= burst.rmsRight ? 0 : 1, wave.rate);
        found.push_back(burst);
    }
    return found;
}

struct Recording {
    bool finished = false; // false: the child was still running after a minute and was killed
    int exitStatus = -1;
    Wave wave;
    bool hasWave = false;
    std::vector<std::string> journal; // "event key=value ..." of the audio lines
    std::vector<Burst> bursts;
};

std::string describe(const Recording& recording)
{
    std::string text;
    char line[160];
    for (const Burst& b : recording.bursts) {
        std::snprintf(line, sizeof line, "burst at %.3f s for %.3f s, rms L %.4f R %.4f, %.1f Hz\n", b.start,
                      b.seconds, b.rmsLeft, b.rmsRight, b.hertz);
        text += line;
    }
    return text;
}

Recording record(const char* scenario, const char* drivers = "wave")
{
    TempFolder folder;
    const std::string wavePath = folder / "out.wav";
    const std::string journalPath = folder / "journal.log";
    const std::string config = folder.write("alsoft.conf", "[general]\nchannels = stereo\nsample-type = int16\n"
                                                           "frequency = 44100\nhrtf = false\n"
                                                           "stereo-mode = speakers\n[wave]\nfile = " +
                                                               wavePath + "\n");

    const tessera_test::ChildEnd end = tessera_test::runOwnTest("AudioOutputChild.PlaysTheScenarioItWasGiven",
                                                                {{"ALSOFT_DRIVERS", drivers},
                                                                 {"ALSOFT_CONF", config},
                                                                 {kScenarioVariable, scenario},
                                                                 {kJournalVariable, journalPath}},
                                                                std::chrono::seconds(60));
    Recording recording;
    if (!end.finished)
        return recording;
    recording.finished = true;
    recording.exitStatus = end.status;
    recording.hasWave = parseWave(folder.read("out.wav"), &recording.wave);
    if (recording.hasWave)
        recording.bursts = bursts(recording.wave);
    std::vector<Journal::Entry> entries;
    Journal::readFile(journalPath, entries, nullptr);
    for (const Journal::Entry& entry : entries) {
        if (entry.service != "audio")
            continue;
        std::string line = entry.event;
        for (const auto& field : entry.fields)
            line += " " + field.first + "=" + field.second;
        recording.journal.push_back(line);
    }
    return recording;
}

// Runs the scenario into a wave file and checks that the child succeeded.
#define RECORD(recording, scenario)                                                                               \
    const Recording recording = record(scenario);                                                                 \
    ASSERT_TRUE(recording.finished);                                                                              \
    ASSERT_EQ(0, recording.exitStatus);                                                                           \
    ASSERT_TRUE(recording.hasWave);                                                                               \
    ASSERT_EQ(2, recording.wave.channels);                                                                        \
    SCOPED_TRACE(describe(recording))

} // namespace

TEST(AudioOutput, PitchTwoPlaysAnOctaveUpForHalfTheTime)
{
    RECORD(output, "pitch");
    ASSERT_EQ(2u, output.bursts.size());
    EXPECT_NEAR(0.5, output.bursts[0].seconds, 0.03);
    EXPECT_NEAR(440, output.bursts[0].hertz, 440 * 0.02);
    EXPECT_NEAR(0.25, output.bursts[1].seconds, 0.03);
    EXPECT_NEAR(880, output.bursts[1].hertz, 880 * 0.02);
}

TEST(AudioOutput, PanPutsTheSoundInOneChannelOrBoth)
{
    RECORD(output, "pan");
    ASSERT_EQ(3u, output.bursts.size());
    const Burst& left = output.bursts[0];
    const Burst& right = output.bursts[1];
    const Burst& centre = output.bursts[2];
    EXPECT_GT(left.rmsLeft, 0.2);
    EXPECT_LT(left.rmsRight, left.rmsLeft * 0.01);
    EXPECT_GT(right.rmsRight, 0.2);
    EXPECT_LT(right.rmsLeft, right.rmsRight * 0.01);
    EXPECT_NEAR(centre.rmsLeft, centre.rmsRight, centre.rmsLeft * 0.02);
}

TEST(AudioOutput, EffectGainIsScaledByTheEffectsVolume)
{
    // Full, then gain 0.5 at volume 0.5, then anything at volume 0: two bursts, the second a quarter as loud.
    RECORD(output, "volume");
    ASSERT_EQ(2u, output.bursts.size());
    EXPECT_NEAR(0.25, output.bursts[1].rmsLeft / output.bursts[0].rmsLeft, 0.01);
    EXPECT_NEAR(0.25, output.bursts[1].rmsRight / output.bursts[0].rmsRight, 0.01);
}

TEST(AudioOutput, StoppingAllEffectsEndsALoopingOne)
{
    RECORD(output, "stop");
    // The 0.5 s tone loops until stopped about 0.9 s later, and nothing follows.
    ASSERT_EQ(1u, output.bursts.size());
    EXPECT_GT(output.bursts[0].seconds, 0.7);
    EXPECT_LT(output.bursts[0].seconds, 1.3);
    const double end = output.bursts[0].start + output.bursts[0].seconds;
    EXPECT_GT(double(output.wave.frames()) / output.wave.rate - end, 0.3);
}

TEST(AudioOutput, MusicLoopsWithoutGapsAndStops)
{
    // 1.3 s of a 0.3 s track looped, stopped; then once at half volume.
    RECORD(output, "music");
    ASSERT_EQ(2u, output.bursts.size());
    const Burst& looped = output.bursts[0];
    const Burst& once = output.bursts[1];
    EXPECT_GT(looped.seconds, 1.0);
    EXPECT_LT(looped.seconds, 1.6);
    // Each restart after a gap or padding would lower the tone's measured frequency.
    EXPECT_NEAR(330, looped.hertz, 1.0);
    EXPECT_NEAR(0.3, once.seconds, 0.03);
    EXPECT_NEAR(0.5, once.rmsLeft / looped.rmsLeft, 0.03);
}

TEST(AudioOutput, MusicWhoseSegmentIndexesSayItEndsSoonPlaysItsSamplesInLoops)
{
    // 1.3 s of the 0.3 s track looped: the loops of a track cut to 1024 samples would restart the tone every
    // 23 ms, and lower its measured frequency.
    RECORD(output, "indexed music");
    ASSERT_EQ(1u, output.bursts.size());
    EXPECT_GT(output.bursts[0].seconds, 1.0);
    EXPECT_LT(output.bursts[0].seconds, 1.6);
    EXPECT_NEAR(330, output.bursts[0].hertz, 1.0);
}

TEST(AudioOutput, WithoutADeviceEveryCallReturnsAndIsReported)
{
    const Recording output = record("everything", "no-such-output");
    ASSERT_TRUE(output.finished) << "the child stalled";
    EXPECT_EQ(0, output.exitStatus);
    EXPECT_FALSE(output.hasWave);
    const std::vector<std::string> expected = {
        "device state=unavailable reason=no output device",
        "music_preload path=" + dataPath("tone-330-300ms.m4a"),
        "music_play path=" + dataPath("tone-330-300ms.m4a") + " loop=true",
        "music_volume volume=0.5",
        "effect_preload path=" + dataPath("tone-440-500ms.mp3"),
        "effects_volume volume=0.25",
        "effect_play name=" + dataPath("tone-440-500ms.mp3") + " loop=true pitch=2 pan=0.5 gain=1 id=0",
        "effects_stop_all",
        "music_stop",
    };
    EXPECT_EQ(expected, output.journal);
}
