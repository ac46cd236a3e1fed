// A headless OpenGL ES 2.0 context for the fuzz targets that draw.
#ifndef TESSERA_TESTS_FUZZ_FUZZ_GL_CONTEXT_H
#define TESSERA_TESTS_FUZZ_FUZZ_GL_CONTEXT_H

#include <stdlib.h>

#include <cstdio>

#include "TSEGLView.h"

namespace fuzz {

// Opens a 64 x 64 headless window with its context, current, on the first
// call (offscreen SDL unless SDL_VIDEODRIVER says otherwise); the program
// stops, naming `program`, when there is none.
inline void requireGLContext(const char* program)
{
    static const bool s_ready = [program] {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        tessera::TSGLWindowOptions options;
        options.width = 64;
        options.height = 64;
        options.title = program;
        options.headless = true;
        tessera::TSEGLView::setWindowOptions(options);
        tessera::TSEGLView* view = tessera::TSEGLView::sharedOpenGLView();
        return view->isOpenGLReady() && view->makeCurrent();
    }();
    if (!s_ready) {
        std::fprintf(stderr, "%s: no OpenGL ES 2.0 context\n", program);
        abort();
    }
}

} // namespace fuzz

#endif
