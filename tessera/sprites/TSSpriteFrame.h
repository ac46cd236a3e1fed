#ifndef TESSERA_SPRITE_NODES_TSSPRITEFRAME_H
#define TESSERA_SPRITE_NODES_TSSPRITEFRAME_H

#include "core/TSGeometry.h"
#include "core/TSObject.h"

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

    TSTexture2D* getTexture() { return m_texture; }
    const Rect& getRect() const { return m_rect; }
    const Rect& getRectInPixels() const { return m_rectInPixels; }
    bool isRotated() const { return m_rotated; }
    const TSPoint& getOffset() const { return m_offset; }
    const TSPoint& getOffsetInPixels() const { return m_offsetInPixels; }
    const TSSize& getOriginalSize() const { return m_originalSize; }
    const TSSize& getOriginalSizeInPixels() const { return m_originalSizeInPixels; }

protected:
    TSSpriteFrame() = default;

    TSPoint m_offset;
    TSSize m_originalSize;
    Rect m_rectInPixels;
    bool m_rotated = false;
    Rect m_rect;
    TSPoint m_offsetInPixels;
    TSSize m_originalSizeInPixels;
    TSTexture2D* m_texture = nullptr;
};

} // namespace tessera

#endif
