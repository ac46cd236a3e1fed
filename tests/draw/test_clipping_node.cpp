/*
 * Draws clipping nodes and reads pixels back to see where their content survives. In most tests
 * the content is a red layer larger than the stencil, over black, so red means "let through" and
 * black means "clipped away". The cases cover plain, inverted, nested, transformed and missing
 * stencils, the limit set by the number of stencil bits, and the GL state that a visit must hand
 * back unchanged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DrawTestSupport.h"
#include "SceneTestFixture.h"
#include "draw/TSClippingNode.h"
#include "draw/TSDrawNode.h"

using namespace tessera;
using namespace tessera_test;

namespace {

const Pixel kRed{255, 0, 0, 255};
const Pixel kBlack{0, 0, 0, 255};

// Builds clipped red content and checks points of the frame against it.
class ClippingNode : public SceneTestFixture {
protected:
    /** A clipping node over a red layer covering the whole frame, clipped by a square. */
    static TSClippingNode* clippedBy(TSNode* stencil)
    {
        TSClippingNode* clip = TSClippingNode::create();
        clip->setStencil(stencil);
        return clip;
    }

    static TSClippingNode* clippedRed(float x, float y, float size, bool inverted)
    {
        TSClippingNode* clip = clippedBy(squareNode(x, y, size));
        clip->setInverted(inverted);
        // The layer fills the frame, so a black pixel can only come from the clipping and not from
        // content that ends there.
        clip->addChild(colorLayer(tsColorRGBA8{255, 0, 0, 255}, 0, 0, 640, 960));
        return clip;
    }

    /** Red at each of `inside`, black at each of `outside`. */
    static void expectRedOnlyAt(const std::vector<TSPoint>& inside, const std::vector<TSPoint>& outside,
                                const char* what)
    {
        for (const TSPoint& p : inside)
            EXPECT_TRUE(rgbNear(int(p.x), int(p.y), kRed)) << what;
        for (const TSPoint& p : outside)
            EXPECT_TRUE(rgbNear(int(p.x), int(p.y), kBlack)) << what;
    }
};

} // namespace

TEST_F(ClippingNode, ShowsItsChildrenOnlyInsideOrOutsideTheStencil)
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    // The nested cases need one stencil bit for each of their two levels.
    ASSERT_GE(bits, 2) << "the frame needs a stencil buffer";

    struct Case {
        const char* what;
        bool inverted;
        bool nestedInverted; // a second clipping node inside the first, or none
        // When this is false, nestedInverted is not read.
        bool nested;
        // Points are chosen by region. For "inside both" the squares overlap in (200..300)^2, so
        // (250, 250) is red, while (150, 150) lies only in the outer square and (350, 350) only in
        // the inner one.
        std::vector<TSPoint> red;
        std::vector<TSPoint> black;
    };
    // The outer square covers (100..300)^2, the inner one (200..400)^2.
    const std::vector<Case> cases = {
        {"inside", false, false, false, {{150, 150}, {290, 290}}, {{50, 50}, {350, 150}, {310, 310}}},
        {"outside", true, false, false, {{50, 50}, {350, 150}, {310, 310}}, {{150, 150}, {290, 290}}},
        {"inside both", false, false, true, {{250, 250}}, {{150, 150}, {350, 350}, {50, 50}}},
        {"inside the first, outside the second",
         false,
         true,
         true,
         {{150, 150}, {250, 150}},
         {{250, 250}, {350, 350}}},
    };
    for (const Case& c : cases) {
        m_scene->removeAllChildren();
        TSClippingNode* clip = clippedRed(100, 100, 200, c.inverted);
        if (c.nested) {
            // The outer node's own red layer has to go, or it would fill the outer square and hide
            // what the inner node clips.
            clip->removeAllChildren();
            clip->addChild(clippedRed(200, 200, 200, c.nestedInverted));
        }
        m_scene->addChild(clip);
        drawScene();
        expectRedOnlyAt(c.red, c.black, c.what);
    }
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(ClippingNode, AnInvertedClipUnderAMovedAndScaledParentShowsItsChildrenEverywhereElse)
{
    // The parent halves the clipping node and moves it: the whole frame
    // outside the (moved, halved) stencil shows the content, which reaches
    // across the frame.
    TSNode* parent = TSNode::create();
    // A stencil coordinate x lands on 40 + x / 2 and y on 60 + y / 2, so 100 and 300 become 90 and
    // 190 across, 110 and 210 up.
    parent->setPosition(TSPoint(40, 60));
    parent->setScale(0.5f);
    TSClippingNode* clip = clippedBy(squareNode(100, 100, 200));
    clip->setInverted(true);
    // After halving and moving, the layer spans -60..940 across and -40..960 up, which still
    // covers the frame.
    clip->addChild(colorLayer(tsColorRGBA8{255, 0, 0, 255}, -200, -200, 2000, 2000));
    parent->addChild(clip);
    m_scene->addChild(parent);
    drawScene();
    // The stencil lands on (90..190, 110..210).
    expectRedOnlyAt({{60, 90}, {600, 900}, {400, 100}, {200, 150}}, {{140, 160}}, "moved and scaled");
}

TEST_F(ClippingNode, WithoutAVisibleStencilItShowsAllWhenInvertedAndNothingOtherwise)
{
    // A hidden stencil and an absent one must act alike, so both are tried with each setting of
    // inverted.
    for (bool inverted : {false, true}) {
        for (bool hiddenStencil : {false, true}) {
            m_scene->removeAllChildren();
            TSClippingNode* clip = clippedRed(100, 100, 200, inverted);
            if (hiddenStencil)
                clip->getStencil()->setVisible(false);
            else
                clip->setStencil(nullptr);
            m_scene->addChild(clip);
            drawScene();
            const Pixel want = inverted ? kRed : kBlack;
            // (150, 150) is inside the square and (500, 500) outside it. A stencil that still had
            // an effect would give them different colours.
            EXPECT_TRUE(rgbNear(150, 150, want)) << inverted << hiddenStencil;
            EXPECT_TRUE(rgbNear(500, 500, want)) << inverted << hiddenStencil;
        }
    }
}

TEST_F(ClippingNode, LeavesTheStencilAndDepthStateAsItFoundIt)
{
    m_scene->addChild(clippedRed(100, 100, 200, true));
    for (bool enabled : {false, true}) {
        if (enabled)
            glEnable(GL_STENCIL_TEST);
        else
            glDisable(GL_STENCIL_TEST);
        // These values differ from GL's defaults, so a node that merely reset the state to
        // defaults, instead of restoring what it found, would fail.
        glStencilFunc(GL_LEQUAL, 3, 0x0F);
        glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
        glStencilMask(0xF0);
        glDepthMask(GL_FALSE);
        glClear(GL_COLOR_BUFFER_BIT);
        // The scene is visited directly, so nothing else touches the state between setting it and
        // reading it.
        m_scene->visit();

        EXPECT_EQ(enabled, glIsEnabled(GL_STENCIL_TEST) == GL_TRUE);
        const std::vector<std::pair<GLenum, GLint>> state = {
            {GL_STENCIL_FUNC, GL_LEQUAL},          {GL_STENCIL_REF, 3},
            {GL_STENCIL_VALUE_MASK, 0x0F},         {GL_STENCIL_FAIL, GL_INCR},
            {GL_STENCIL_PASS_DEPTH_FAIL, GL_DECR}, {GL_STENCIL_PASS_DEPTH_PASS, GL_INVERT},
            {GL_STENCIL_WRITEMASK, 0xF0},
        };
        for (const auto& [name, want] : state) {
            GLint got = 0;
            glGetIntegerv(name, &got);
            EXPECT_EQ(want, got) << std::hex << name;
        }
        // Starts as the opposite of the expected value, so a query that writes nothing cannot
        // pass.
        GLboolean depth = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
        EXPECT_EQ(GL_FALSE, depth);
    }
    glDisable(GL_STENCIL_TEST);
    // A write mask of 0xF0 left in place would keep later stencil clears and writes from reaching
    // the low four bits.
    glStencilMask(0xFF);
    glDepthMask(GL_TRUE);
}

TEST_F(ClippingNode, NestsAsDeepAsTheStencilHasBitsAndDeeperDrawsUnclipped)
{
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    // The chains of eight and nine levels are chosen to sit exactly at and just past this limit.
    ASSERT_EQ(8, bits);
    // Eight levels clipped by one big square each, the innermost by a small one.
    auto chain = [](int levels) {
        TSNode* content = colorLayer(tsColorRGBA8{255, 0, 0, 255}, 0, 0, 640, 960);
        // The chain is built from the inside out: the red layer is wrapped by the small square
        // first, and each turn wraps the result in another clipping node. The last one made is the
        // outermost.
        for (int level = levels; level >= 1; --level) {
            const bool innermost = level == levels;
            TSClippingNode* clip =
                innermost ? clippedBy(squareNode(150, 150, 50)) : clippedBy(squareNode(100, 100, 200));
            clip->addChild(content);
            content = clip;
        }
        return content;
    };
    m_scene->addChild(chain(8));
    drawScene();
    // (120, 120) is inside the seven big squares but outside the small one, which covers 150..200,
    // so it is black only if the eighth level still clips.
    expectRedOnlyAt({{175, 175}}, {{120, 120}, {350, 350}}, "eight levels");

    m_scene->removeAllChildren();
    m_scene->addChild(chain(9));
    drawScene();
    // The small square is now the ninth level and has no bit left, so (120, 120) turns red. The
    // eight big squares still clip, which keeps (350, 350) black.
    expectRedOnlyAt({{175, 175}, {120, 120}}, {{350, 350}}, "the ninth level is not clipped");
}
