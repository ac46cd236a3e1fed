/*
 * Checks the grids that effects use to draw a node as movable tiles. A grid captures its node into
 * a texture and then draws that texture cut into quads, so with unmoved tiles the frame must look
 * as it does without a grid. The tests cover how the window is divided, how tiles and their
 * originals are kept apart, and what the capture does to the projection, clear colour and
 * framebuffer. Effects are started and stepped by hand, so their time is exact.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneTestFixture.h"
#include "actions/TSActionGrid.h"
#include "draw/TSRenderTexture.h"
#include "effects/TSGrid.h"
#include "math/GL/matrix.h"
#include "scene/TSLayer.h"
#include "textures/TSTexture2D.h"

using namespace tessera;
using namespace tessera_test;

namespace {

class Grid : public SceneTestFixture {
protected:
    // Corners are given in the order bottom left, bottom right, top left, top right, all at z = 0.
    static tsQuad3D quad(float x1, float y1, float x2, float y2)
    {
        return tsQuad3D{{x1, y1, 0}, {x2, y1, 0}, {x1, y2, 0}, {x2, y2, 0}};
    }

    // Reads each quad as 12 floats in a row, four corners of three coordinates. This needs bl to
    // be the first member and no padding between corners. The comparison is exact, with no
    // tolerance.
    static bool sameQuad(const tsQuad3D& a, const tsQuad3D& b)
    {
        const float* x = &a.bl.x;
        const float* y = &b.bl.x;
        for (int i = 0; i < 12; ++i)
            if (x[i] != y[i])
                return false;
        return true;
    }

    static std::vector<float> projection()
    {
        mxMat4 m;
        mxGLGetMatrix(MX_GL_PROJECTION, &m);
        return std::vector<float>(m.m, m.m + 16);
    }
};

} // namespace

TEST_F(Grid, CoversTheWindowWithAPowerOfTwoTextureCutIntoTiles)
{
    m_view->setDesignResolutionSize(480, 320, kResolutionShowAll);
    TSTiledGrid3D* grid = TSTiledGrid3D::create(TSSize(15, 10));
    ASSERT_NE(nullptr, grid);
    // The smallest power of two that holds 480 is 512, and the same goes for 320. The content size
    // below remains the window's own.
    EXPECT_EQ(512u, grid->getTexture()->getPixelsWide());
    EXPECT_EQ(512u, grid->getTexture()->getPixelsHigh());
    EXPECT_TRUE(TSSize(480, 320).equals(grid->getTexture()->getContentSizeInPixels()));
    // 480 / 15 and 320 / 10 are both 32, so the tiles are square.
    EXPECT_TRUE(TSPoint(32, 32).equals(grid->getStep()));
    EXPECT_FALSE(grid->isActive());
    // Tile (2, 3) starts two columns and three rows in.
    EXPECT_TRUE(sameQuad(quad(64, 96, 96, 128), grid->originalTile(TSPoint(2, 3))));
    // The last tile ends exactly at the window's corner.
    EXPECT_TRUE(sameQuad(quad(448, 288, 480, 320), grid->tile(TSPoint(14, 9))));

    // No tile, or more tiles than 16-bit indices reach, makes no grid.
    for (const TSSize& size : {TSSize(0, 10), TSSize(15, 0), TSSize(129, 128), TSSize(-2, 4)})
        EXPECT_EQ(nullptr, TSTiledGrid3D::create(size)) << size.width << " x " << size.height;
    EXPECT_NE(nullptr, TSTiledGrid3D::create(TSSize(128, 128)));

    // A texture the GL cannot draw into is reported, and the grid still made.
    std::vector<uint8_t> alpha(16 * 16, 255);
    auto* texture = new TSTexture2D();
    texture->initWithData(alpha.data(), kTexturePixelFormatA8, 16, 16, TSSize(16, 16));
    testing::internal::CaptureStderr();
    // Initialising the same grid again replaces its size and texture: 16 pixels over 2 tiles give
    // a step of 8.
    EXPECT_TRUE(grid->initWithSize(TSSize(2, 2), texture, true));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("TSGrabber: the framebuffer is not complete")) << log;
    EXPECT_TRUE(TSPoint(8, 8).equals(grid->getStep()));
    texture->release();
}

TEST_F(Grid, TilesMoveWhileTheirOriginalsStayUntilReused)
{
    TSTiledGrid3D* grid = TSTiledGrid3D::create(TSSize(4, 4));
    ASSERT_NE(nullptr, grid);
    // A copy, taken before the tile is moved, to compare with later.
    const tsQuad3D original = grid->originalTile(TSPoint(1, 2));
    const tsQuad3D moved = quad(1, 2, 3, 4);
    grid->setTile(TSPoint(1, 2), moved);
    EXPECT_TRUE(sameQuad(moved, grid->tile(TSPoint(1, 2))));
    EXPECT_TRUE(sameQuad(original, grid->originalTile(TSPoint(1, 2))));
    // Columns run from 0 to 3, so 4 is the first one past the end. Both calls must be ignored,
    // since an unchecked index would write into another tile or outside the buffer.
    grid->setTile(TSPoint(4, 0), moved); // outside: nothing
    grid->setTile(TSPoint(-1, 0), moved);

    grid->reuse(); // no reuse left: nothing
    EXPECT_TRUE(sameQuad(original, grid->originalTile(TSPoint(1, 2))));
    // One reuse is allowed: it makes the moved tiles the new originals and brings the count down
    // to 0.
    grid->setReuseGrid(1);
    grid->reuse();
    EXPECT_TRUE(sameQuad(moved, grid->originalTile(TSPoint(1, 2))));
    EXPECT_EQ(0, grid->getReuseGrid());
}

// At time zero the effect has moved nothing, so capture and tiles together must reproduce the
// plain frame.
TEST_F(Grid, AnActiveGridDrawsTheNodeAsItIsAtTimeZero)
{
    TSNode* node = TSNode::create();
    node->addChild(TSLayerGradient::create());
    auto* square = new TSLayerColor();
    square->initWithColor(tsColorRGBA8{255, 0, 0, 255}, 100, 150);
    square->setPosition(TSPoint(123, 456));
    node->addChild(square);
    square->release();
    m_scene->addChild(node);
    drawScene();
    const std::vector<uint8_t> plain = readPixels(0, 0, kFrameWidth, kFrameHeight);

    TSFadeOutUpTiles* fade = TSFadeOutUpTiles::create(1, TSSize(8, 12));
    fade->startWithTarget(node);
    // The action is not run by the director. Starting it gives the node its active grid, and
    // update(0) sets the first moment of the effect.
    fade->update(0);
    ASSERT_NE(nullptr, node->getGrid());
    ASSERT_TRUE(node->getGrid()->isActive());
    const std::vector<float> projectionBefore = projection();
    const unsigned int before = tsDrawCallCounter;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Set after the clear, so the frame is black while the current clear colour is an unusual one.
    // If the capture cleared with its own colour and left it set, the check below would notice.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    m_scene->visit();
    EXPECT_EQ(before + 3, tsDrawCallCounter) << "the node's two layers, then the tiles";
    EXPECT_LE(differingPixels(plain, readPixels(0, 0, kFrameWidth, kFrameHeight), 2), 0u);
    // The capture leaves the clear colour and the projection as it found them.
    GLfloat clear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(0.5f, clear[1]);
    EXPECT_EQ(projectionBefore, projection());
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(0, framebuffer);

    // Turned off, the grid gives the director's projection back.
    TSGridBase* grid = node->getGrid();
    // The capture is run by hand here to show that it works under a projection of its own.
    grid->beforeDraw();
    EXPECT_NE(projectionBefore, projection());
    grid->afterDraw(node);
    // Leaves a projection other than the director's in place, so that setActive(false) has
    // something to undo.
    grid->set2DProjection();
    grid->setActive(false);
    EXPECT_EQ(projectionBefore, projection());
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

// The effect's target is a render texture, which draws its own sprite rather than all its
// children, and it sits below a moved parent.
TEST_F(Grid, NodesThatDrawTheirSubtreeThemselvesKeepTheirPlaceUnderAGrid)
{
    // A render texture holding a red square, under a moved parent: the
    // capture carries the ancestors' transforms.
    TSRenderTexture* target = TSRenderTexture::create(64, 64);
    ASSERT_NE(nullptr, target);
    auto* square = new TSLayerColor();
    // The square fills only the lower left quarter of the 64 x 64 target, so a flipped or shifted
    // capture would show.
    square->initWithColor(tsColorRGBA8{255, 0, 0, 255}, 32, 32);
    target->begin();
    square->visit();
    target->end();
    square->release();
    TSNode* parent = TSNode::create();
    parent->setPosition(TSPoint(200, 300));
    target->setPosition(TSPoint(100, 100));
    parent->addChild(target);
    m_scene->addChild(parent);
    drawScene();
    const std::vector<uint8_t> plain = readPixels(0, 0, kFrameWidth, kFrameHeight);
    // The target's centre is at (300, 400), so its picture starts at (268, 368) and the red
    // quarter reaches (300, 400). The check also proves that the picture to compare with is not
    // empty.
    EXPECT_TRUE(rgbNear(280, 380, Pixel{255, 0, 0, 255}));

    TSFadeOutUpTiles* fade = TSFadeOutUpTiles::create(1, TSSize(4, 4));
    fade->startWithTarget(target);
    fade->update(0);
    drawScene();
    // If the capture lost the parent's offset of (200, 300), the square would land elsewhere and
    // the frames would differ.
    EXPECT_EQ(0u, differingPixels(plain, readPixels(0, 0, kFrameWidth, kFrameHeight), 2));
}
