// The play scene in the test process, on the real director
// (GameSceneTestSupport.h): a new game on a fixed board (or a drawn one) and
// taps through the GL view.
#ifndef TESSERA_TESTS_CLASSES_PLAYSCENETESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_PLAYSCENETESTSUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "GameSceneTestSupport.h"
#include "TouchTestHelpers.h"
#include "base/ShellOptions.h"
#include "board/VariableCell.h"
#include "core/TSArray.h"
#include "files/TSFileUtils.h"
#include "play/GamePlayLayer.h"
#include "scene/TSScene.h"
#include "state/SavedGame.h"
#include "state/VariableBank.h"

namespace playtest {

/** Colours of a board by (row, col): 0 yellow, 1 red, 2 green, 3 blue, 4 pink. */
using BoardColours = std::function<int(int, int)>;

/** Four colours (red to pink) in which no two touching stars match. */
inline int noGroup(int row, int col)
{
    return 1 + (row + 2 * col) % 4;
}

class PlaySceneTest : public gametest::GameSceneTest {
protected:
    void SetUp() override
    {
        GameSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        // The play scene's tests judge the game by its state, never by pixels.
        drawsFrames = false;
        resetBank();
    }

    void TearDown() override
    {
        ShellOptions::setCurrent(ShellOptions());
        GameSceneTest::TearDown();
    }

    /**
     * No save of an earlier case left on disk: a continued game falls back to
     * a whole earlier save when it finds one, which would stand in for the
     * case's own.
     */
    static void forgetSaves()
    {
        SavedGame::forget();
        const std::string folder = tessera::TSFileUtils::sharedFileUtils()->getWritablePath();
        if (folder.empty())
            return;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            std::filesystem::remove_all(entry.path());
    }

    /** The state a new game starts from; the store is shared by every test of the process. */
    static void resetBank()
    {
        VariableBank* bank = VariableBank::sharedVariableBank();
        bank->setFromType(kEnterNewGame);
        bank->setGameState(kGameStateNone);
        bank->setScore(0);
        bank->setCoins(0);
        bank->setScoreWillAdd(0);
        bank->setCoinsWillAdd(0);
        bank->setScoreWillAddFrame(0);
        bank->setScoreWillAddFrameNow(0);
        bank->setCoinWillAddFrame(0);
        bank->setCoinWillAddFrameNow(0);
        bank->setIsBomb(false);
        bank->setIsChangeColor(false);
        bank->setColorTag(kCellNone);
        bank->setIsToolUsed(false);
        bank->setFallControlKeepTime(0.0f);
        bank->setLevelStartScore(-1);
        bank->setSaveNumber(0);
    }

    /**
     * The running scene gives way to an empty one, so that a play scene
     * no longer acts on the shared state (a phase set for the next game
     * would otherwise be played out, and saved, by the old one).
     */
    void leaveScene()
    {
        if (m_director->getRunningScene()) {
            m_director->replaceScene(tessera::TSScene::create());
            frame();
        }
    }

    /**
     * A new game in a new play scene: on `colours` when given, else on drawn
     * colours. A play scene already running goes first, so that it no longer
     * acts on the shared state.
     */
    void startGame(const BoardColours& colours = nullptr)
    {
        leaveScene();
        ShellOptions options;
        if (colours)
            for (int index = 0; index < 100; ++index)
                options.boardColours.push_back(colours(index / 10, index % 10));
        ShellOptions::setCurrent(options);
        tessera::TSScene* scene = GamePlayLayer::scene();
        layer = static_cast<GamePlayLayer*>(scene->getChildByTag(kTagGamePlay));
        ASSERT_NE(layer, nullptr);
        if (m_director->getRunningScene())
            m_director->replaceScene(scene);
        else
            m_director->runWithScene(scene);
        frame();
    }

    /** Runs frames until the phase is `state`; false after `limit` frames. */
    bool runUntil(GameState state, int limit = 600)
    {
        for (int i = 0; i < limit; ++i) {
            if (bank()->getGameState() == state)
                return true;
            step();
        }
        return bank()->getGameState() == state;
    }

    /** Skips the intro banners and runs the fall-in until play starts. */
    void playNow()
    {
        bank()->setGameState(kGameStateGenerate);
        ASSERT_TRUE(runUntil(kGameStatePlaying));
    }

    /** A tap through the GL view on the star place (row, col), then one frame. */
    void tap(int row, int col)
    {
        const float x = 2.0f * (32.0f * static_cast<float>(col) + 16.0f);
        const float y = 960.0f - 2.0f * (32.0f * static_cast<float>(row) + 66.0f);
        tessera_test::sendTouch(m_view, tessera::kTouchPhaseBegan, 1, x, y);
        tessera_test::sendTouch(m_view, tessera::kTouchPhaseEnded, 1, x, y);
        step();
    }

    static VariableBank* bank() { return VariableBank::sharedVariableBank(); }

    static CellSprite* cell(unsigned int index)
    {
        return static_cast<CellSprite*>(VariableCell::sharedVariableCell()->getArrayCell()->objectAtIndex(index));
    }

    static unsigned int cellCount() { return VariableCell::sharedVariableCell()->getArrayCell()->count(); }

    GamePlayLayer* layer = nullptr;
};

} // namespace playtest

#endif
