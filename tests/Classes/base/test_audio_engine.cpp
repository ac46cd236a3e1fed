// The audio facade and the engine behind it, on OpenAL's silent output (the
// test environment's ALSOFT_DRIVERS=null): what each call hands on, what it
// reports, and what it must not do again. What comes out of the speakers is
// measured in test_audio_output.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "TempFolder.h"
#include "audio/LinuxAudioEngine.h"
#include "audio/SimpleAudioEngine.h"
#include "base/Journal.h"

using namespace TesseraAudio;

namespace {

// Every test gets a fresh sandbox and a fresh event list, but the engine behind sharedEngine() and
// shared() outlives them, so whatever a test changes there carries over to the next one unless
// SetUp or TearDown puts it back.
class AudioFacade : public ::testing::Test {
protected:
    void SetUp() override
    {
        sandbox.folder.write("res/tone.mp3", audiotest::readFile(audiotest::dataPath("tone-440-500ms.mp3")));
        sandbox.folder.write("res/music.m4a", audiotest::readFile(audiotest::dataPath("tone-330-300ms.m4a")));
        sandbox.folder.write("res/text.mp3", audiotest::readFile(audiotest::dataPath("not-audio.mp3")));
        sandbox.utils(); // the shared file utilities now search the sandbox
        // A volume set by an earlier test would still apply: the clamping test ends on -INFINITY,
        // which leaves the effects at 0. The reset comes before the sink is attached, so it adds
        // no line and events starts empty.
        audio()->setEffectsVolume(1.0f);
        LinuxAudioEngine::shared()->setEventSink(audiotest::eventLines(&events));
    }
    // The sink holds a pointer to this fixture's events, so it has to be detached before the
    // fixture is destroyed; otherwise a later call on the shared engine would write to a dead
    // vector. The two stops still report into events, which is alive at that point.
    void TearDown() override
    {
        audio()->stopAllEffects();
        audio()->stopBackgroundMusic();
        LinuxAudioEngine::shared()->setEventSink(nullptr);
    }

    static SimpleAudioEngine* audio() { return SimpleAudioEngine::sharedEngine(); }
    std::string res(const std::string& name) const { return sandbox.folder / ("res/" + name); }
    // An empty list gives an empty string, since back() on an empty vector is undefined; a call
    // that reported nothing then fails as a plain text mismatch.
    std::string lastEvent() const { return events.empty() ? "" : events.back(); }

    FileUtilsSandbox sandbox;
    std::vector<std::string> events;
};

} // namespace

TEST_F(AudioFacade, VolumesAreClampedToZeroToOne)
{
    struct Case {
        float given, set;
        const char* reported;
    };
    // The bounds themselves pass unchanged and the infinities go to the nearest bound. NaN
    // compares false with everything, so its result depends on how the clamp is written; the table
    // pins it to full volume.
    const Case cases[] = {
        {1.5f, 1.0f, "1"}, {-0.2f, 0.0f, "0"}, {0.5f, 0.5f, "0.5"},   {0.0f, 0.0f, "0"},
        {1.0f, 1.0f, "1"}, {NAN, 1.0f, "1"},   {INFINITY, 1.0f, "1"}, {-INFINITY, 0.0f, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        audio()->setEffectsVolume(c.given);
        EXPECT_EQ(c.set, audio()->getEffectsVolume());
        // The line carries the volume after clamping: 1.5 is reported as "volume=1". Effect
        // arguments differ, being reported as the caller gave them.
        EXPECT_EQ(std::string("effects_volume volume=") + c.reported, lastEvent());
        audio()->setBackgroundMusicVolume(c.given);
        EXPECT_EQ(std::string("music_volume volume=") + c.reported, lastEvent());
    }
}

TEST_F(AudioFacade, EffectsReachTheEngineAsGiven)
{
    // The plain form: the bare name, once, natural pitch, centred, full gain.
    const unsigned int plain = audio()->playEffect("tone.mp3");
    EXPECT_NE(0u, plain);
    // The id in the line must be the one returned to the caller, which ties a later reader of the
    // events to this very play.
    EXPECT_EQ("effect_play name=tone.mp3 loop=false pitch=1 pan=0 gain=1 id=" + std::to_string(plain),
              lastEvent());

    const unsigned int pitched = audio()->playEffect("tone.mp3", true, 2.0f, -1.0f, 0.25f);
    EXPECT_NE(0u, pitched);
    EXPECT_NE(plain, pitched);
    EXPECT_EQ("effect_play name=tone.mp3 loop=true pitch=2 pan=-1 gain=0.25 id=" + std::to_string(pitched),
              lastEvent());

    // Arguments OpenAL would refuse still play (at pitch 1, centred, silent) and are reported as given.
    const unsigned int odd = audio()->playEffect("tone.mp3", false, -3.0f, NAN, -1.0f);
    EXPECT_NE(0u, odd);
    EXPECT_EQ("effect_play name=tone.mp3 loop=false pitch=-3 pan=nan gain=-1 id=" + std::to_string(odd),
              lastEvent());
}

TEST_F(AudioFacade, MusicAndPreloadsAreResolvedThroughTheFileUtilities)
{
    audio()->playBackgroundMusic("music.m4a", true);
    // Music and preloads report the full path found in the sandbox, while playEffect reports the
    // bare name it was given.
    EXPECT_EQ("music_play path=" + res("music.m4a") + " loop=true", lastEvent());
    audio()->preloadBackgroundMusic("music.m4a");
    EXPECT_EQ("music_preload path=" + res("music.m4a"), lastEvent());
    audio()->preloadEffect("tone.mp3");
    EXPECT_EQ("effect_preload path=" + res("tone.mp3"), lastEvent());

    // Both forms of stopping are the same call.
    events.clear();
    audio()->stopBackgroundMusic(true);
    audio()->stopBackgroundMusic(false);
    audio()->stopBackgroundMusic();
    EXPECT_EQ((std::vector<std::string>{"music_stop", "music_stop", "music_stop"}), events);
}

TEST_F(AudioFacade, FilesThatCannotPlayGiveIdZeroAndAReason)
{
    struct Case {
        const char* file;
        const char* error;
    };
    // The second file exists but holds no audio, so it separates a failed read from a failed
    // decode. Null must behave like the empty name.
    const Case cases[] = {
        {"absent.mp3", "cannot read the file"},
        {"text.mp3", "not an MP3, M4A or AAC file"},
        {"", "cannot read the file"},
        {nullptr, "cannot read the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(null)");
        // Building a std::string from a null pointer is undefined, so null becomes "" here, which
        // is also how the engine must report it.
        const std::string name = c.file ? c.file : "";
        EXPECT_EQ(0u, audio()->playEffect(c.file));
        EXPECT_EQ("effect_play name=" + name + " loop=false pitch=1 pan=0 gain=1 id=0 error=" + c.error,
                  lastEvent());
        audio()->preloadEffect(c.file);
        // Only the reason is checked for preloads and music, not the path printed before it; the
        // whole line is shown on failure.
        EXPECT_NE(std::string::npos, lastEvent().find(std::string(" error=") + c.error)) << lastEvent();
        audio()->playBackgroundMusic(c.file, true);
        EXPECT_NE(std::string::npos, lastEvent().find(std::string(" error=") + c.error)) << lastEvent();
    }
}

TEST_F(AudioFacade, MusicStartsWithOneOpenOfItsFileAndLoopsBySeeking)
{
    // The music lasts 0.3 s: the buffers the call fills before it returns hold more than two loops of it.
    // 4,000 segment indexes after it would make each open insert as many fragments into the demuxer's
    // sorted list, and cut the music to 1024 samples, so that it looped every 23 ms by opening the file again.
    sandbox.folder.write("res/indexed.m4a", audiotest::readFile(audiotest::dataPath("tone-330-300ms.m4a")) +
                                                audiotest::segmentIndexes(4000));
    for (const char* music : {"music.m4a", "indexed.m4a"}) {
        SCOPED_TRACE(music);
        // The counter keeps running across calls, so only the difference around this one call
        // means anything.
        const int opens = audiotest::demuxerOpens();
        audio()->playBackgroundMusic(music, true);
        EXPECT_EQ("music_play path=" + res(music) + " loop=true", lastEvent());
        // More than two loops are already buffered when the call returns, so the music has passed
        // its end at least twice; reopening at each pass would give a difference above 1.
        EXPECT_EQ(1, audiotest::demuxerOpens() - opens);
        audio()->stopBackgroundMusic();
    }
}

TEST_F(AudioFacade, EffectsAndPreloadedMusicPlayAgainWithoutTheFile)
{
    ASSERT_NE(0u, audio()->playEffect("tone.mp3"));
    audio()->preloadBackgroundMusic("music.m4a");
    std::remove(res("tone.mp3").c_str());
    std::remove(res("music.m4a").c_str());

    // The decoded effect is kept by path; the preloaded music file by its bytes.
    EXPECT_NE(0u, audio()->playEffect("tone.mp3"));
    EXPECT_EQ(std::string::npos, lastEvent().find("error")) << lastEvent();
    audio()->playBackgroundMusic("music.m4a", true);
    // Comparing the whole line proves two things: the name still resolves to the same path with
    // the file gone, and no error was appended.
    EXPECT_EQ("music_play path=" + res("music.m4a") + " loop=true", lastEvent());
}

TEST_F(AudioFacade, EveryEffectGetsItsOwnIdWhenAllSourcesAreBusy)
{
    std::set<unsigned int> ids;
    // Eight more plays than there are voices. Those with an even i loop and never end by
    // themselves, so the last plays cannot count on finding a source that has finished.
    for (int i = 0; i < LinuxAudioEngine::kEffectVoices + 8; ++i)
        ids.insert(audio()->playEffect("tone.mp3", i % 2 == 0, 1.0f, 0.0f, 1.0f));
    // A set drops duplicates, so its size equals the number of plays only if all ids differ.
    EXPECT_EQ(size_t(LinuxAudioEngine::kEffectVoices + 8), ids.size());
    // A single failed play would add one distinct 0 and pass the size check, hence this separate
    // check.
    EXPECT_EQ(0u, ids.count(0u));
}

TEST_F(AudioFacade, EveryCallIsReportedOnceInOrder)
{
    audio()->preloadBackgroundMusic("music.m4a");
    audio()->playBackgroundMusic("music.m4a", false);
    audio()->setBackgroundMusicVolume(0.5f);
    audio()->stopBackgroundMusic();
    audio()->preloadEffect("tone.mp3");
    audio()->setEffectsVolume(0.5f);
    audio()->playEffect("tone.mp3");
    audio()->stopAllEffects();
    (void)audio()->getEffectsVolume();
    std::vector<std::string> names;
    // For a line without arguments, such as "music_stop", find returns npos and substr keeps the
    // whole line.
    for (const std::string& line : events)
        names.push_back(line.substr(0, line.find(' ')));
    // Nine calls give eight names, because reading the effects volume reports nothing.
    EXPECT_EQ((std::vector<std::string>{"music_preload", "music_play", "music_volume", "music_stop",
                                        "effect_preload", "effects_volume", "effect_play", "effects_stop_all"}),
              names);

    // Without a sink the calls still work.
    LinuxAudioEngine::shared()->setEventSink(nullptr);
    // Cleared after the sink is detached, so the emptiness check below covers just the last play.
    events.clear();
    EXPECT_NE(0u, audio()->playEffect("tone.mp3"));
    EXPECT_TRUE(events.empty());
}

TEST_F(AudioFacade, CallsBecomeLinesOfTheProgramsJournal)
{
    AudioJournal::install();
    Journal* journal = Journal::sharedJournal();
    const std::string path = sandbox.folder / "journal.log";
    std::string error;
    ASSERT_TRUE(journal->open(path, &error)) << error;
    // The frame number is stamped on each entry, which is why every expected line starts with 7.
    journal->setFrame(7);
    const unsigned int id = audio()->playEffect("tone.mp3", false, 0.5f, 0.25f, 1.0f);
    audio()->playEffect("absent.mp3");
    audio()->setEffectsVolume(0.75f);
    audio()->playBackgroundMusic("music.m4a", true);
    audio()->stopBackgroundMusic();
    // Closed before the file is read back, and before TearDown's own stop calls could add entries.
    journal->close();
    // The journal is shared too, so the frame number goes back to 0 for later tests.
    journal->setFrame(0);

    std::vector<Journal::Entry> entries;
    ASSERT_TRUE(Journal::readFile(path, entries, &error)) << error;
    std::vector<std::string> lines;
    for (const Journal::Entry& entry : entries) {
        std::string line = std::to_string(entry.frame) + " " + entry.service + " " + entry.event;
        for (const auto& field : entry.fields)
            line += " " + field.first + "=" + field.second;
        lines.push_back(line);
    }
    const std::vector<std::string> expected = {
        "7 audio effect_play name=tone.mp3 loop=false pitch=0.5 pan=0.25 gain=1 id=" + std::to_string(id),
        "7 audio effect_play name=absent.mp3 loop=false pitch=1 pan=0 gain=1 id=0 error=cannot read the file",
        "7 audio effects_volume volume=0.75",
        "7 audio music_play path=" + res("music.m4a") + " loop=true",
        "7 audio music_stop",
    };
    // Comparing whole lists also catches an extra, missing or reordered entry.
    EXPECT_EQ(expected, lines);
}
