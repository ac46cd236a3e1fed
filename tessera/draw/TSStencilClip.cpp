#include "draw/TSStencilClip.h"

#include "draw/tsDrawingPrimitives.h"
#include "math/GL/matrix.h"
#include "scene/TSNode.h"
#include "shaders/tsGLStateCache.h"

namespace tessera {

namespace {

/** Stencil bits of the framebuffer; -1 until first read. */
GLint s_stencilBits = -1;
/** The innermost stencil layer in use; -1 outside every clip. */
GLint s_stencilLayer = -1;

/**
 * Sets or clears the layer's bit over the whole render target: a
 * rectangle covering clip space, whatever the matrices of the parents are.
 */
void fillLayer()
{
    mxGLMatrixMode(MX_GL_PROJECTION);
    mxGLPushMatrix();
    mxGLLoadIdentity();
    mxGLMatrixMode(MX_GL_MODELVIEW);
    mxGLPushMatrix();
    mxGLLoadIdentity();
    tsDrawSolidRect(TSPoint(-1, -1), TSPoint(1, 1), tsColorRGBAF{1, 1, 1, 1});
    mxGLMatrixMode(MX_GL_PROJECTION);
    mxGLPopMatrix();
    mxGLMatrixMode(MX_GL_MODELVIEW);
    mxGLPopMatrix();
}

} // namespace

int TSStencilClip::stencilBits()
{
    if (s_stencilBits < 0)
        glGetIntegerv(GL_STENCIL_BITS, &s_stencilBits);
    return s_stencilBits;
}

int TSStencilClip::currentLayer()
{
    return s_stencilLayer;
}

bool TSStencilClip::begin(TSNode* owner, TSNode* stencil, bool inverted)
{
    const int bits = stencilBits();
    if (bits < 1 || s_stencilLayer + 1 >= bits || s_stencilLayer + 1 >= 32)
        return false;

    ++s_stencilLayer;
    const GLuint mask = 1u << s_stencilLayer;
    const GLuint lowerAndSelf = mask | (mask - 1);

    m_enabled = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &m_writeMask);
    glGetIntegerv(GL_STENCIL_FUNC, &m_func);
    glGetIntegerv(GL_STENCIL_REF, &m_ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &m_valueMask);
    glGetIntegerv(GL_STENCIL_FAIL, &m_fail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &m_passDepthFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &m_passDepthPass);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &m_depthWriteMask);

    glEnable(GL_STENCIL_TEST);
    glStencilMask(mask);
    tsGLClear(GL_STENCIL_BUFFER_BIT);
    glDepthMask(GL_FALSE);

    // Reset the layer everywhere: set when inverted, clear otherwise.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    fillLayer();

    // The stencil marks its pixels: cleared when inverted, set otherwise.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    mxGLPushMatrix();
    owner->transform();
    stencil->visit();
    mxGLPopMatrix();

    glDepthMask(m_depthWriteMask);

    // What follows shows where this layer and every enclosing one are set.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(lowerAndSelf), lowerAndSelf);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    return true;
}

void TSStencilClip::end()
{
    glStencilFunc(static_cast<GLenum>(m_func), m_ref, static_cast<GLuint>(m_valueMask));
    glStencilOp(static_cast<GLenum>(m_fail), static_cast<GLenum>(m_passDepthFail),
                static_cast<GLenum>(m_passDepthPass));
    glStencilMask(static_cast<GLuint>(m_writeMask));
    if (!m_enabled)
        glDisable(GL_STENCIL_TEST);
    --s_stencilLayer;
}

} // namespace tessera
