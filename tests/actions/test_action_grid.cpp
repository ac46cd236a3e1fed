/*
 * Drives a tile-fading grid action and compares each tile's current quad with its original one,
 * then reads pixels back after a real draw. Starting the action puts a tiled grid on the target
 * node, and the first three tests look at the result through that grid, so an action has to be
 * started before its updates mean anything. The last test runs the action on a layer through the
 * director's action manager instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SceneTestFixture.h"
#include "actions/TSActionGrid.h"
#include "actions/TSActionManager.h"
#include "effects/TSGrid.h"
#include "scene/TSLayer.h"

using namespace tessera;
using namespace tessera_test;

namespace {

class GridAction : public SceneTestFixture {
protected:
    /** Height of a tile's current quad as a share of its original height; 0 for a tile switched off. */
    static float heightShare(TSTiledGrid3D* grid, float x, float y)
    {
        const tsQuad3D now = grid->tile(TSPoint(x, y));
        const tsQuad3D original = grid->originalTile(TSPoint(x, y));
        return (now.tl.y - now.bl.y) / (original.tl.y - original.bl.y);
    }

    static TSTiledGrid3D* tiledGrid(TSNode* node) { return dynamic_cast<TSTiledGrid3D*>(node->getGrid()); }
};

} // namespace

TEST_F(GridAction, FadeOutUpTilesSqueezesTheRowsFromTheBottomUp)
{
    TSNode* node = TSNode::create();
    TSFadeOutUpTiles* fade = TSFadeOutUpTiles::create(1, TSSize(4, 4));
    fade->startWithTarget(node);
    TSTiledGrid3D* grid = tiledGrid(node);
    ASSERT_NE(nullptr, grid);
    ASSERT_TRUE(grid->isActive());
    EXPECT_TRUE(TSSize(4, 4).equals(grid->getGridSize()));

    struct Case {
        float time;
        std::vector<float> rows; // height share of rows 0..3, the same in every column
    };
    // The expected shares follow (row / (4 * t))^6, capped at 1. At t 0.5 the divisor is 2, so row
    // 1 keeps (1/2)^6 = 1/64 and rows 2 and 3 are whole; at t 1 it is 4, so row 3 keeps (3/4)^6.
    // At t 0 even row 0 is whole.
    const std::vector<Case> cases = {
        {0, {1, 1, 1, 1}},
        {0.5f, {0, 1.0f / 64, 1, 1}},
        {1, {0, std::pow(0.25f, 6.0f), std::pow(0.5f, 6.0f), std::pow(0.75f, 6.0f)}},
    };
    for (const Case& c : cases) {
        fade->update(c.time);
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                const float share = heightShare(grid, float(column), float(row));
                EXPECT_NEAR(c.rows[row], share, 1e-5f) << "t " << c.time << " tile " << column << ", " << row;
                // Squeezed about the tile's own centre line, keeping its width.
                const tsQuad3D now = grid->tile(TSPoint(float(column), float(row)));
                const tsQuad3D original = grid->originalTile(TSPoint(float(column), float(row)));
                // A switched-off tile has its corners at zero, so it has neither a centre line nor
                // a width to compare.
                if (share > 0) {
                    EXPECT_NEAR((original.bl.y + original.tl.y) / 2, (now.bl.y + now.tl.y) / 2, 1e-3f);
                    EXPECT_EQ(original.br.x, now.br.x);
                } else {
                    EXPECT_EQ(0.0f, now.tr.x);
                    EXPECT_EQ(0.0f, now.tr.y);
                }
            }
        }
    }

    // On the game's 50 x 50 grid the top row keeps (49/50)^6 at the end; only row 0 is off.
    TSNode* dialog = TSNode::create();
    TSFadeOutUpTiles* big = TSFadeOutUpTiles::create(0.3f, TSSize(50, 50));
    big->startWithTarget(dialog);
    big->update(1);
    EXPECT_NEAR(std::pow(49.0f / 50, 6.0f), heightShare(tiledGrid(dialog), 10, 49), 1e-4f);
    // Row 1 keeps (1/50)^6 of its height, about 6.4e-11, which is too little to tell from 0 by
    // height. The corner's x does tell them apart, because a squeezed tile keeps its width and a
    // switched-off one has x 0.
    EXPECT_NE(0.0f, tiledGrid(dialog)->tile(TSPoint(10, 1)).tr.x) << "row 1 is squeezed, not off";
    EXPECT_EQ(0.0f, tiledGrid(dialog)->tile(TSPoint(10, 0)).tr.x);
}

TEST_F(GridAction, StartingInstallsAFreshGridOrReusesTheCurrentOne)
{
    TSNode* node = TSNode::create();
    TSFadeOutUpTiles* first = TSFadeOutUpTiles::create(1, TSSize(4, 4));
    first->startWithTarget(node);
    TSGridBase* grid = node->getGrid();
    // Holds the first grid past its replacement, so that it can still be asked for its state and
    // its address cannot be given to the new grid.
    grid->retain();

    TSFadeOutUpTiles* second = TSFadeOutUpTiles::create(1, TSSize(3, 5));
    second->startWithTarget(node);
    EXPECT_NE(grid, node->getGrid());
    EXPECT_FALSE(grid->isActive()) << "the replaced grid is turned off";
    EXPECT_TRUE(TSSize(3, 5).equals(node->getGrid()->getGridSize()));
    grid->release();

    // A grid marked for reuse, active and of the same size, stays: its tiles become the originals.
    TSTiledGrid3D* current = tiledGrid(node);
    second->update(1);
    // Starting the third action uses up this count, from 1 to 0. The update before it has switched
    // row 0 off, which is how the adopted originals can be told from fresh, whole ones.
    current->setReuseGrid(1);
    TSFadeOutUpTiles* third = TSFadeOutUpTiles::create(1, TSSize(3, 5));
    third->startWithTarget(node);
    EXPECT_EQ(current, node->getGrid());
    EXPECT_EQ(0, current->getReuseGrid());
    EXPECT_EQ(0.0f, current->originalTile(TSPoint(1, 0)).tr.y) << "the switched-off tile is now the original";

    // Stopping leaves the grid on, in its last state.
    third->stop();
    EXPECT_TRUE(current->isActive());
}

TEST_F(GridAction, CopiesAndReversesPlayTheSameEffect)
{
    TSFadeOutUpTiles* fade = TSFadeOutUpTiles::create(0.3f, TSSize(6, 7));
    auto* copy = static_cast<TSFadeOutUpTiles*>(fade->copy());
    EXPECT_FLOAT_EQ(0.3f, copy->getDuration());
    EXPECT_TRUE(TSSize(6, 7).equals(copy->getGridSize()));
    copy->release();

    TSNode* node = TSNode::create();
    TSFiniteTimeAction* reverse = fade->reverse();
    ASSERT_NE(nullptr, dynamic_cast<TSReverseTime*>(reverse));
    reverse->startWithTarget(node);
    // The wrapper runs the fade's time backwards, so 0 here shows the fade at 1, where row 0 is
    // off.
    reverse->update(0);
    EXPECT_EQ(0.0f, heightShare(tiledGrid(node), 2, 0)) << "starts from the end picture";
    reverse->update(1);
    EXPECT_EQ(1.0f, heightShare(tiledGrid(node), 2, 0)) << "ends with every tile whole";
}

TEST_F(GridAction, TheFadeRunsToItsEndStateOnScreen)
{
    auto* layer = new TSLayerColor();
    layer->initWithColor(tsColorRGBA8{255, 255, 255, 255});
    m_scene->addChild(layer);
    layer->release();
    TSFadeOutUpTiles* fade = TSFadeOutUpTiles::create(0.3f, TSSize(4, 4));
    layer->runAction(fade);
    TSActionManager* actions = m_director->getActionManager();
    // The fade takes 18 frames of 1/60 s plus a first one that counts as time 0. The limit of 30
    // leaves room for rounding and ends the loop if the action never finishes.
    for (int i = 0; i < 30 && layer->getNumberOfRunningActions() > 0; ++i)
        actions->update(1.0f / 60);
    EXPECT_EQ(0u, layer->getNumberOfRunningActions());
    drawScene();
    // Tiles of 160 x 240 pixels; at the end row 3 keeps (3/4)^6 of its height
    // (about 43 pixels about y = 840), row 2 (1/2)^6 (about 4 about y = 600),
    // and row 0 is gone.
    EXPECT_TRUE(rgbNear(80, 120, Pixel{0, 0, 0, 255}));
    // Row 3 spans y 720 to 960, so its band of 43 pixels lies at about 819 to 861; 870 and 810
    // fall just outside it. Row 2's band is about 598 to 602, which leaves 605 black.
    EXPECT_TRUE(rgbNear(400, 840, Pixel{255, 255, 255, 255}));
    EXPECT_TRUE(rgbNear(400, 870, Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(rgbNear(400, 810, Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(rgbNear(560, 600, Pixel{255, 255, 255, 255}));
    EXPECT_TRUE(rgbNear(560, 605, Pixel{0, 0, 0, 255}));
}
