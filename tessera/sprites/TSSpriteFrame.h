#ifndef TESSERA_SPRITE_NODES_TSSPRITEFRAME_H
#define TESSERA_SPRITE_NODES_TSSPRITEFRAME_H

#include <string>

#include "core/TSGeometry.h"
#include "core/TSObject.h"

namespace tessera {

class TSTexture2D;

/**
 * One rectangle of a texture: where it lies (pixels and points), whether it
 * is stored rotated by 90 degrees, and how it sits in the untrimmed image
 * (offset of its centre, untrimmed size). Points are pixels divided by the
 * director's content scale factor.
 *
 * A frame holds its texture, or only the texture's file name, in which case
 * the texture cache is asked for it on every getTexture.
 */
class TSSpriteFrame : public TSObject {
public:
    TSSpriteFrame() = default;
    ~TSSpriteFrame() override;

    /** An autoreleased frame of the whole rect (in points): not rotated, no offset. */
    static TSSpriteFrame* createWithTexture(TSTexture2D* texture, const Rect& rect);
    /** An autoreleased frame from a rect, offset and untrimmed size in pixels. */
    static TSSpriteFrame* createWithTexture(TSTexture2D* texture, const Rect& rectInPixels, bool rotated,
                                            const TSPoint& offsetInPixels, const TSSize& originalSizeInPixels);

    /** `rect` in points. */
    bool initWithTexture(TSTexture2D* texture, const Rect& rect);
    /** Rect, offset and untrimmed size in pixels. */
    bool initWithTexture(TSTexture2D* texture, const Rect& rectInPixels, bool rotated,
                         const TSPoint& offsetInPixels, const TSSize& originalSizeInPixels);
    /** The same, naming the texture file instead of holding the texture. */
    bool initWithTextureFilename(const char* fileName, const Rect& rectInPixels, bool rotated,
                                 const TSPoint& offsetInPixels, const TSSize& originalSizeInPixels);

    /** A new frame (count 1) sharing the texture, with equal rects, offset, size and rotation. */
    TSObject* copyWithZone(CopyZone* zone) override;

    /** The texture; when only a file name is held, the texture cache's texture of it (or null). */
    TSTexture2D* getTexture();
    void setTexture(TSTexture2D* texture);

    const Rect& getRect() const { return m_rect; }
    const Rect& getRectInPixels() const { return m_rectInPixels; }
    bool isRotated() const { return m_rotated; }
    const TSPoint& getOffset() const { return m_offset; }
    const TSPoint& getOffsetInPixels() const { return m_offsetInPixels; }
    const TSSize& getOriginalSize() const { return m_originalSize; }
    const TSSize& getOriginalSizeInPixels() const { return m_originalSizeInPixels; }

protected:
    /** Stores the geometry given in pixels and its point equivalents. */
    void setGeometryInPixels(const Rect& rectInPixels, bool rotated, const TSPoint& offsetInPixels,
                             const TSSize& originalSizeInPixels);

    TSPoint m_offset;
    TSSize m_originalSize;
    Rect m_rectInPixels;
    bool m_rotated = false;
    Rect m_rect;
    TSPoint m_offsetInPixels;
    TSSize m_originalSizeInPixels;
    TSTexture2D* m_texture = nullptr;
    std::string m_textureFilename;
};

} // namespace tessera

#endif
