#ifndef TESSERA_EFFECTS_TSGRABBER_H
#define TESSERA_EFFECTS_TSGRABBER_H

#include "core/TSObject.h"

namespace tessera {

class TSTexture2D;

/**
 * Redirects drawing into a texture through a framebuffer object of its own.
 * grab attaches the texture once; beforeRender binds the framebuffer and
 * clears it to transparent black, afterRender binds the framebuffer that was
 * bound before and restores the clear colour. GL thread only.
 */
class TSGrabber : public TSObject {
public:
    /** Generates the framebuffer. */
    TSGrabber();
    ~TSGrabber() override;

    /** Attaches the texture as the framebuffer's colour; logs an incomplete framebuffer. */
    void grab(TSTexture2D* texture);
    void beforeRender(TSTexture2D* texture);
    void afterRender(TSTexture2D* texture);

private:
    TSGrabber(const TSGrabber&) = delete;
    TSGrabber& operator=(const TSGrabber&) = delete;

    unsigned int m_framebuffer;
    int m_previousFramebuffer;
    float m_previousClearColor[4];
};

/**
 * Logs a framebuffer that is not complete, naming `owner`; true when it is
 * complete. The framebuffer to check is the bound one.
 */
bool tsCheckFramebufferComplete(const char* owner);

} // namespace tessera

#endif
