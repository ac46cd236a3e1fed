/*
 * Describes one image inside a texture and keeps its measures in pixels and in points side by
 * side. The create and init routes all end in setGeometryInPixels, which derives the points, so
 * the two sets agree. The texture is either held with a reference or looked up by file name on
 * demand; a held texture wins over the name.
 */
#include "sprites/TSSpriteFrame.h"

#include "director/TSDirector.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

namespace tessera {

TSSpriteFrame::~TSSpriteFrame()
{
    TS_SAFE_RELEASE(m_texture);
}

TSSpriteFrame* TSSpriteFrame::createWithTexture(TSTexture2D* texture, const Rect& rect)
{
    TSSpriteFrame* frame = new TSSpriteFrame();
    frame->initWithTexture(texture, rect);
    frame->autorelease();
    return frame;
}

TSSpriteFrame* TSSpriteFrame::createWithTexture(TSTexture2D* texture, const Rect& rectInPixels, bool rotated,
                                                const TSPoint& offsetInPixels, const TSSize& originalSizeInPixels)
{
    TSSpriteFrame* frame = new TSSpriteFrame();
    frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    frame->autorelease();
    return frame;
}

bool TSSpriteFrame::initWithTexture(TSTexture2D* texture, const Rect& rect)
{
    // Points are turned into pixels because the other overload takes pixels and derives the points
    // again. At a scale of 2, a width of 30 points becomes 60 pixels, also used as the untrimmed
    // width.
    const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
    const Rect rectInPixels(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                            rect.size.height * scale);
    return initWithTexture(texture, rectInPixels, false, TSPoint(0, 0), rectInPixels.size);
}

bool TSSpriteFrame::initWithTexture(TSTexture2D* texture, const Rect& rectInPixels, bool rotated,
                                    const TSPoint& offsetInPixels, const TSSize& originalSizeInPixels)
{
    setTexture(texture);
    setGeometryInPixels(rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    return true;
}

bool TSSpriteFrame::initWithTextureFilename(const char* fileName, const Rect& rectInPixels, bool rotated,
                                            const TSPoint& offsetInPixels, const TSSize& originalSizeInPixels)
{
    // A texture still held would hide the file name from getTexture. A null name is stored as
    // empty text, and getTexture then gives null.
    TS_SAFE_RELEASE_NULL(m_texture);
    m_textureFilename = fileName ? fileName : "";
    setGeometryInPixels(rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    return true;
}

void TSSpriteFrame::setGeometryInPixels(const Rect& rectInPixels, bool rotated, const TSPoint& offsetInPixels,
                                        const TSSize& originalSizeInPixels)
{
    // The scale is read once, now: if the director's factor changes later, the stored points do
    // not follow. Width and height are kept as given even for a rotated frame.
    const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
    m_rectInPixels = rectInPixels;
    m_rect = Rect(rectInPixels.origin.x / scale, rectInPixels.origin.y / scale, rectInPixels.size.width / scale,
                  rectInPixels.size.height / scale);
    m_offsetInPixels = offsetInPixels;
    m_offset = TSPoint(offsetInPixels.x / scale, offsetInPixels.y / scale);
    m_originalSizeInPixels = originalSizeInPixels;
    m_originalSize = TSSize(originalSizeInPixels.width / scale, originalSizeInPixels.height / scale);
    m_rotated = rotated;
}

TSObject* TSSpriteFrame::copyWithZone(CopyZone*)
{
    TSSpriteFrame* copy = new TSSpriteFrame();
    copy->initWithTextureFilename(m_textureFilename.c_str(), m_rectInPixels, m_rotated, m_offsetInPixels,
                                  m_originalSizeInPixels);
    // This must follow initWithTextureFilename, which drops the held texture. The caller owns the
    // copy and has to release it, as it is not autoreleased.
    copy->setTexture(m_texture);
    return copy;
}

TSTexture2D* TSSpriteFrame::getTexture()
{
    if (m_texture) {
        return m_texture;
    }
    if (!m_textureFilename.empty()) {
        // The result is not stored, so the frame holds no reference to it.
        return TSTextureCache::sharedTextureCache()->addImage(m_textureFilename.c_str());
    }
    return nullptr;
}

void TSSpriteFrame::setTexture(TSTexture2D* texture)
{
    if (m_texture != texture) {
        // The new texture is retained before the old one is released, so it survives even if the
        // old one was keeping it alive.
        TS_SAFE_RETAIN(texture);
        TS_SAFE_RELEASE(m_texture);
        m_texture = texture;
    }
}

} // namespace tessera
