/*
 * Builds sprite frames: createWithTexture allocates one, has initWithTexture fill in pixel and
 * point values, and returns it autoreleased. The frame holds one reference to its texture until it
 * is destroyed or initialised again.
 */
#include "sprite_nodes/TSSpriteFrame.h"

#include "base/TSDirector.h"
#include "textures/TSTexture2D.h"

namespace tessera {

TSSpriteFrame::~TSSpriteFrame()
{
    TS_SAFE_RELEASE(m_pobTexture);
}

TSSpriteFrame* TSSpriteFrame::createWithTexture(TSTexture2D* texture, const Rect& rectInPixels, bool rotated,
                                                const TSPoint& offsetInPixels,
                                                const TSSize& originalSizeInPixels)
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
    // Retaining before releasing keeps the texture alive when the frame is initialised again with
    // the one it already holds.
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = texture;
    // Point values are computed once, so a later change of the scale factor does not reach this
    // frame. At scale 2, 120 pixels become 60 points.
    const float scale = TSDirector::sharedDirector()->getContentScaleFactor();
    m_obRectInPixels = rectInPixels;
    m_obRect = Rect(rectInPixels.origin.x / scale, rectInPixels.origin.y / scale,
                    rectInPixels.size.width / scale, rectInPixels.size.height / scale);
    m_obOffsetInPixels = offsetInPixels;
    m_obOffset = TSPoint(offsetInPixels.x / scale, offsetInPixels.y / scale);
    m_obOriginalSizeInPixels = originalSizeInPixels;
    m_obOriginalSize = TSSize(originalSizeInPixels.width / scale, originalSizeInPixels.height / scale);
    m_bRotated = rotated;
    return true;
}

} // namespace tessera
