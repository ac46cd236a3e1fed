#include "sprites/TSSpriteFrame.h"

#include "director/TSDirector.h"
#include "textures/TSTexture2D.h"

namespace tessera {

TSSpriteFrame::~TSSpriteFrame()
{
    TS_SAFE_RELEASE(m_texture);
}

TSSpriteFrame* TSSpriteFrame::createWithTexture(TSTexture2D* texture, const Rect& rectInPixels, bool rotated,
                                                const TSPoint& offsetInPixels, const TSSize& originalSizeInPixels)
{
    TSSpriteFrame* frame = new TSSpriteFrame();
    if (!frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, originalSizeInPixels)) {
        delete frame;
        return nullptr;
    }
    frame->autorelease();
    return frame;
}

bool TSSpriteFrame::initWithTexture(TSTexture2D* texture, const Rect& rectInPixels, bool rotated,
                                    const TSPoint& offsetInPixels, const TSSize& originalSizeInPixels)
{
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(m_texture);
    m_texture = texture;
    const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
    m_rectInPixels = rectInPixels;
    m_rect = Rect(rectInPixels.origin.x / scale, rectInPixels.origin.y / scale, rectInPixels.size.width / scale,
                  rectInPixels.size.height / scale);
    m_offsetInPixels = offsetInPixels;
    m_offset = TSPoint(offsetInPixels.x / scale, offsetInPixels.y / scale);
    m_originalSizeInPixels = originalSizeInPixels;
    m_originalSize = TSSize(originalSizeInPixels.width / scale, originalSizeInPixels.height / scale);
    m_rotated = rotated;
    return true;
}

} // namespace tessera
