// The effects around the board on the running director: animations cut from
// sheets and strips, the spinning coin, the shake and the ripple surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "BoardTestSupport.h"
#include "TouchTestHelpers.h"
#include "actions/TSActionInterval.h"
#include "board/CoinSprite.h"
#include "board/EffectAnimations.h"
#include "board/TSShake.h"
#include "board/pgeRippleSprite.h"
#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "input/TSTouchDispatcher.h"
#include "sprites/TSAnimation.h"
#include "sprites/TSSpriteFrame.h"
#include "sprites/TSSpriteFrameCache.h"
#include "state/GameUtilities.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using boardtest::BoardTest;
using tessera_test::Pixel;
using tessera_test::pixelNear;

namespace {

// Fixture shared by the tests below, and the base of RippleTest. Its two helpers turn animations
// and running actions into plain values: one reduces frames to column numbers, the other moves the
// director on and reads a position.
class EffectsTest : public BoardTest {
protected:
    /** The x of each frame's rectangle, in cell widths. */
    static std::vector<int> cellColumns(TSAnimation* animation, float cellWidth)
    {
        // Rounding absorbs float error in the division: an origin of 4.9999 cells still counts as
        // column 5. The width must not be zero, and the unchecked cast relies on every entry being
        // a TSAnimationFrame.
        std::vector<int> columns;
        for (TSObject* object : *animation->getFrames()) {
            const Rect& rect = static_cast<TSAnimationFrame*>(object)->getSpriteFrame()->getRect();
            columns.push_back(static_cast<int>(std::lround(rect.origin.x / cellWidth)));
        }
        return columns;
    }

    /** The node's position after `frames` more frames. */
    TSPoint after(TSNode* node, int frames)
    {
        // The frames add up over calls, since nothing is reset: after(node, 48) followed by
        // after(node, 60) reads the node 108 frames on. Whatever else is running on the director
        // moves along too.
        step(frames);
        return node->getPosition();
    }
};

} // namespace

TEST_F(EffectsTest, GridAnimationStartsAtItsCellAndWrapsAround)
{
    // The strip is one row of 12 cells, so a cell is a twelfth of its width and as high as the
    // strip.
    TSTexture2D* strip = TSTextureCache::sharedTextureCache()->addImage("coin_animation.png");
    ASSERT_NE(strip, nullptr);
    const float cell = strip->getContentSize().width / 12;
    // From start 5 the columns run up to 11 and go on at 0, ending at 4. All 12 cells appear once,
    // whatever the start.
    const struct {
        int start;
        std::vector<int> columns;
    } cases[] = {
        {5, {5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4}},
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& c : cases) {
        TSAnimation* animation = createAnimationWithTextureGrid(strip, 12, 0.033f, 12, 1, 0, c.start);
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(cellColumns(animation, cell), c.columns) << c.start;
        EXPECT_FLOAT_EQ(animation->getDelayPerUnit(), 0.033f);
        const Rect& first =
            static_cast<TSAnimationFrame*>(animation->getFrames()->objectAtIndex(0))->getSpriteFrame()->getRect();
        EXPECT_FLOAT_EQ(first.size.width, cell);
        EXPECT_FLOAT_EQ(first.size.height, strip->getContentSize().height);
    }
    // With no texture, or with zero as the fourth argument, the result is null rather than an
    // empty animation, so callers have to check for it.
    EXPECT_EQ(createAnimationWithTextureGrid(nullptr, 4, 0.033f, 4, 1, 0, 0), nullptr);
    EXPECT_EQ(createAnimationWithTextureGrid(strip, 4, 0.033f, 0, 1, 0, 0), nullptr);
}

TEST_F(EffectsTest, FrameFormatAnimationTakesTheNamedFrames)
{
    TSSpriteFrameCache* cache = TSSpriteFrameCache::sharedSpriteFrameCache();
    // The sheet has to be in the cache before the animation is built, because the frames are
    // looked up there by name.
    cache->addSpriteFramesWithFile("gamescreen.plist");
    TSAnimation* bubbles = createAnimationWithFrameFormat("popoani%04d.png", 5, 0.033f);
    ASSERT_EQ(bubbles->getFrames()->count(), 5u);
    // Numbering starts at 0, so five frames are popoani0000.png to popoani0004.png. Pointers are
    // compared: the animation must hold the cache's own frame objects, not equal copies.
    for (unsigned int i = 0; i < 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "popoani%04u.png", i);
        EXPECT_EQ(static_cast<TSAnimationFrame*>(bubbles->getFrames()->objectAtIndex(i))->getSpriteFrame(),
                  cache->spriteFrameByName(name));
    }
    // A count of zero gives an empty animation, unlike the grid version, which returns null for
    // input it cannot use.
    EXPECT_EQ(createAnimationWithFrameFormat("popoani%04d.png", 0, 0.2f)->getFrames()->count(), 0u);
    // Names missing from the cache are left out.
    EXPECT_EQ(createAnimationWithFrameFormat("popoani%04d.png", 8, 0.2f)->getFrames()->count(), 5u);
}

TEST_F(EffectsTest, CoinsSpinFromTheirOwnCell)
{
    // The fixed seed makes the run repeatable where the start cells come from std::rand. The
    // checks below name no particular cell, just a range and some variety.
    std::srand(7);
    std::set<int> starts;
    std::vector<CoinSprite*> coins;
    for (int i = 0; i < 20; ++i) {
        CoinSprite* coin = CoinSprite::create();
        ASSERT_NE(coin, nullptr);
        cellLayer->addChild(coin);
        coins.push_back(coin);
    }
    coins[0]->setCoins(3);
    EXPECT_EQ(coins[0]->getCoins(), 3);

    // Actions need a step to show their start, so the texture and rectangle are read after
    // stepping and not straight after creation.
    step(2);
    TSTexture2D* strip = TSTextureCache::sharedTextureCache()->addImage("coin_animation.png");
    const float cell = strip->getContentSize().width / 12;
    for (CoinSprite* coin : coins) {
        EXPECT_EQ(coin->getTexture(), strip);
        // The cell is worked out from the texture rectangle: an origin three cell widths along
        // means cell 3. After these two frames it has to lie between 1 and 10, so neither end cell
        // of the strip appears.
        const int start = static_cast<int>(std::lround(coin->getTextureRect().origin.x / cell));
        EXPECT_GE(start, 1);
        EXPECT_LE(start, 10);
        starts.insert(start);
    }
    // A set drops duplicates, so its size is the number of different cells among the 20 coins.
    // More than one proves that they do not all turn together.
    EXPECT_GT(starts.size(), 1u); // not in step

    // One cell every 33 ms, for ever.
    const float before = coins[0]->getTextureRect().origin.x;
    step(2);
    const float next = coins[0]->getTextureRect().origin.x;
    // Adding a whole strip before the modulo covers the wrap. From cell 11 to cell 0 the
    // difference is -11 cells, plus 12 gives 1; from 4 to 5 it is 13, and modulo 12 again 1.
    EXPECT_FLOAT_EQ(std::fmod(next - before + 12 * cell, 12 * cell), cell);
    // Long enough for the strip to have run through; the action still counted afterwards shows
    // that the spin repeats instead of ending.
    step(60);
    EXPECT_EQ(coins[0]->getNumberOfRunningActions(), 1u);
}

TEST_F(EffectsTest, ShakeGrowsAndEndsWhereItStarted)
{
    TSNode* node = TSNode::create();
    cellLayer->addChild(node);
    const TSPoint start(100.0f, 200.0f);
    node->setPosition(start);
    TSShake* shake = TSShake::create(0.5f, 5.0f, 2.0f);
    // The test reads the elapsed time from the shake while it runs, so it holds a reference of its
    // own until the last steps are done.
    shake->retain();
    node->runAction(shake);
    step(); // the first step of an action shows its start
    EXPECT_TRUE(node->getPosition().equals(start));
    bool moved = false;
    for (int i = 1; i < 30; ++i) {
        step();
        // The limit grows in proportion to the elapsed time and is capped at 1. At 0.25 s of 0.5
        // s, t is 0.5, so x may be off by at most 2.5 and y by at most 1. The small extra allows
        // for float rounding.
        const float t = std::fmin(shake->getElapsed() / 0.5f, 1.0f);
        const TSPoint offset = node->getPosition() - start;
        EXPECT_LE(std::fabs(offset.x), 5.0f * t + 1e-4f) << i;
        EXPECT_LE(std::fabs(offset.y), 2.0f * t + 1e-4f) << i;
        // The limits above would also hold for a node that never moves, so this notes whether any
        // offset was seen at all.
        moved = moved || offset.getLength() > 0.0f;
    }
    EXPECT_TRUE(moved);
    // Two more frames carry the shake past its 0.5 s. It must then have left the node's actions
    // and put the position back, not stayed at the last random offset.
    step(2);
    shake->release();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(node->getPositionX(), start.x);
    EXPECT_FLOAT_EQ(node->getPositionY(), start.y);

    // Stopped early: back exactly at the start, and there it stays.
    TSShake* early = TSShake::create(1.0f, 5.0f);
    node->runAction(early);
    after(node, 20);
    // The action is stopped directly while the node still has it. The five frames that follow show
    // that a stopped shake no longer moves the node; stopAction then removes it.
    early->stop();
    EXPECT_FLOAT_EQ(node->getPositionX(), start.x);
    EXPECT_FLOAT_EQ(node->getPositionY(), start.y);
    step(5);
    EXPECT_FLOAT_EQ(node->getPositionX(), start.x);
    EXPECT_FLOAT_EQ(node->getPositionY(), start.y);
    node->stopAction(early);

    // A copy shakes as the original does.
    TSObject* copy = TSShake::create(0.3f, 4.0f, 1.0f)->copy();
    // The cast checks that copy() returns a real TSShake, not just an object of a base class. The
    // copy belongs to the caller, hence the release at the end.
    auto* copiedShake = dynamic_cast<TSShake*>(copy);
    ASSERT_NE(copiedShake, nullptr);
    EXPECT_FLOAT_EQ(copiedShake->getDuration(), 0.3f);
    EXPECT_FLOAT_EQ(copiedShake->getStrengthX(), 4.0f);
    EXPECT_FLOAT_EQ(copiedShake->getStrengthY(), 1.0f);
    copy->release();
}

TEST_F(EffectsTest, SwingGoesDownDriftsAndComesBack)
{
    // Positions are offsets from the origin, where a new node starts. The curve ends 20 below it
    // and the drift goes 30 to the left; reverse flips both signs. The first argument, 10, does
    // not show at these points.
    const struct {
        bool reverse;
        TSPoint afterCurve, afterDrift;
    } cases[] = {
        {false, TSPoint(0.0f, -20.0f), TSPoint(-30.0f, -20.0f)},
        {true, TSPoint(0.0f, 20.0f), TSPoint(30.0f, 20.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reverse);
        TSNode* node = TSNode::create();
        cellLayer->addChild(node);
        node->runAction(createSwingAction(10.0f, 20.0f, 30.0f, c.reverse));
        step(); // the first step of an action shows its start
        // The checkpoints follow on from each other: 48 frames for the curve, 60 for the drift,
        // then 108, the sum of both, for the way back.
        const TSPoint curved = after(node, 48);
        EXPECT_NEAR(curved.x, c.afterCurve.x, 0.05f);
        EXPECT_NEAR(curved.y, c.afterCurve.y, 0.05f);
        const TSPoint drifted = after(node, 60);
        EXPECT_NEAR(drifted.x, c.afterDrift.x, 0.05f);
        EXPECT_NEAR(drifted.y, c.afterDrift.y, 0.05f);
        const TSPoint back = after(node, 108);
        EXPECT_NEAR(back.x, 0.0f, 0.05f);
        EXPECT_NEAR(back.y, 0.0f, 0.05f);
        EXPECT_EQ(node->getNumberOfRunningActions(), 1u); // for ever
    }
}

namespace {

// A 64 x 64 picture in quadrants: red top left, green top right, blue bottom left, white bottom right.
TSTexture2D* quadrantTexture()
{
    // Pixels are packed as four bytes each with no gap between rows, so pixel (x, y) starts at
    // byte (y * 64 + x) * 4. Red is set top left and bottom right, green in the right half, blue
    // in the bottom half. Pixel (40, 40) gets all three and is white; (10, 40) gets blue alone.
    // Four different colours make a flip or a mirroring visible.
    const int size = 64;
    std::vector<unsigned char> pixels(size * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            unsigned char* p = &pixels[(y * size + x) * 4];
            const bool top = y < size / 2; // image rows run downward
            const bool left = x < size / 2;
            p[0] = (top && left) || (!top && !left) ? 255 : 0;
            p[1] = (top && !left) || (!top && !left) ? 255 : 0;
            p[2] = !top ? 255 : 0;
            p[3] = 255;
        }
    }
    auto* texture = new TSTexture2D();
    texture->initWithData(pixels.data(), kTexturePixelFormatRGBA8888, size, size, TSSize(size, size));
    texture->autorelease();
    return texture;
}

// Adds a ripple surface showing the quadrant picture to the running scene. Tests move it by
// calling update themselves, then draw and read pixels back, so run times are exact.
class RippleTest : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        // A failed ASSERT leaves just the function it is in, so a failure in the base SetUp has to
        // be asked for here before the scene is used.
        if (HasFatalFailure())
            return;
        texture = quadrantTexture();
        ripple = pgeRippleSprite::create(texture);
        ASSERT_NE(ripple, nullptr);
        // With the anchor at the bottom left, the picture covers points 0 to 64 in both
        // directions, which is pixels 0 to 128.
        ripple->setAnchorPoint(TSPoint(0.0f, 0.0f));
        m_director->getRunningScene()->addChild(ripple);
    }

    void draw()
    {
        // Visits the scene directly instead of stepping the director, so drawing does not itself
        // advance the ripples. Clearing first keeps an earlier picture from showing through.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_director->getRunningScene()->visit();
    }

    /** The picture's pixels: 64 points at 2 pixels a point. */
    std::vector<uint8_t> picture() { return readPixels(0, 0, 128, 128); }

    /** Every drawn coordinate lies on the texture; the border ones are undisturbed. */
    void expectCoordinatesSound()
    {
        // The drawn coordinates, plain coordinates and vertices are parallel: index i means the
        // same grid point in each. Border points are compared exactly, since the picture's edge
        // must not shift at all. The ASSERTs end this helper alone, so a caller that wants to stop
        // has to ask HasFatalFailure.
        const std::vector<TSPoint>& drawn = ripple->getDrawnTextureCoords();
        const std::vector<TSPoint>& plain = ripple->getTextureCoords();
        for (size_t i = 0; i < drawn.size(); ++i) {
            ASSERT_TRUE(drawn[i].x >= 0.0f && drawn[i].x <= texture->getMaxS()) << i << ": " << drawn[i].x;
            ASSERT_TRUE(drawn[i].y >= 0.0f && drawn[i].y <= texture->getMaxT()) << i << ": " << drawn[i].y;
            const TSPoint& v = ripple->getVertices()[i];
            if (v.x == 0.0f || v.y == 0.0f || v.x == 64.0f || v.y == 64.0f) {
                ASSERT_EQ(drawn[i].x, plain[i].x) << i;
                ASSERT_EQ(drawn[i].y, plain[i].y) << i;
            }
        }
    }

    /** The quadrant picture drawn upright at the origin, 2 pixels a point, and nothing beside it. */
    void expectUprightQuadrants()
    {
        // Call draw() first. Pixel y runs upward here, so the red top left quadrant is sampled at
        // (32, 96). The last sample lies to the right of the picture and must still have the
        // cleared black.
        const struct {
            int x, y;
            Pixel colour;
        } samples[] = {{32, 96, {255, 0, 0, 255}},
                       {96, 96, {0, 255, 0, 255}},
                       {32, 32, {0, 0, 255, 255}},
                       {96, 32, {255, 255, 255, 255}},
                       {200, 32, {0, 0, 0, 255}}};
        for (const auto& s : samples)
            EXPECT_TRUE(pixelNear(readPixel(s.x, s.y), s.colour, 4))
                << s.x << "," << s.y << ": " << readPixel(s.x, s.y);
    }

    TSTexture2D* texture = nullptr;
    pgeRippleSprite* ripple = nullptr;
};

} // namespace

TEST_F(RippleTest, GridCoversThePictureInStrips)
{
    // 60 columns have 61 grid lines, and a strip takes two vertices on each: 122. Forty strips
    // make 4880 vertices, and a row is 64 / 40 = 1.6 points high.
    EXPECT_EQ(ripple->getGridColumns(), 60);
    EXPECT_EQ(ripple->getGridRows(), 40);
    EXPECT_EQ(ripple->getVerticesPerStrip(), 122);
    ASSERT_EQ(ripple->getVertexCount(), 4880);
    const std::vector<TSPoint>& vertices = ripple->getVertices();
    const std::vector<TSPoint>& coords = ripple->getTextureCoords();
    // A strip alternates between two grid rows; texture rows run downward.
    EXPECT_TRUE(vertices[0].equals(TSPoint(0, 0)));
    EXPECT_TRUE(vertices[1].equals(TSPoint(0, 1.6f)));
    // The first vertex is the bottom left corner, which is the last texture row, hence the
    // greatest T. The last vertex is the top right corner, with T at 0.
    EXPECT_TRUE(coords[0].equals(TSPoint(0, texture->getMaxT())));
    EXPECT_TRUE(vertices[4879].equals(TSPoint(64, 64)));
    EXPECT_TRUE(coords[4879].equals(TSPoint(texture->getMaxS(), 0)));

    // Undisturbed, the picture stands upright at the sprite's origin.
    draw();
    expectUprightQuadrants();
}

TEST_F(RippleTest, RipplesDisturbThePictureAndFadeAway)
{
    draw();
    const std::vector<uint8_t> still = picture();
    ripple->addRipple(TSPoint(32.0f, 32.0f), kRippleFalloffWave, 1.0f);
    // Run times 0.25, 0.5, ...: the ripple lives while its run time is below 1.4 s.
    for (int i = 0; i < 5; ++i) {
        // Five updates bring the run time to 1.25 s, still below the limit; the sixth makes it 1.5
        // s and removes the ripple.
        ripple->update(0.25f);
        expectCoordinatesSound();
    }
    EXPECT_EQ(ripple->getRippleCount(), 1u);
    draw();
    const std::vector<uint8_t> moving = picture();
    EXPECT_NE(moving, still);

    ripple->update(0.25f);
    EXPECT_EQ(ripple->getRippleCount(), 0u);
    draw();
    // Compared byte for byte: once the last ripple is gone, no trace of the disturbance may remain
    // in the coordinates.
    EXPECT_EQ(picture(), still);
}

TEST_F(RippleTest, ManyStrongRipplesStayOnThePicture)
{
    // Strong ripples of every type, one exactly on a grid vertex (where the
    // direction away from the centre is undefined) and one beyond the picture.
    const TSPoint onVertex = ripple->getVertices()[2 * 122 + 20];
    const struct {
        TSPoint at;
        int type;
        float strength;
    } ripples[] = {{onVertex, kRippleFalloffWave, 50.0f},
                   {TSPoint(10.0f, 50.0f), kRipplePulse, 30.0f},
                   {TSPoint(40.0f, 20.0f), kRippleWave, 30.0f},
                   {TSPoint(64.0f, 64.0f), 7, 80.0f},
                   {TSPoint(-100.0f, 30.0f), kRippleFalloffWave, 1.0f}};
    for (const auto& r : ripples)
        ripple->addRipple(r.at, r.type, r.strength);
    // 100 updates make about 1.67 s. The ripple added after the sixth still gets 94 of them, about
    // 1.57 s, so it too passes 1.4 s and the count ends at zero.
    for (int i = 0; i < 100; ++i) {
        ripple->update(1.0f / 60);
        expectCoordinatesSound();
        if (HasFatalFailure())
            return;
        if (i == 5)
            ripple->addRipple(onVertex, kRippleFalloffWave, 2.0f);
    }
    EXPECT_EQ(ripple->getRippleCount(), 0u);
}

TEST_F(RippleTest, TouchesOnThePictureMakeRipples)
{
    using tessera_test::sendTouch;
    // A touch layer under the surface sees only what it does not claim.
    struct Below : TSLayer {
        bool tsTouchBegan(TSTouch*, TSEvent*) override
        {
            ++began;
            return true;
        }
        int began = 0;
    };
    Below* below = tessera_test::addOneByOneTouchLayer<Below>(m_director->getRunningScene());
    // A later place in the touch order than the ripple surface, so the counter shows which touches
    // were let through.
    below->setTouchPriority(10);

    // Counterpart of the onExit call below; the touches in between are the ones the surface
    // handles.
    ripple->onEnterTransitionFinished();
    // Frame pixels, y down: the picture covers (0..128, 832..960).
    sendTouch(m_view, kTouchPhaseBegan, 1, 40.0f, 900.0f);
    EXPECT_EQ(ripple->getRippleCount(), 1u);
    EXPECT_EQ(below->began, 0);                             // claimed and swallowed
    // The claim is decided when the touch begins and lasts until it ends, so this move is not
    // tested against the picture again. The end itself adds no ripple.
    sendTouch(m_view, kTouchPhaseMoved, 1, 300.0f, 500.0f); // outside: ripples all the same
    EXPECT_EQ(ripple->getRippleCount(), 2u);
    sendTouch(m_view, kTouchPhaseEnded, 1, 300.0f, 500.0f);
    EXPECT_EQ(ripple->getRippleCount(), 2u);

    sendTouch(m_view, kTouchPhaseBegan, 2, 300.0f, 500.0f); // begins outside: not claimed
    EXPECT_EQ(ripple->getRippleCount(), 2u);
    EXPECT_EQ(below->began, 1);
    sendTouch(m_view, kTouchPhaseEnded, 2, 300.0f, 500.0f);

    ripple->onExit(); // out of touch handling
    // The same spot as the first touch. Now it adds no ripple and reaches the layer below.
    sendTouch(m_view, kTouchPhaseBegan, 3, 40.0f, 900.0f);
    EXPECT_EQ(ripple->getRippleCount(), 2u);
    EXPECT_EQ(below->began, 2);
    sendTouch(m_view, kTouchPhaseEnded, 3, 40.0f, 900.0f);
}

TEST_F(RippleTest, FrameTurnedIntoAPictureStandsUpright)
{
    // The quadrant picture as a sprite frame, then as a texture of its own under the ripple surface.
    TSDictionary* quad = TSDictionary::create();
    quad->setObject(TSString::create("{{0,0},{64,64}}"), "frame");
    quad->setObject(TSString::create("{0,0}"), "offset");
    quad->setObject(TSString::create("{64,64}"), "sourceSize");
    TSDictionary* frames = TSDictionary::create();
    frames->setObject(quad, "quadrants.png");
    TSDictionary* metadata = TSDictionary::create();
    metadata->setObject(TSString::create("2"), "format");
    TSDictionary* sheet = TSDictionary::create();
    sheet->setObject(frames, "frames");
    sheet->setObject(metadata, "metadata");
    TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithDictionary(sheet, texture);

    EXPECT_EQ(createTextureFromFrame("no such frame.png"), nullptr);
    // This local hides the fixture's picture() method for the rest of the test.
    TSTexture2D* picture = createTextureFromFrame("quadrants.png");
    ASSERT_NE(picture, nullptr);
    EXPECT_FLOAT_EQ(picture->getContentSize().width, 64.0f);
    EXPECT_FLOAT_EQ(picture->getContentSize().height, 64.0f);
    // The old surface shows the same quadrants in the same place. Left in the scene, it could
    // satisfy the check below even if the new one drew nothing.
    ripple->removeFromParent();
    pgeRippleSprite* surface = pgeRippleSprite::create(picture);
    ASSERT_NE(surface, nullptr);
    m_director->getRunningScene()->addChild(surface);
    draw();
    expectUprightQuadrants();
}
