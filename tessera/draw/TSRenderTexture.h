#ifndef TESSERA_DRAW_TSRENDERTEXTURE_H
#define TESSERA_DRAW_TSRENDERTEXTURE_H

#include "scene/TSNode.h"
#include "textures/TSTexture2D.h"

namespace tessera {

class TSSprite;

/**
 * An off-screen framebuffer whose colour is a texture, shown by a sprite
 * (its child, flipped vertically so that it stands upright). Between begin
 * and end, everything drawn lands in the texture, with one texture pixel per
 * pixel of the window: nodes placed in the render texture's own points
 * (0 .. its size) fill it. Each begin pairs with one end on the same render
 * texture; nested render textures work as a stack. Only the sprite is
 * drawn when the node is visited.
 */
class TSRenderTexture : public TSNode {
public:
    /** A new autoreleased render texture of RGBA pixels without a depth buffer; null when it cannot be made. */
    static TSRenderTexture* create(int width, int height);
    /** The same with a pixel format and a depth (or depth-stencil) render buffer format, 0 for none. */
    static TSRenderTexture* create(int width, int height, TexturePixelFormat format,
                                   unsigned int depthStencilFormat);

    TSRenderTexture();
    ~TSRenderTexture() override;

    /**
     * A texture of width x height points (in pixels by the content scale
     * factor; rounded up to powers of two without NPOT support). False for
     * an empty size or when the pixels cannot be had. A framebuffer the GL
     * does not accept is logged; the object stays usable but draws nothing.
     */
    bool initWithWidthAndHeight(int width, int height, TexturePixelFormat format, unsigned int depthStencilFormat);

    /** Redirects drawing into the texture. */
    void begin();
    /** Back to the framebuffer, viewport and matrices of before begin. */
    void end();

    void visit() override;
    /** Nothing: other children are drawn into the texture only between begin and end. */
    void draw() override;

    virtual TSSprite* getSprite() { return m_sprite; }
    /** Retains the new sprite, then releases the old one. */
    virtual void setSprite(TSSprite* sprite);

protected:
    TSSprite* m_sprite;
    unsigned int m_framebuffer;
    unsigned int m_depthRenderBuffer;
    int m_previousFramebuffer;
    TSTexture2D* m_texture; // the target, retained
    TSTexture2D* m_textureCopy;
    TexturePixelFormat m_pixelFormat;

private:
    TSRenderTexture(const TSRenderTexture&) = delete;
    TSRenderTexture& operator=(const TSRenderTexture&) = delete;

    /** A texture of the given pixels, cleared, holding `contentSize` pixels of content. */
    TSTexture2D* makeTexture(const void* zeroes, unsigned int wide, unsigned int high, const TSSize& contentSize);
};

} // namespace tessera

#endif
