#ifndef TESSERA_MATH_GL_MATRIX_H
#define TESSERA_MATH_GL_MATRIX_H

#include "math/GL/mat4stack.h"

namespace tessera {

/** Matrix modes of the GL matrix stacks. */
constexpr unsigned int MX_GL_MODELVIEW = 0x1700;
constexpr unsigned int MX_GL_PROJECTION = 0x1701;
constexpr unsigned int MX_GL_TEXTURE = 0x1702;

/*
 * The classic GL matrix modes over three stacks (model-view, projection,
 * texture). Each operation acts on the top of the current stack. The stacks
 * are created by the first operation, each holding one identity matrix, with
 * model-view current. Main (GL) thread only.
 */

/** Creates the three stacks when they do not exist yet. */
void mxGLLazyInitialize();
/** Selects the current stack; an unknown mode stops the program. */
void mxGLMatrixMode(unsigned int mode);
/** Pushes a copy of the current top. */
void mxGLPushMatrix();
/** Pops the current stack; before any other facade call it stops the program. */
void mxGLPopMatrix();
/** top = identity. */
void mxGLLoadIdentity();
/** top = top * m. */
void mxGLMultMatrix(const mxMat4* m);
/** top = top * translation(x, y, z). Needs an earlier facade call. */
void mxGLTranslatef(float x, float y, float z);
/** Copies the top of the stack of `mode` into `out`; unknown modes leave `out` untouched. */
void mxGLGetMatrix(unsigned int mode, mxMat4* out);
/** Releases the three stacks; the next operation starts afresh. */
void mxGLFreeAll();

} // namespace tessera

#endif
