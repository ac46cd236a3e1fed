// The headless GL view of the benchmark programs that draw engine nodes
// without the director: an offscreen window of width x height pixels and the
// engine's GL state with one unit per pixel, origin bottom-left.
#ifndef TESSERA_BENCHMARKS_BENCHVIEW_H
#define TESSERA_BENCHMARKS_BENCHVIEW_H

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>

#include "TSEGLView.h"
#include "math/GL/matrix.h"
#include "math/mat4.h"
#include "shaders/tsGLStateCache.h"

namespace bench {

/** Opens the view and sets the GL state; false, with a message, without a context. */
inline bool openPixelView(int width, int height, const char* title)
{
    using namespace tessera;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    TSGLWindowOptions options;
    options.width = width;
    options.height = height;
    options.title = title;
    options.headless = true;
    TSEGLView::setWindowOptions(options);
    TSEGLView* view = TSEGLView::sharedOpenGLView();
    if (!view->isOpenGLReady() || !view->makeCurrent()) {
        std::fprintf(stderr, "no OpenGL ES 2.0 context\n");
        return false;
    }
    tsGLInvalidateStateCache();
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    mxGLMatrixMode(MX_GL_PROJECTION);
    mxGLLoadIdentity();
    mxMat4 ortho;
    mxMat4OrthographicProjection(&ortho, 0, static_cast<float>(width), 0, static_cast<float>(height), -1024, 1024);
    mxGLMultMatrix(&ortho);
    mxGLMatrixMode(MX_GL_MODELVIEW);
    mxGLLoadIdentity();
    return true;
}

} // namespace bench

#endif
