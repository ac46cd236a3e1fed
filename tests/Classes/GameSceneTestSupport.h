// The game's scenes in the test process, on the real director: the game's
// generated resources with its resource folders and start-up sprite sheets,
// frames of exactly 1/60 s of simulated time, and the sounds the game plays
// captured instead of journaled.
#ifndef TESSERA_TESTS_CLASSES_GAMESCENETESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_GAMESCENETESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DirectorTestFixture.h"
#include "audio/LinuxAudioEngine.h"
#include "base/Journal.h"
#include "board/VariableCell.h"
#include "files/TSFileUtils.h"
#include "platform/linux/TSClock.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "shaders/tsGLStateCache.h"
#include "sprites/TSSpriteFrameCache.h"

namespace gametest {

/** One sound the audio engine was asked to play. */
struct Sound {
    std::string name;
    float pitch;
};

class GameSceneTest : public tessera_test::DirectorTestFixture {
protected:
    static constexpr double kFrameTime = 1.0 / 60.0;

    void SetUp() override
    {
        DirectorTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        tessera::TSClock::useSimulatedTime();
        tessera::TSFileUtils::purgeFileUtils();
        tessera::TSFileUtilsLinux::setResourceRoot(std::string(TESSERA_GAME_RESOURCE_DIR) + "/");
        tessera::TSFileUtils::sharedFileUtils()->setSearchPaths(
            {"particle", "fonts", "animation", "sound", "paker", "screen", ""});
        for (const char* sheet : sheets())
            tessera::TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheet);
        TesseraAudio::LinuxAudioEngine::shared()->setEventSink(
            [this](const char* event, const std::vector<TesseraAudio::AudioEventField>& fields) {
                if (std::string(event) != "effect_play")
                    return;
                Sound sound{"", 0.0f};
                for (const TesseraAudio::AudioEventField& field : fields) {
                    if (std::string(field.key()) == "name")
                        sound.name = field.text();
                    else if (std::string(field.key()) == "pitch")
                        sound.pitch = field.number();
                }
                sounds.push_back(sound);
            });
    }

    void TearDown() override
    {
        TesseraAudio::LinuxAudioEngine::shared()->setEventSink(nullptr);
        VariableCell::sharedVariableCell()->resetArrayCell();
        DirectorTestFixture::TearDown();
        tessera::TSClock::useSystemTime();
        tessera::TSFileUtils::purgeFileUtils();
        tessera::TSFileUtilsLinux::setResourceRoot("");
    }

    /** The sprite sheets loaded: those the game loads at start-up. */
    virtual std::vector<const char*> sheets() const
    {
        return {"gamescreen.plist", "fishanimation.plist", "red.plist",      "blue.plist",  "pink.plist",
                "yellow.plist",     "green.plist",         "lightani.plist", "gameen.plist"};
    }

    /**
     * Runs frames of exactly `seconds` each. Only the last one is drawn, for
     * a test that reads its pixels back, and none while `drawsFrames` is
     * false: the others run in full but their draws go nowhere (see
     * tsGLSetScreenDrawsDiscarded), which spares the software GL driver.
     */
    void step(int frames = 1, double seconds = kFrameTime)
    {
        for (int i = 0; i < frames; ++i) {
            tessera::tsGLSetScreenDrawsDiscarded(!drawsFrames || i + 1 < frames);
            tessera::TSClock::advance(seconds);
            frame();
        }
        tessera::tsGLSetScreenDrawsDiscarded(false);
    }

    /** The names of the sounds played so far, in order. */
    std::vector<std::string> soundNames() const
    {
        std::vector<std::string> names;
        for (const Sound& sound : sounds)
            names.push_back(sound.name);
        return names;
    }

    std::vector<Sound> sounds;
    /** Whether step() draws its last frame. */
    bool drawsFrames = true;
};

} // namespace gametest

#endif
