/*
 * Checks drawing into a texture by way of TSRenderTexture. The main test draws the same shapes
 * once straight to the frame and once through a render texture, and compares the two pictures
 * pixel by pixel. The others cover the texture's size, a framebuffer that GL rejects, and a sprite
 * that no longer shows the texture drawn into. Drawing goes into the texture between begin() and
 * end(), which must leave the GL state as it was.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DrawTestSupport.h"
#include "SceneTestFixture.h"
#include "draw/TSRenderTexture.h"
#include "math/GL/matrix.h"
#include "sprites/TSSprite.h"
#include "textures/TSTexture2D.h"

using namespace tessera;
using namespace tessera_test;

namespace {

class RenderTexture : public SceneTestFixture {
protected:
    /** A few opaque shapes (not added anywhere), autoreleased. */
    static TSNode* picture()
    {
        // The shapes are placed unevenly, so a picture that is flipped or shifted differs from the
        // original. Two of them overlap, which makes the drawing order visible too.
        TSNode* root = TSNode::create();
        root->addChild(colorLayer(tsColorRGBA8{255, 0, 0, 255}, 20, 30, 200, 100));
        root->addChild(colorLayer(tsColorRGBA8{0, 0, 255, 255}, 150, 90, 300, 500));
        TSDrawNode* triangle = TSDrawNode::create();
        const TSPoint points[3] = {{400, 600}, {620, 610}, {500, 940}};
        triangle->drawPolygon(points, 3, tsColorRGBAF{0, 1, 0, 1}, 2, tsColorRGBAF{1, 1, 0, 1});
        root->addChild(triangle);
        return root;
    }

    static std::vector<GLint> viewport()
    {
        std::vector<GLint> v(4);
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    }

    // Copies the current matrix of the given stack into a vector, so that two states can be
    // compared with one EXPECT_EQ.
    static std::vector<float> matrix(unsigned int mode)
    {
        mxMat4 m;
        mxGLGetMatrix(mode, &m);
        return std::vector<float>(m.m, m.m + 16);
    }
};

} // namespace

TEST_F(RenderTexture, ItsSpriteShowsWhatWasDrawnIntoItUpright)
{
    TSNode* shapes = picture();
    // The shapes are used again after leaving the scene. This reference keeps them alive until the
    // release at the end of the test.
    shapes->retain();
    m_scene->addChild(shapes);
    drawScene();
    const std::vector<uint8_t> direct = readPixels(0, 0, kFrameWidth, kFrameHeight);
    // Taken out so that the second picture can come only from the render texture.
    m_scene->removeChild(shapes);

    TSRenderTexture* target = TSRenderTexture::create(kFrameWidth, kFrameHeight);
    ASSERT_NE(nullptr, target);
    const std::vector<GLint> viewportBefore = viewport();
    const std::vector<float> projectionBefore = matrix(MX_GL_PROJECTION);
    const std::vector<float> modelViewBefore = matrix(MX_GL_MODELVIEW);
    target->begin();
    shapes->visit();
    target->end();
    EXPECT_EQ(viewportBefore, viewport());
    EXPECT_EQ(projectionBefore, matrix(MX_GL_PROJECTION));
    EXPECT_EQ(modelViewBefore, matrix(MX_GL_MODELVIEW));
    // Starts at -1, so a query that writes nothing is not mistaken for the default framebuffer, 0.
    GLint framebuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(0, framebuffer);

    // Other children of the render texture are not drawn by its visit.
    target->addChild(colorLayer(tsColorRGBA8{255, 255, 255, 255}, -320, -480, 640, 960));
    target->setPosition(TSPoint(kFrameWidth / 2, kFrameHeight / 2));
    m_scene->addChild(target);
    drawScene();
    EXPECT_EQ(0u, differingPixels(direct, readPixels(0, 0, kFrameWidth, kFrameHeight), 1));
    // Two empty frames would also be equal; a red point proves that the shapes are really there.
    EXPECT_TRUE(rgbNear(100, 50, Pixel{255, 0, 0, 255}));
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    shapes->release();
}

TEST_F(RenderTexture, ItsTextureHoldsItsSizeInPixels)
{
    m_director->setContentScaleFactor(2);
    TSRenderTexture* target = TSRenderTexture::create(60, 40);
    // The factor matters while the texture is made. 60 x 40 points at factor 2 give 120 x 80
    // pixels, and these stay after the factor is put back.
    m_director->setContentScaleFactor(1);
    ASSERT_NE(nullptr, target);
    TSTexture2D* texture = target->getSprite()->getTexture();
    // The size is not rounded up to a power of two.
    EXPECT_EQ(120u, texture->getPixelsWide());
    EXPECT_EQ(80u, texture->getPixelsHigh());
    EXPECT_TRUE(TSSize(120, 80).equals(texture->getContentSizeInPixels()));
    // The sprite is flipped vertically, which is what makes the drawn picture appear upright.
    EXPECT_FLOAT_EQ(-1, target->getSprite()->getScaleY());

    EXPECT_EQ(nullptr, TSRenderTexture::create(0, 40));
    EXPECT_EQ(nullptr, TSRenderTexture::create(60, -1));
}

TEST_F(RenderTexture, AFramebufferTheGLRefusesIsLoggedAndTheObjectStillMade)
{
    testing::internal::CaptureStderr();
    TSRenderTexture* target = TSRenderTexture::create(8, 8, kTexturePixelFormatA8, 0);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, target);
    EXPECT_NE(std::string::npos, log.find("TSRenderTexture: the framebuffer is not complete")) << log;
    // Even with an incomplete framebuffer, begin() and end() must remain callable.
    target->begin();
    target->end();
    // glGetError can hold several errors and hands out one per call, so they are drained here and
    // do not show up in a later check.
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(RenderTexture, DrawsIntoItsOwnTextureWhateverItsSpriteShows)
{
    const struct {
        const char* name;
        bool replaceSprite; // otherwise the sprite is given another texture
    } cases[] = {{"sprite given another texture", false}, {"sprite replaced", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSRenderTexture* target = TSRenderTexture::create(64, 64);
        ASSERT_NE(nullptr, target);
        // Fetched before the sprite is changed, because afterwards the sprite no longer leads to
        // it.
        TSTexture2D* own = target->getSprite()->getTexture();
        auto* other = new TSTexture2D();
        // The other texture is transparent black and smaller, so drawing that went there by
        // mistake would leave the checked point without red.
        const std::vector<unsigned char> black(8 * 8 * 4, 0);
        other->initWithData(black.data(), kTexturePixelFormatRGBA8888, 8, 8, TSSize(8, 8));
        if (c.replaceSprite)
            target->setSprite(TSSprite::createWithTexture(other));
        else
            target->getSprite()->setTexture(other);
        other->release();

        target->begin();
        colorLayer(tsColorRGBA8{255, 0, 0, 255}, 0, 0, 64, 64)->visit();
        target->end();

        // What was drawn is in the texture the render texture made.
        TSSprite* shown = TSSprite::createWithTexture(own);
        // With its anchor at the corner the sprite covers 0..64 both ways, so (32, 32) is its
        // middle.
        shown->setAnchorPoint(TSPoint(0, 0));
        m_scene->addChild(shown);
        drawScene();
        EXPECT_TRUE(rgbNear(32, 32, Pixel{255, 0, 0, 255}));
        // Without this the red square of the first case would still be on screen and could let the
        // second one pass.
        m_scene->removeChild(shown);
    }
}
