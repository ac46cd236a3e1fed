/*
 * Owns one framebuffer object and switches GL between it and whatever was bound before. The
 * texture given to grab stays the target; beforeRender and afterRender ignore their argument. The
 * outer binding and clear colour are kept in single members, so the two calls must be paired, and
 * captures with one grabber cannot nest.
 */
#include "effects/TSGrabber.h"

#include <GLES2/gl2.h>

#include "platform/TSCommon.h"
#include "shaders/tsGLStateCache.h"
#include "textures/TSTexture2D.h"

namespace tessera {

bool tsCheckFramebufferComplete(const char* owner)
{
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        return true;
    }
    tsLog("%s: the framebuffer is not complete (status 0x%04X); drawing into it is lost", owner,
          static_cast<unsigned int>(status));
    return false;
}

TSGrabber::TSGrabber() : m_framebuffer(0), m_previousFramebuffer(0), m_previousClearColor{0, 0, 0, 0}
{
    glGenFramebuffers(1, &m_framebuffer);
}

TSGrabber::~TSGrabber()
{
    glDeleteFramebuffers(1, &m_framebuffer);
}

void TSGrabber::grab(TSTexture2D* texture)
{
    // Asks GL for the binding instead of assuming 0, so that grab can also run while another
    // framebuffer is in use.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFramebuffer);
    tsGLBindFramebuffer(m_framebuffer);
    // A null texture attaches name 0, which detaches the colour image.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture ? texture->getName() : 0,
                           0);
    tsCheckFramebufferComplete("TSGrabber");
    tsGLBindFramebuffer(static_cast<GLuint>(m_previousFramebuffer));
}

void TSGrabber::beforeRender(TSTexture2D*)
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFramebuffer);
    tsGLBindFramebuffer(m_framebuffer);
    // The clear colour is global GL state, so it is read before being overwritten and put back by
    // afterRender.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, m_previousClearColor);
    glClearColor(0, 0, 0, 0);
    tsGLClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void TSGrabber::afterRender(TSTexture2D*)
{
    tsGLBindFramebuffer(static_cast<GLuint>(m_previousFramebuffer));
    glClearColor(m_previousClearColor[0], m_previousClearColor[1], m_previousClearColor[2],
                 m_previousClearColor[3]);
}

} // namespace tessera
