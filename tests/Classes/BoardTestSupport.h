// The play scene's frame as the stars and effects see it, on the real
// director: the game's generated resources and star sheets, a running scene
// holding a play layer (tag 1) with its cell layer (tag 11), the board
// configuration's cells updated once a frame from a scheduled node, and the
// sounds captured. Frames last exactly 1/60 s of simulated time.
#ifndef TESSERA_TESTS_CLASSES_BOARDTESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_BOARDTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CellSprite.h"
#include "DirectorTestFixture.h"
#include "Journal.h"
#include "LinuxAudioEngine.h"
#include "VariableBank.h"
#include "VariableCell.h"
#include "files/TSFileUtils.h"
#include "platform/linux/TSClock.h"
#include "platform/linux/TSFileUtilsLinux.h"
#include "scene/TSLayer.h"
#include "scene/TSScene.h"
#include "sprites/TSSpriteFrameCache.h"

namespace boardtest {

/** The play layer as a star sees it: counts the bonus pulses. */
class PlayLayer : public tessera::TSLayer, public CellSpriteHost {
public:
    void pulseBonusLabel() override { ++pulses; }
    int pulses = 0;
};

/** Updates the board's cells every frame, as the play scene's frame update does. */
class CellDriver : public tessera::TSNode {
public:
    void update(float dt) override { VariableCell::sharedVariableCell()->updateCells(dt); }
};

/** One sound the audio engine was asked to play. */
struct Sound {
    std::string name;
    float pitch;
};

class BoardTest : public tessera_test::DirectorTestFixture {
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
        for (const char* sheet : {"yellow.plist", "red.plist", "green.plist", "blue.plist", "pink.plist"})
            tessera::TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheet);

        tessera::TSScene* scene = tessera::TSScene::create();
        playLayer = new PlayLayer();
        playLayer->init();
        scene->addChild(playLayer, 0, 1);
        playLayer->release();
        cellLayer = tessera::TSLayer::create();
        playLayer->addChild(cellLayer, 0, 11);
        auto* driver = new CellDriver();
        scene->addChild(driver);
        driver->release();
        driver->scheduleUpdate();
        m_director->runWithScene(scene);
        frame();

        board()->resetArrayCell();
        VariableBank::sharedVariableBank()->setSteps(0);
        TesseraAudio::LinuxAudioEngine::shared()->setEventSink(
            [this](const char* event, const std::vector<Journal::Field>& fields) {
                if (std::string(event) != "effect_play")
                    return;
                Sound sound{"", 0.0f};
                for (const Journal::Field& field : fields) {
                    if (std::string(field.key()) == "name")
                        sound.name = field.value();
                    else if (std::string(field.key()) == "pitch")
                        sound.pitch = std::strtof(field.value().c_str(), nullptr);
                }
                sounds.push_back(sound);
            });
    }

    void TearDown() override
    {
        TesseraAudio::LinuxAudioEngine::shared()->setEventSink(TesseraAudio::LinuxAudioEngine::journalSink());
        board()->resetArrayCell();
        DirectorTestFixture::TearDown();
        tessera::TSClock::useSystemTime();
        tessera::TSFileUtils::purgeFileUtils();
        tessera::TSFileUtilsLinux::setResourceRoot("");
    }

    static VariableCell* board() { return VariableCell::sharedVariableCell(); }

    /** Runs frames of exactly `seconds` each. */
    void step(int frames = 1, double seconds = kFrameTime)
    {
        for (int i = 0; i < frames; ++i) {
            tessera::TSClock::advance(seconds);
            frame();
        }
    }

    /** A star of that colour resting at (row, col), in the board's array and the cell layer. */
    CellSprite* placeCell(int row, int col, CellType type = kCellRed)
    {
        CellSprite* cell = CellSprite::create(type);
        if (!cell)
            return nullptr;
        cell->setOriRow(row);
        cell->setOriCol(col);
        cell->setRow(row);
        cell->setCol(col);
        cell->resetEndColRow();
        cell->resetTargetPositionY();
        cell->setPosition(tessera::TSPoint(col * 32.0f + 16.0f, row * 32.0f + 66.0f));
        cell->addSteps(row, col, 0);
        board()->addCell(cell);
        cellLayer->addChild(cell, 1, row * 10 + col);
        return cell;
    }

    /** The names of the sounds played so far, in order. */
    std::vector<std::string> soundNames() const
    {
        std::vector<std::string> names;
        for (const Sound& sound : sounds)
            names.push_back(sound.name);
        return names;
    }

    PlayLayer* playLayer = nullptr;
    tessera::TSLayer* cellLayer = nullptr;
    std::vector<Sound> sounds;
};

} // namespace boardtest

#endif
