/*
 * Redirects drawing into a texture and shows that texture through a sprite. initWithWidthAndHeight
 * builds the texture, the framebuffer around it, an optional depth buffer and the sprite, then
 * puts back the GL bindings it found. begin saves the matrices and the bound framebuffer before
 * switching to its own, and end undoes this, so the two must be called in pairs. Visiting the node
 * draws the result and does not render into the texture.
 */
#include "draw/TSRenderTexture.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdlib>

#include "director/TSConfiguration.h"
#include "director/TSDirector.h"
#include "effects/TSGrabber.h"
#include "math/GL/matrix.h"
#include "math/mat4.h"
#include "shaders/tsGLStateCache.h"
#include "sprites/TSSprite.h"

namespace tessera {

namespace {

/** GPUs whose framebuffer switches may leave stale data: begin clears through a second texture. */
bool needsClearThroughCopy()
{
    return TSConfiguration::sharedConfiguration()->checkForGLExtension("GL_QCOM");
}

} // namespace

TSRenderTexture* TSRenderTexture::create(int width, int height)
{
    return create(width, height, kTexturePixelFormatRGBA8888, 0);
}

TSRenderTexture* TSRenderTexture::create(int width, int height, TexturePixelFormat format,
                                         unsigned int depthStencilFormat)
{
    auto* node = new TSRenderTexture();
    if (!node->initWithWidthAndHeight(width, height, format, depthStencilFormat)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

TSRenderTexture::TSRenderTexture()
    : m_sprite(nullptr), m_framebuffer(0), m_depthRenderBuffer(0), m_previousFramebuffer(0), m_texture(nullptr),
      m_textureCopy(nullptr), m_pixelFormat(kTexturePixelFormatRGBA8888)
{
}

// The GL objects are deleted here, so a context must be current.
TSRenderTexture::~TSRenderTexture()
{
    TS_SAFE_RELEASE(m_sprite);
    TS_SAFE_RELEASE(m_texture);
    TS_SAFE_RELEASE(m_textureCopy);
    if (m_framebuffer) {
        glDeleteFramebuffers(1, &m_framebuffer);
    }
    if (m_depthRenderBuffer) {
        glDeleteRenderbuffers(1, &m_depthRenderBuffer);
    }
}

TSTexture2D* TSRenderTexture::makeTexture(const void* zeroes, unsigned int wide, unsigned int high,
                                          const TSSize& contentSize)
{
    auto* texture = new TSTexture2D();
    texture->initWithData(zeroes, m_pixelFormat, wide, high, contentSize);
    return texture;
}

bool TSRenderTexture::initWithWidthAndHeight(int width, int height, TexturePixelFormat format,
                                             unsigned int depthStencilFormat)
{
    const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
    // The fraction of a pixel is dropped: 75 points at a scale of 1.5 are 112.5 and become 112
    // pixels. Without NPOT support the texture is then 128 wide, while its content size stays 112.
    const int w = static_cast<int>(static_cast<float>(width) * scale);
    const int h = static_cast<int>(static_cast<float>(height) * scale);
    // An existing texture also makes this fail, so an initialised object cannot be set up a second
    // time.
    if (w <= 0 || h <= 0 || m_texture) {
        return false;
    }

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFramebuffer);
    unsigned int wide = static_cast<unsigned int>(w);
    unsigned int high = static_cast<unsigned int>(h);
    if (!TSConfiguration::sharedConfiguration()->supportsNPOT()) {
        wide = tsNextPowerOfTwo(wide);
        high = tsNextPowerOfTwo(high);
    }
    // One zeroed block of four bytes per pixel serves both textures; widening to size_t first
    // keeps the product from being computed in 32 bits on 64-bit platforms.
    void* zeroes = std::calloc(static_cast<size_t>(wide) * high, 4);
    if (!zeroes) {
        return false;
    }
    m_pixelFormat = format;
    const TSSize content(static_cast<float>(w), static_cast<float>(h));
    m_texture = makeTexture(zeroes, wide, high, content);

    GLint previousRenderBuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderBuffer);
    if (needsClearThroughCopy()) {
        m_textureCopy = makeTexture(zeroes, wide, high, content);
    }
    std::free(zeroes);

    glGenFramebuffers(1, &m_framebuffer);
    tsGLBindFramebuffer(m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getName(), 0);
    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &m_depthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthRenderBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, static_cast<GLsizei>(wide),
                              static_cast<GLsizei>(high));
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthRenderBuffer);
        // This packed format holds depth and stencil together, so the same render buffer is
        // attached at both points. Any other format is attached for depth only.
        if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthRenderBuffer);
        }
    }
    tsCheckFramebufferComplete("TSRenderTexture");

    m_texture->setAliasTexParameters();
    // The render texture holds its target itself: its sprite may be given
    // another texture, or be replaced.
    setSprite(TSSprite::createWithTexture(m_texture));
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderBuffer));
    tsGLBindFramebuffer(static_cast<GLuint>(m_previousFramebuffer));
    // The bindings are already restored at this point. Dropping the texture makes begin and end
    // return at once.
    if (!m_sprite) {
        TS_SAFE_RELEASE_NULL(m_texture);
        return false;
    }
    m_sprite->setScaleY(-1);
    // The source colour is added unscaled, which suits a texture whose colours are already
    // multiplied by their alpha.
    m_sprite->setBlendFunc(_tsBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});
    addChild(m_sprite);
    return true;
}

void TSRenderTexture::begin()
{
    if (!m_texture) {
        return;
    }
    // Both matrices are pushed before the projection is reset and the fit multiplied in, since end
    // relies on popping one of each.
    mxGLMatrixMode(MX_GL_PROJECTION);
    mxGLPushMatrix();
    mxGLMatrixMode(MX_GL_MODELVIEW);
    mxGLPushMatrix();

    TSDirector* director = TSDirector::sharedDirector();
    director->setProjection(director->getProjection());

    // Fit the window's scene to the texture: one texture pixel per window pixel.
    const TSSize window = director->getWinSizeInPixels();
    const TSSize& content = m_texture->getContentSizeInPixels();
    // The fit enlarges the scene by these ratios to offset the smaller viewport. For a 960 pixel
    // window and a 240 pixel texture the ratio is 4: the scene spans four viewport widths, again
    // 960 pixels, of which the middle 240 land in the texture.
    const float ratioW = window.width / content.width;
    const float ratioH = window.height / content.height;
    glViewport(0, 0, static_cast<GLsizei>(content.width), static_cast<GLsizei>(content.height));
    mxMat4 fit;
    mxMat4OrthographicProjection(&fit, -1.0f / ratioW, 1.0f / ratioW, -1.0f / ratioH, 1.0f / ratioH, -1, 1);
    mxGLMultMatrix(&fit);

    // Read on every begin, so a nested render texture returns to the one around it. There is one
    // slot per object, so a second begin before end would overwrite the framebuffer to return to.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_previousFramebuffer);
    tsGLBindFramebuffer(m_framebuffer);

    if (m_textureCopy) {
        // The clear hits the copy's colour and the shared depth buffer. The real texture is
        // attached again afterwards and keeps what earlier begin and end pairs drew.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textureCopy->getName(), 0);
        tsGLClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getName(), 0);
    }
}

void TSRenderTexture::end()
{
    if (!m_texture) {
        return;
    }
    tsGLBindFramebuffer(static_cast<GLuint>(m_previousFramebuffer));
    TSDirector::sharedDirector()->setViewport();
    mxGLMatrixMode(MX_GL_PROJECTION);
    mxGLPopMatrix();
    mxGLMatrixMode(MX_GL_MODELVIEW);
    mxGLPopMatrix();
}

void TSRenderTexture::visit()
{
    if (!m_visible) {
        return;
    }
    // The returned flag has to reach closeOwnVisit, so nothing between the two calls may return
    // early.
    const bool gridCapturing = openOwnVisit();
    if (m_sprite) {
        m_sprite->visit();
    }
    draw();
    closeOwnVisit(gridCapturing);
    m_arrivalOrder = 0;
}

void TSRenderTexture::draw() {}

void TSRenderTexture::setSprite(TSSprite* sprite)
{
    // Retaining before releasing allows setting the same sprite again. The child list is left
    // alone: init adds its sprite separately.
    TS_SAFE_RETAIN(sprite);
    TS_SAFE_RELEASE(m_sprite);
    m_sprite = sprite;
}

} // namespace tessera
