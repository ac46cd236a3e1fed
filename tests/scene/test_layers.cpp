/*
 * Tests colour and gradient layers, both by their stored corner values and by pixels read back
 * after drawing, and checks that touch, keypad and accelerometer registrations come and go with
 * the layer. Registrations depend on a running scene, so those tests start one through the fixture
 * and then add the layer to it. Pixel tests draw that scene into the back buffer and read it
 * before anything is presented. Corner arrays run bottom-left, bottom-right, top-left, top-right
 * throughout.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DirectorTestFixture.h"
#include "TSAccelerometer.h"
#include "core/TSArray.h"
#include "input/TSKeypadDispatcher.h"
#include "input/TSTouchDispatcher.h"
#include "input/TSTouchHandler.h"
#include "scene/TSLayer.h"
#include "scene/TSScene.h"
#include "textures/tsTextureTypes.h"

using namespace tessera;
using tessera_test::DirectorTestFixture;
using tessera_test::Pixel;
using tessera_test::pixelNear;

namespace {

// Compares the four corners as floats from 0 to 1. The tolerance is far below one 8-bit step
// (1/255, about 0.0039), so a colour that is off by one still fails. The array reference lets
// callers pass a braced list.
void expectColours(const TSLayerColor* layer, const tsColorRGBAF (&expected)[4])
{
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const tsColorRGBAF& c = layer->getSquareColors()[i];
        EXPECT_NEAR(expected[i].r, c.r, 1e-4f);
        EXPECT_NEAR(expected[i].g, c.g, 1e-4f);
        EXPECT_NEAR(expected[i].b, c.b, 1e-4f);
        EXPECT_NEAR(expected[i].a, c.a, 1e-4f);
    }
}

class Layers : public DirectorTestFixture {
protected:
    /** Runs a new scene and makes it current; the scene is owned by the director. */
    TSScene* runScene()
    {
        TSScene* scene = TSScene::create();
        m_director->runWithScene(scene);
        // The frame lets the director take up the scene, so that layers added afterwards enter at
        // once.
        frame();
        return scene;
    }

    /** Draws the running scene into the back buffer, without presenting it. */
    void drawRunningScene()
    {
        // Colours left by an earlier frame would mix into blended pixels, and old depth values
        // could hide new ones.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_director->getRunningScene()->visit();
    }

    TSTouchDispatcher* dispatcher() { return m_director->getTouchDispatcher(); }
};

} // namespace

TEST_F(Layers, ColourLayerInitialisation)
{
    TSLayerColor* plain = TSLayerColor::create();
    ASSERT_NE(nullptr, plain);
    EXPECT_TRUE(TSSize(320, 480).equals(plain->getContentSize()));
    // A layer created without a colour is fully transparent black.
    expectColours(plain, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    EXPECT_EQ(static_cast<GLenum>(GL_SRC_ALPHA), plain->getBlendFunc().src);
    EXPECT_EQ(static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA), plain->getBlendFunc().dst);
    EXPECT_TRUE(plain->isIgnoreAnchorPoint());

    auto* red = new TSLayerColor();
    ASSERT_TRUE(red->initWithColor(tsColorRGBA8{255, 0, 0, 128}));
    // The colour is not multiplied by alpha: red stays 1 while alpha is about 0.502, which fits
    // the GL_SRC_ALPHA blending checked above.
    const float a = 128 / 255.0f;
    expectColours(red, {{1, 0, 0, a}, {1, 0, 0, a}, {1, 0, 0, a}, {1, 0, 0, a}});
    // The vertices already exist from the init, so the resize has to rewrite them.
    red->setContentSize(TSSize(100, 50));
    const tsVertex2F expected[4] = {{0, 0}, {100, 0}, {0, 50}, {100, 50}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i].x, red->getSquareVertices()[i].x);
        EXPECT_EQ(expected[i].y, red->getSquareVertices()[i].y);
    }
    red->release();
}

TEST_F(Layers, ColourLayerFollowsColourAndOpacityCascadedFromItsParent)
{
    TSLayerRGBA* parent = TSLayerRGBA::create();
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    auto* child = new TSLayerColor();
    child->initWithColor(tsColorRGBA8{255, 255, 255, 255});
    parent->addChild(child);

    // A displayed value is the child's own value times the parent's, over 255. The white, opaque
    // child therefore shows the parent's 255, 0, 128 unchanged, with opacity 51, which is 0.2 as a
    // float.
    parent->setColor(tsColorRGB8{255, 0, 128});
    parent->setOpacity(51);
    EXPECT_EQ(128, child->getDisplayedColor().b);
    const float b = 128 / 255.0f;
    const float a = 51 / 255.0f;
    expectColours(child, {{1, 0, b, a}, {1, 0, b, a}, {1, 0, b, a}, {1, 0, b, a}});
    // The child's own colour stays.
    EXPECT_EQ(255, child->getColor().g);
    child->release();
}

TEST_F(Layers, GradientCornerColours)
{
    const tsColorRGBA8 white = {255, 255, 255, 255};
    const tsColorRGBA8 black = {0, 0, 0, 255};
    struct Case {
        TSPoint vector;
        float expected[4]; // grey level at bottom-left, bottom-right, top-left, top-right
    };
    // The vector points from the start colour (white) to the end colour (black). With (0, -1)
    // white is at the top, and a zero vector gives the start colour everywhere. With (1, 1) the
    // bottom-left is white, the top-right black, and the other two corners lie halfway at 0.5.
    const Case cases[] = {
        {TSPoint(0, -1), {0, 0, 1, 1}},
        {TSPoint(1, 0), {1, 0, 1, 0}},
        {TSPoint(0, 0), {1, 1, 1, 1}},
        {TSPoint(1, 1), {1, 0.5f, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vector.x << "," << c.vector.y);
        auto* gradient = new TSLayerGradient();
        ASSERT_TRUE(gradient->initWithColor(white, black, c.vector));
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(c.expected[i], gradient->getSquareColors()[i].r, 1e-4f) << i;
            EXPECT_NEAR(1.0f, gradient->getSquareColors()[i].a, 1e-4f) << i;
        }
        gradient->release();
    }

    TSLayerGradient* gradient = TSLayerGradient::create();
    gradient->setStartColor(tsColorRGB8{10, 20, 30});
    // The start colour is kept as the layer's own colour, so the plain getter returns it.
    EXPECT_EQ(20, gradient->getColor().g);
    gradient->setStartOpacity(0);
    // Default vector (0, -1): the start (top) is now transparent, the end opaque.
    EXPECT_NEAR(0.0f, gradient->getSquareColors()[2].a, 1e-4f);
    EXPECT_NEAR(1.0f, gradient->getSquareColors()[0].a, 1e-4f);
}

TEST_F(Layers, ColourAndGradientLayersFillTheirRectangleOnScreen)
{
    TSScene* scene = runScene();
    auto* gradient = new TSLayerGradient();
    // No vector is given, so the default (0, -1) puts white at the top.
    gradient->initWithColor(tsColorRGBA8{255, 255, 255, 255}, tsColorRGBA8{0, 0, 0, 255});
    scene->addChild(gradient, 0);
    // The scene holds the layer from here on, so the reference from new can go.
    gradient->release();

    auto* red = new TSLayerColor();
    red->initWithColor(tsColorRGBA8{255, 0, 0, 255}, 100, 50);
    red->setPosition(TSPoint(10, 20));
    scene->addChild(red, 1);
    red->release();

    auto* halfGreen = new TSLayerColor();
    halfGreen->initWithColor(tsColorRGBA8{0, 255, 0, 128}, 20, 20);
    // Covers points (200..220, 240..260), clear of the red layer, so the equal z order of the two
    // does not matter.
    halfGreen->setPosition(TSPoint(200, 240));
    scene->addChild(halfGreen, 1);
    halfGreen->release();

    drawRunningScene();
    // Two pixels per point; the red layer covers points (10..110, 20..70).
    EXPECT_EQ((Pixel{255, 0, 0, 255}), readPixel(22, 42));
    // Pixel (218, 138) is point (109, 69), just inside the far corner at (110, 70).
    EXPECT_EQ((Pixel{255, 0, 0, 255}), readPixel(218, 138));
    // Just outside it, the gradient: white at the top, black at the bottom.
    EXPECT_TRUE(pixelNear(Pixel{10, 10, 10, 255}, readPixel(222, 42), 12)) << readPixel(222, 42);
    // Rows count from the bottom and 480 points make 960 pixels. Row 955 gives 255 * 955 / 960,
    // about 254; row 42 gives about 11 and row 480 about 128, each within its tolerance.
    EXPECT_TRUE(pixelNear(Pixel{250, 250, 250, 255}, readPixel(320, 955), 8)) << readPixel(320, 955);
    EXPECT_TRUE(pixelNear(Pixel{128, 128, 128, 255}, readPixel(100, 480), 4)) << readPixel(100, 480);
    // Half-transparent green over the mid-grey gradient.
    const Pixel blended = readPixel(420, 490);
    // Alpha 128/255 is about 0.5 and the grey behind is about 130. Red keeps half of the grey,
    // about 65, and green gets 128 on top of that, about 193.
    EXPECT_NEAR(64, blended.r, 4);
    EXPECT_NEAR(192, blended.g, 4);
}

TEST_F(Layers, TouchRegistrationFollowsModePriorityAndTheSceneLifeCycle)
{
    TSScene* scene = runScene();
    TSLayer* layer = TSLayer::create();
    layer->setTouchPriority(-5);
    layer->setTouchEnabled(true);
    EXPECT_EQ(nullptr, dispatcher()->findHandler(layer)); // not running yet

    scene->addChild(layer);
    TSTouchHandler* handler = dispatcher()->findHandler(layer);
    ASSERT_NE(nullptr, handler);
    EXPECT_EQ(1u, dispatcher()->getStandardHandlers()->count());
    EXPECT_EQ(0, handler->getPriority()); // all at once: priority 0 whatever was asked

    layer->setTouchMode(kTouchesOneByOne);
    // Changing the mode of a running layer moves its registration to the other list at once. The
    // handler fetched earlier belongs to the old registration and must not be used from here on.
    EXPECT_EQ(0u, dispatcher()->getStandardHandlers()->count());
    auto* targeted = dynamic_cast<TSTargetedTouchHandler*>(dispatcher()->findHandler(layer));
    ASSERT_NE(nullptr, targeted);
    EXPECT_EQ(-5, targeted->getPriority());
    EXPECT_TRUE(targeted->isSwallowsTouches());

    layer->setTouchEnabled(false);
    EXPECT_EQ(nullptr, dispatcher()->findHandler(layer));
    layer->setTouchEnabled(true);

    // Leaving with the scene removes the registration; the layer is freed with the scene.
    m_director->replaceScene(TSScene::create());
    // The replacement is carried out by the frame, so the check has to come after it.
    frame();
    EXPECT_EQ(nullptr, dispatcher()->findHandler(layer));
}

TEST_F(Layers, KeypadAndAccelerometerRegistrationsFollowTheLayer)
{
    TSScene* scene = runScene();
    TSLayer* layer = TSLayer::create();
    layer->setKeypadEnabled(true);
    layer->setAccelerometerEnabled(true);
    layer->setAccelerometerInterval(0.5); // not running: dropped
    scene->addChild(layer);

    Accelerometer* accelerometer = m_director->getAccelerometer();
    EXPECT_EQ(static_cast<TSAccelerometerDelegate*>(layer), accelerometer->getDelegate());
    EXPECT_EQ(1u, m_director->getKeypadDispatcher()->getDelegates()->count());
    EXPECT_EQ(0.0f, accelerometer->getAccelerometerInterval());
    // On a running layer the interval goes straight through to the device. 0.25 has an exact float
    // value, so the comparison can be exact.
    layer->setAccelerometerInterval(0.25);
    EXPECT_EQ(0.25f, accelerometer->getAccelerometerInterval());

    // Only the removal is under test: the layer's enabled flags are left on, and exiting alone has
    // to take back both registrations.
    layer->removeFromParent();
    EXPECT_EQ(nullptr, accelerometer->getDelegate());
    EXPECT_EQ(0u, m_director->getKeypadDispatcher()->getDelegates()->count());
}

TEST_F(Layers, ScriptTouchEntriesDecideTheRegistration)
{
    // The field targeted is the expected kind of handler, not an input; the other three are passed
    // to the script registration.
    struct Case {
        bool multiTouches;
        bool targeted;
        int priority;
        bool swallows;
    };
    // Entries without multi-touch give a targeted handler with the priority and swallow flag asked
    // for. The multi-touch entry gives a standard handler, here with priority 0.
    const Case cases[] = {{false, true, -7, false}, {false, true, 3, true}, {true, false, 0, false}};
    TSScene* scene = runScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.multiTouches << " " << c.priority);
        TSLayer* layer = TSLayer::create();
        // No touch is sent in this test, so the handler number 42 is never called.
        layer->registerScriptTouchHandler(42, c.multiTouches, c.priority, c.swallows);
        layer->setTouchEnabled(true);
        scene->addChild(layer);
        TSTouchHandler* handler = dispatcher()->findHandler(layer);
        ASSERT_NE(nullptr, handler);
        auto* targeted = dynamic_cast<TSTargetedTouchHandler*>(handler);
        EXPECT_EQ(c.targeted, targeted != nullptr);
        EXPECT_EQ(c.priority, handler->getPriority());
        // Only targeted handlers have a swallow flag, so the multi-touch case skips this check.
        if (targeted) {
            EXPECT_EQ(c.swallows, targeted->isSwallowsTouches());
        }
        layer->removeFromParent();
        EXPECT_EQ(nullptr, dispatcher()->findHandler(layer));
    }
}

TEST_F(Layers, EveryColourLayerCountsOneDrawCall)
{
    TSScene* scene = runScene();
    scene->addChild(TSLayerColor::create());
    scene->addChild(TSLayerGradient::create());
    // The counter is global and runs on, so it is set to zero right before the draw that is
    // measured. The plain layer is fully transparent but still costs its call.
    tsDrawCallCounter = 0;
    drawRunningScene();
    EXPECT_EQ(2u, tsDrawCallCounter);
}
