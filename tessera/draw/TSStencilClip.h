#ifndef TESSERA_DRAW_TSSTENCILCLIP_H
#define TESSERA_DRAW_TSSTENCILCLIP_H

#include <GLES2/gl2.h>

namespace tessera {

class TSNode;

/**
 * One level of stencil clipping, for every node that clips what it draws
 * (the clipping node, the widget toolkit's layouts). Each level takes the
 * next bit of the stencil buffer; the levels in use are counted once for
 * all such nodes, so that nesting any of them in any other never reuses a
 * bit. Used on the stack around the clipped drawing:
 *
 *     TSStencilClip clip;
 *     if (clip.begin(this, stencil, false)) { TSNode::visit(); clip.end(); }
 *     else TSNode::visit(); // unclipped
 */
class TSStencilClip {
public:
    /** The stencil buffer's bit count, read from GL on the first call (a context must be current). */
    static int stencilBits();
    /** The innermost stencil layer in use; -1 outside every clip. */
    static int currentLayer();

    TSStencilClip() = default;
    TSStencilClip(const TSStencilClip&) = delete;
    TSStencilClip& operator=(const TSStencilClip&) = delete;

    /**
     * Takes the next layer, lets `stencil` (drawn with `owner`'s transform)
     * mark its pixels on it (inverted: every other pixel), and sets the
     * stencil test so that what is drawn until end shows only where this
     * layer and every enclosing one are marked. False, with nothing
     * changed, when there is no stencil buffer or all its bits are in use.
     */
    bool begin(TSNode* owner, TSNode* stencil, bool inverted);
    /** Gives the layer back and restores the stencil and depth state begin found. */
    void end();

private:
    GLboolean m_enabled = GL_FALSE;
    GLint m_writeMask = ~0;
    GLint m_func = GL_ALWAYS;
    GLint m_ref = 0;
    GLint m_valueMask = ~0;
    GLint m_fail = GL_KEEP;
    GLint m_passDepthFail = GL_KEEP;
    GLint m_passDepthPass = GL_KEEP;
    GLboolean m_depthWriteMask = GL_TRUE;
};

} // namespace tessera

#endif
