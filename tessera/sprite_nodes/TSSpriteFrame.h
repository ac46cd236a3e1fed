#ifndef TESSERA_SPRITE_NODES_TSSPRITEFRAME_H
#define TESSERA_SPRITE_NODES_TSSPRITEFRAME_H

#include "base/TSGeometry.h"
#include "base/TSObject.h"

namespace tessera {

class TSTexture2D;

/**
 * One rectangle of a texture: where it lies (pixels and points), whether it
 * is stored rotated by 90 degrees, and how it sits in the untrimmed image
 * (offset of its centre, untrimmed size). Points are pixels divided by the
 * director's content scale factor.
 */
class TSSpriteFrame : public TSObject {
public:
    ~TSSpriteFrame() override;

    /** An autoreleased frame from a rect, offset and untrimmed size in pixels. */
    static TSSpriteFrame* createWithTexture(TSTexture2D* texture, const Rect& rectInPixels, bool rotated,
                                            const TSPoint& offsetInPixels, const TSSize& originalSizeInPixels);
    bool initWithTexture(TSTexture2D* texture, const Rect& rectInPixels, bool rotated,
                         const TSPoint& offsetInPixels, const TSSize& originalSizeInPixels);

    TSTexture2D* getTexture() { return m_pobTexture; }
    const Rect& getRect() const { return m_obRect; }
    const Rect& getRectInPixels() const { return m_obRectInPixels; }
    bool isRotated() const { return m_bRotated; }
    const TSPoint& getOffset() const { return m_obOffset; }
    const TSPoint& getOffsetInPixels() const { return m_obOffsetInPixels; }
    const TSSize& getOriginalSize() const { return m_obOriginalSize; }
    const TSSize& getOriginalSizeInPixels() const { return m_obOriginalSizeInPixels; }

protected:
    TSSpriteFrame() = default;

    TSPoint m_obOffset;
    TSSize m_obOriginalSize;
    Rect m_obRectInPixels;
    bool m_bRotated = false;
    Rect m_obRect;
    TSPoint m_obOffsetInPixels;
    TSSize m_obOriginalSizeInPixels;
    TSTexture2D* m_pobTexture = nullptr;
};

} // namespace tessera

#endif
