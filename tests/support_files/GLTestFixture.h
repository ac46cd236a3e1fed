#ifndef TESSERA_TESTS_GLTESTFIXTURE_H
#define TESSERA_TESTS_GLTESTFIXTURE_H

// The headless GL fixture of rendering tests: the engine's own GL view on
// SDL's offscreen driver (640 x 960 pixels unless a test asks otherwise),
// its OpenGL ES 2.0 context made current, the GL state cache forgotten, and
// pixel read-back helpers. Read pixels before presenting: after a swap the
// back buffer's content is undefined on window surfaces.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <cstdint>
#include <vector>

#include "TSEGLView.h"
#include "shaders/tsGLStateCache.h"

namespace tessera_test {

/** One RGBA pixel. */
struct Pixel {
    uint8_t r, g, b, a;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

/** True when each component differs by at most `tolerance`. */
inline bool pixelNear(const Pixel& a, const Pixel& b, int tolerance = 2)
{
    auto near = [tolerance](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

class GLTestFixture : public ::testing::Test {
protected:
    static constexpr int kFrameWidth = 640;
    static constexpr int kFrameHeight = 960;

    void SetUp() override
    {
        tessera::TSGLWindowOptions options;
        options.width = kFrameWidth;
        options.height = kFrameHeight;
        options.title = "tessera-test";
        options.headless = true;
        tessera::TSEGLView::setWindowOptions(options);

        m_view = tessera::TSEGLView::sharedOpenGLView();
        if (!m_view->isOpenGLReady() || !m_view->makeCurrent())
            GTEST_FAIL() << "no OpenGL ES 2.0 context";
        tessera::tsGLInvalidateStateCache();
        const tessera::TSSize& frame = m_view->getFrameSize();
        glViewport(0, 0, static_cast<GLsizei>(frame.width), static_cast<GLsizei>(frame.height));
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    /** Closes and reopens the window: a view with no design resolution and a new context. */
    void reopenView()
    {
        m_view->end();
        m_view = tessera::TSEGLView::sharedOpenGLView();
        ASSERT_TRUE(m_view->isOpenGLReady());
        m_view->makeCurrent();
    }

    /** RGBA of one pixel of the framebuffer (GL coordinates: origin bottom-left). */
    static Pixel readPixel(int x, int y)
    {
        Pixel p{0, 0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
        return p;
    }

    /** RGBA bytes of a rectangle, bottom row first. */
    static std::vector<uint8_t> readPixels(int x, int y, int width, int height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    tessera::TSEGLView* m_view = nullptr;
};

} // namespace tessera_test

#endif
