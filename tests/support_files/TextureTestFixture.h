#ifndef TESSERA_TESTS_TEXTURETESTFIXTURE_H
#define TESSERA_TESTS_TEXTURETESTFIXTURE_H

// The headless GL fixture of texture and sprite tests: an orthographic
// projection with one unit per framebuffer pixel (origin bottom-left),
// identity model-view, blending on, a cleared frame; test pictures under
// tests/data/textures. Autoreleased objects and the texture cache are
// released while the context is still current.

#include <string>

#include "GLTestFixture.h"
#include "base/TSAutoreleasePool.h"
#include "math/GL/matrix.h"
#include "math/mat4.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "textures/TSTextureCache.h"

namespace tessera_test {

inline std::string texturePath(const std::string& name)
{
    return std::string(TESSERA_TEST_DATA_DIR) + "/textures/" + name;
}

class TextureTestFixture : public GLTestFixture {
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        GLint redBits = 8;
        glGetIntegerv(GL_RED_BITS, &redBits);
        // One step of the framebuffer's colour depth, plus rounding.
        m_tolerance = (256 >> (redBits > 0 ? redBits : 8)) + 2;
        tessera::mxGLMatrixMode(tessera::MX_GL_PROJECTION);
        tessera::mxGLLoadIdentity();
        tessera::mxMat4 ortho;
        tessera::mxMat4OrthographicProjection(&ortho, 0, kFrameWidth, 0, kFrameHeight, -1024, 1024);
        tessera::mxGLMultMatrix(&ortho);
        tessera::mxGLMatrixMode(tessera::MX_GL_MODELVIEW);
        tessera::mxGLLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        clear(0, 0, 0);
    }

    void TearDown() override
    {
        tessera::AutoreleasePoolManager::purgePoolManager();
        tessera::TSTextureCache::purgeSharedTextureCache();
    }

    static void clear(float r, float g, float b)
    {
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    /** The RGB of a pixel is within the framebuffer's precision of `want` (alpha ignored). */
    ::testing::AssertionResult rgbAt(int x, int y, Pixel want)
    {
        Pixel got = readPixel(x, y);
        got.a = want.a;
        if (pixelNear(got, want, m_tolerance))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << readPixel(x, y)
                                             << ", expected " << want;
    }

    int m_tolerance = 3;
};

} // namespace tessera_test

#endif
