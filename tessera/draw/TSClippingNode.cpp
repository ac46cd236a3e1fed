#include "draw/TSClippingNode.h"

#include <GLES2/gl2.h>

#include "draw/tsDrawingPrimitives.h"
#include "math/GL/matrix.h"

namespace tessera {

namespace {

/** Stencil bits of the framebuffer, read by the first init; -1 before. */
GLint s_stencilBits = -1;
/** The innermost stencil layer in use; -1 outside every clipping node. */
GLint s_stencilLayer = -1;

/** The GL stencil and depth-write state that a clipping visit changes. */
struct StencilState {
    GLboolean enabled = GL_FALSE;
    GLint writeMask = ~0;
    GLint func = GL_ALWAYS;
    GLint ref = 0;
    GLint valueMask = ~0;
    GLint fail = GL_KEEP;
    GLint passDepthFail = GL_KEEP;
    GLint passDepthPass = GL_KEEP;
    GLboolean depthWriteMask = GL_TRUE;

    void save()
    {
        enabled = glIsEnabled(GL_STENCIL_TEST);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
        glGetIntegerv(GL_STENCIL_FUNC, &func);
        glGetIntegerv(GL_STENCIL_REF, &ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask);
        glGetIntegerv(GL_STENCIL_FAIL, &fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &passDepthFail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &passDepthPass);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteMask);
    }

    void restore() const
    {
        glStencilFunc(static_cast<GLenum>(func), ref, static_cast<GLuint>(valueMask));
        glStencilOp(static_cast<GLenum>(fail), static_cast<GLenum>(passDepthFail),
                    static_cast<GLenum>(passDepthPass));
        glStencilMask(static_cast<GLuint>(writeMask));
        if (!enabled) {
            glDisable(GL_STENCIL_TEST);
        }
    }
};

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

TSClippingNode* TSClippingNode::create()
{
    auto* node = new TSClippingNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

TSClippingNode::TSClippingNode() : m_stencil(nullptr), m_alphaThreshold(0), m_inverted(false) {}

TSClippingNode::~TSClippingNode()
{
    TS_SAFE_RELEASE(m_stencil);
}

bool TSClippingNode::init()
{
    return init(nullptr);
}

bool TSClippingNode::init(TSNode* stencil)
{
    setStencil(stencil);
    m_alphaThreshold = 1;
    m_inverted = false;
    if (s_stencilBits < 0) {
        glGetIntegerv(GL_STENCIL_BITS, &s_stencilBits);
    }
    return true;
}

void TSClippingNode::setStencil(TSNode* stencil)
{
    TS_SAFE_RETAIN(stencil);
    TS_SAFE_RELEASE(m_stencil);
    m_stencil = stencil;
}

void TSClippingNode::onEnter()
{
    TSNode::onEnter();
    if (m_stencil) {
        m_stencil->onEnter();
    }
}

void TSClippingNode::onEnterTransitionFinished()
{
    TSNode::onEnterTransitionFinished();
    if (m_stencil) {
        m_stencil->onEnterTransitionFinished();
    }
}

void TSClippingNode::onExitTransitionStarting()
{
    if (m_stencil) {
        m_stencil->onExitTransitionStarting();
    }
    TSNode::onExitTransitionStarting();
}

void TSClippingNode::onExit()
{
    if (m_stencil) {
        m_stencil->onExit();
    }
    TSNode::onExit();
}

void TSClippingNode::visit()
{
    if (s_stencilBits < 1) {
        TSNode::visit();
        return;
    }
    if (!m_stencil || !m_stencil->isVisible()) {
        if (m_inverted) {
            TSNode::visit();
        }
        return;
    }
    if (s_stencilLayer + 1 == s_stencilBits) {
        TSNode::visit();
        return;
    }

    ++s_stencilLayer;
    const GLuint mask = 1u << s_stencilLayer;
    const GLuint lowerAndSelf = mask | (mask - 1);

    StencilState saved;
    saved.save();

    glEnable(GL_STENCIL_TEST);
    glStencilMask(mask);
    glClear(GL_STENCIL_BUFFER_BIT);
    glDepthMask(GL_FALSE);

    // Reset the layer everywhere: set when inverted, clear otherwise.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(m_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    fillLayer();

    // The stencil marks its pixels: cleared when inverted, set otherwise.
    glStencilFunc(GL_NEVER, static_cast<GLint>(mask), mask);
    glStencilOp(m_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
    mxGLPushMatrix();
    transform();
    m_stencil->visit();
    mxGLPopMatrix();

    glDepthMask(saved.depthWriteMask);

    // The content where this layer and every enclosing one are set.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(lowerAndSelf), lowerAndSelf);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    TSNode::visit();

    saved.restore();
    --s_stencilLayer;
}

} // namespace tessera
