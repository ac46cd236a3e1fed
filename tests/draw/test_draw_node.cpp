/*
 * Checks polygon drawing at two levels. The draw node is tested first by the vertices it builds,
 * then by the pixels they cover, including how polygons gather in one buffer and go out in one
 * draw call. The immediate primitives, which draw as soon as they are called, are tested by pixels
 * alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DrawTestSupport.h"
#include "SceneTestFixture.h"
#include "draw/TSDrawNode.h"
#include "draw/tsDrawingPrimitives.h"

using namespace tessera;
using namespace tessera_test;

namespace {

// Adds nothing to the scene fixture but a name for the suite.
class DrawNode : public SceneTestFixture {};

// The corners run counterclockwise from the bottom left, so the first edge is the bottom one and
// its outward side has negative y.
const TSPoint kSquare[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// Position and texture coordinates of one vertex; colours are compared separately.
struct Expected {
    float x, y, u, v;
};

::testing::AssertionResult vertexIs(const tsTexturedVertex2D& got, const Expected& want)
{
    if (std::abs(got.x - want.x) < 1e-4f && std::abs(got.y - want.y) < 1e-4f && std::abs(got.u - want.u) < 1e-4f &&
        std::abs(got.v - want.v) < 1e-4f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.x << ", " << got.y << ") uv (" << got.u << ", " << got.v << "), expected (" << want.x
           << ", " << want.y << ") uv (" << want.u << ", " << want.v << ")";
}

} // namespace

// The fill is a fan of n - 2 triangles and each of the n edges adds two more, which makes 9n - 6
// vertices: 30 for a square, 21 for a triangle.
TEST_F(DrawNode, PolygonsBecomeAFillAndABandAlongEveryEdge)
{
    struct Case {
        const char* what;
        // A border needs both a width above zero and a colour that is not fully transparent. The
        // first two cases each lack one of these and must give the same vertices.
        float borderWidth;
        tsColorRGBAF border;
        // Without a border the fill corners are pushed out by half a point, (0, 0) to (-0.5,
        // -0.5). With one they stay at the polygon's own corners.
        std::vector<Expected> fill; // the first fill triangle
        // The band lies on both sides of the edge: half a point each way without a border, the
        // full border width each way with one. Its v coordinate runs from 0 outside to 1 inside
        // without a border, and from -1 to 1 with one.
        std::vector<Expected> edge; // the first edge's two triangles
        // Without a border the band takes the fill colour, blue; with one, the border colour, red.
        tsColorRGBA8 edgeColor;
    };
    const tsColorRGBAF fill{0, 0, 1, 1};
    const std::vector<Case> cases = {
        {"no border (transparent)",
         3,
         {1, 0, 0, 0},
         {{-0.5f, -0.5f, 0, 0}, {10.5f, -0.5f, 0, 0}, {10.5f, 10.5f, 0, 0}},
         {{-0.5f, -0.5f, 0, 0},
          {10.5f, -0.5f, 0, 0},
          {9.5f, 0.5f, 0, 1},
          {-0.5f, -0.5f, 0, 0},
          {0.5f, 0.5f, 0, 1},
          {9.5f, 0.5f, 0, 1}},
         {0, 0, 255, 255}},
        {"no border (no width)",
         0,
         {1, 0, 0, 1},
         {{-0.5f, -0.5f, 0, 0}, {10.5f, -0.5f, 0, 0}, {10.5f, 10.5f, 0, 0}},
         {{-0.5f, -0.5f, 0, 0},
          {10.5f, -0.5f, 0, 0},
          {9.5f, 0.5f, 0, 1},
          {-0.5f, -0.5f, 0, 0},
          {0.5f, 0.5f, 0, 1},
          {9.5f, 0.5f, 0, 1}},
         {0, 0, 255, 255}},
        {"a border 1 wide",
         1,
         {1, 0, 0, 1},
         {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}},
         {{-1, -1, 0, -1}, {11, -1, 0, -1}, {9, 1, 0, 1}, {-1, -1, 0, -1}, {1, 1, 0, 1}, {9, 1, 0, 1}},
         {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        TSDrawNode* node = TSDrawNode::create();
        node->drawPolygon(kSquare, 4, fill, c.borderWidth, c.border);
        ASSERT_EQ(30u, node->getVertexCount()) << c.what;
        const tsTexturedVertex2D* v = node->getVertices();
        for (size_t i = 0; i < c.fill.size(); ++i)
            EXPECT_TRUE(vertexIs(v[i], c.fill[i])) << c.what << " fill " << i;
        EXPECT_EQ(255, v[0].color.b) << c.what;
        // Two fill triangles, then the edges.
        for (size_t i = 0; i < c.edge.size(); ++i) {
            EXPECT_TRUE(vertexIs(v[6 + i], c.edge[i])) << c.what << " edge " << i;
            EXPECT_EQ(c.edgeColor.r, v[6 + i].color.r) << c.what;
            EXPECT_EQ(c.edgeColor.b, v[6 + i].color.b) << c.what;
        }
    }

    // Polygons accumulate until cleared; fewer than three points add nothing.
    TSDrawNode* node = TSDrawNode::create();
    node->drawPolygon(kSquare, 4, fill, 0, fill);
    node->drawPolygon(kSquare, 3, fill, 0, fill);
    EXPECT_EQ(30u + 21u, node->getVertexCount());
    // Two points enclose no area, so the count stays at 51.
    node->drawPolygon(kSquare, 2, fill, 0, fill);
    EXPECT_EQ(51u, node->getVertexCount());
    node->clear();
    EXPECT_EQ(0u, node->getVertexCount());
    m_scene->addChild(node);
    const unsigned int before = tsDrawCallCounter;
    drawScene();
    // The node is in the scene and gets visited, but with no vertices it must not issue a draw
    // call.
    EXPECT_EQ(before, tsDrawCallCounter) << "an empty draw node draws nothing";
}

TEST_F(DrawNode, FilledAndOutlinedPolygonsCoverTheirPixels)
{
    TSDrawNode* node = TSDrawNode::create();
    // A square with a 4-point red border, and a half-transparent green triangle.
    const TSPoint square[4] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    // The border reaches 4 points to either side of an edge. With the node moved by (10, 20), the
    // left edge at x = 110 is red from 106 to 114, so x = 111 is red and x = 100 is outside.
    node->drawPolygon(square, 4, tsColorRGBAF{0, 0, 1, 1}, 4, tsColorRGBAF{1, 0, 0, 1});
    const TSPoint triangle[3] = {{300, 100}, {400, 100}, {300, 200}};
    node->drawPolygon(triangle, 3, tsColorRGBAF{0, 1, 0, 0.5f}, 0, tsColorRGBAF{0, 0, 0, 0});
    // Many polygons: the buffer grows past its first 512 vertices.
    for (int i = 0; i < 100; ++i) {
        const float x = 20.0f + 4 * i;
        const TSPoint dot[4] = {{x, 600}, {x + 2, 600}, {x + 2, 602}, {x, 602}};
        // Each small square adds 30 vertices, so with the 51 from the two shapes above the node
        // holds 3051.
        node->drawPolygon(dot, 4, tsColorRGBAF{1, 1, 1, 1}, 0, tsColorRGBAF{0, 0, 0, 0});
    }
    // Moving the node after its polygons were added still moves them, since their points are
    // relative to the node.
    node->setPosition(TSPoint(10, 20));
    m_scene->addChild(node);
    const unsigned int before = tsDrawCallCounter;
    drawScene();
    // However many polygons a node holds, it draws them in a single call.
    EXPECT_EQ(before + 1, tsDrawCallCounter);

    EXPECT_TRUE(rgbNear(160, 170, Pixel{0, 0, 255, 255})) << "inside the square";
    EXPECT_TRUE(rgbNear(111, 170, Pixel{255, 0, 0, 255})) << "on its left edge";
    EXPECT_TRUE(rgbNear(160, 219, Pixel{255, 0, 0, 255})) << "on its top edge";
    EXPECT_TRUE(rgbNear(100, 170, Pixel{0, 0, 0, 255})) << "outside the border";
    // Green at half opacity over black gives 128.
    EXPECT_TRUE(rgbNear(330, 140, Pixel{0, 128, 0, 255})) << "the half-transparent triangle";
    // Relative to the moved corner (310, 120) this point is at (90, 80); the long edge is where
    // the two add up to 100.
    EXPECT_TRUE(rgbNear(400, 200, Pixel{0, 0, 0, 255})) << "beyond the triangle's long edge";
    EXPECT_TRUE(rgbNear(31, 621, Pixel{255, 255, 255, 255})) << "the first small square";
    // The last square starts at 20 + 4 * 99 = 416, so once moved it covers 426 to 428.
    EXPECT_TRUE(rgbNear(427, 621, Pixel{255, 255, 255, 255})) << "the last small square";
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(DrawNode, PrimitivesFillRectanglesAndPolygonsAndOutlineOpenOrClosed)
{
    // Gives the primitives a freshly drawn frame to paint on. Their pixels are read straight
    // afterwards, with no further scene drawing.
    drawScene();
    unsigned int before = tsDrawCallCounter;
    // The second point is the opposite corner, not a size: the rectangle ends at x = 30, so 29 is
    // red and 31 is black.
    tsDrawSolidRect(TSPoint(10, 10), TSPoint(30, 20), tsColorRGBAF{1, 0, 0, 1});
    const TSPoint triangle[3] = {{100, 10}, {140, 10}, {100, 50}};
    tsDrawSolidPoly(triangle, 3, tsColorRGBAF{0, 1, 0, 1});
    EXPECT_EQ(before + 2, tsDrawCallCounter);
    EXPECT_TRUE(rgbNear(15, 15, Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(rgbNear(29, 19, Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(rgbNear(31, 15, Pixel{0, 0, 0, 255}));
    EXPECT_TRUE(rgbNear(105, 15, Pixel{0, 255, 0, 255}));
    // The long side runs where x - 100 and y - 10 add up to 40. This point gives 35 + 35 = 70,
    // well past it.
    EXPECT_TRUE(rgbNear(135, 45, Pixel{0, 0, 0, 255}));

    // Outlines are opaque white; only a closed one has its last side.
    const TSPoint open[4] = {{200.5f, 100.5f}, {300.5f, 100.5f}, {300.5f, 200.5f}, {200.5f, 200.5f}};
    const TSPoint closed[4] = {{400.5f, 100.5f}, {500.5f, 100.5f}, {500.5f, 200.5f}, {400.5f, 200.5f}};
    tsDrawPoly(open, 4, false);
    tsDrawPoly(closed, 4, true);
    EXPECT_TRUE(rgbNear(250, 100, Pixel{255, 255, 255, 255}));
    EXPECT_TRUE(rgbNear(250, 200, Pixel{255, 255, 255, 255}));
    EXPECT_TRUE(rgbNear(200, 150, Pixel{0, 0, 0, 255})) << "no closing side";
    EXPECT_TRUE(rgbNear(400, 150, Pixel{255, 255, 255, 255})) << "the closing side";
    // The middle of the closed outline stays black, as only the sides are drawn.
    EXPECT_TRUE(rgbNear(450, 150, Pixel{0, 0, 0, 255}));

    // After the primitives are freed they fetch their program again.
    tsDrawFree();
    tsDrawSolidRect(TSPoint(10, 300), TSPoint(20, 310), tsColorRGBAF{0, 0, 1, 1});
    EXPECT_TRUE(rgbNear(15, 305, Pixel{0, 0, 255, 255}));
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}
