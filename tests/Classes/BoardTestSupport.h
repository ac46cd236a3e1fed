// The play scene's frame as the stars and effects see it, on the real
// director (GameSceneTestSupport.h): a running scene holding a play layer
// (tag 1) with its cell layer (tag 11), and the board configuration's cells
// updated once a frame from a scheduled node.
#ifndef TESSERA_TESTS_CLASSES_BOARDTESTSUPPORT_H
#define TESSERA_TESTS_CLASSES_BOARDTESTSUPPORT_H

#include <gtest/gtest.h>

#include "GameSceneTestSupport.h"
#include "board/CellSprite.h"
#include "board/VariableCell.h"
#include "scene/TSLayer.h"
#include "scene/TSScene.h"
#include "state/VariableBank.h"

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

class BoardTest : public gametest::GameSceneTest {
protected:
    void SetUp() override
    {
        GameSceneTest::SetUp();
        if (HasFatalFailure())
            return;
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
    }

    /** The stars' sheets only. */
    std::vector<const char*> sheets() const override
    {
        return {"yellow.plist", "red.plist", "green.plist", "blue.plist", "pink.plist"};
    }

    static VariableCell* board() { return VariableCell::sharedVariableCell(); }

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

    PlayLayer* playLayer = nullptr;
    tessera::TSLayer* cellLayer = nullptr;
};

} // namespace boardtest

#endif
