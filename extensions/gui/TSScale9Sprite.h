#ifndef TESSERA_EXTENSIONS_GUI_TSSCALE9SPRITE_H
#define TESSERA_EXTENSIONS_GUI_TSSCALE9SPRITE_H

#include "core/TSGeometry.h"
#include "scene/TSNode.h"

namespace tessera {

class TSSprite;
class TSSpriteBatchNode;
class TSSpriteFrame;

namespace extension {

/**
 * One image region drawn as nine slices, so that the node takes any content
 * size without distorting its corners: the corners keep their size, the top
 * and bottom edges stretch horizontally, the left and right edges vertically
 * and the centre both ways. The cap insets are the centre slice's rectangle
 * in the region (origin at the region's top-left, y downwards); the zero rect
 * stands for the centre third, and insets reaching past the region are cut
 * back to it.
 *
 * The slices are sprites of one batch node (a child of this node), so the
 * whole image is one draw call. Building them happens only in the
 * initialisers, setSpriteFrame, setCapInsets and the inset setters; a new
 * content size only lays the slices out again, at the next visit.
 *
 * Colour and opacity are passed on to the slices; a colour or opacity
 * cascaded from the parent becomes this node's own. They are ignored until
 * an image is set.
 */
class TSScale9Sprite : public TSNodeRGBA {
public:
    TSScale9Sprite();
    ~TSScale9Sprite() override;

    /** An empty nine-slice sprite, autoreleased: give it an image through an initialiser. */
    static TSScale9Sprite* create();

    /** Empty: no image. */
    bool init() override;

    /** The size of the image region of the last build. */
    virtual TSSize getOriginalSize();
    /** The size last given to setPreferredSize; every build resets it to the region's size. */
    virtual TSSize getPreferredSize();
    /** Sets the content size and remembers it as the preferred size. */
    virtual void setPreferredSize(TSSize size);
    /** The cap insets given to the last build, as given. */
    virtual Rect getCapInsets();
    /** Cuts the current region again with these insets, keeping the content size; ignored without an image. */
    virtual void setCapInsets(Rect capInsets);

    // Cap insets by their four margins, in points; all four at 0 stand for the centre third.
    virtual float getInsetLeft();
    virtual void setInsetLeft(float insetLeft);
    virtual float getInsetTop();
    virtual void setInsetTop(float insetTop);
    virtual float getInsetRight();
    virtual void setInsetRight(float insetRight);
    virtual float getInsetBottom();
    virtual void setInsetBottom(float insetBottom);

    /**
     * Cuts `rect` of the batch node's texture (points; the zero rect: the
     * whole texture; `rotated`: stored turned a quarter clockwise). The
     * content size becomes the region's size and the anchor the centre.
     * A null batch node leaves the sprite empty (true); a batch node without
     * a texture, or one that has another parent, gives false and changes
     * nothing.
     */
    virtual bool initWithBatchNode(TSSpriteBatchNode* batchNode, Rect rect, bool rotated, Rect capInsets);
    virtual bool initWithBatchNode(TSSpriteBatchNode* batchNode, Rect rect, Rect capInsets);
    /** An image file: false, with nothing changed, when it cannot be loaded. */
    virtual bool initWithFile(const char* file, Rect rect, Rect capInsets);
    virtual bool initWithFile(const char* file, Rect rect);
    virtual bool initWithFile(Rect capInsets, const char* file);
    virtual bool initWithFile(const char* file);
    /** A sprite frame's region (rotated or trimmed): false, with nothing changed, for no frame or no texture. */
    virtual bool initWithSpriteFrame(TSSpriteFrame* spriteFrame, Rect capInsets);
    virtual bool initWithSpriteFrame(TSSpriteFrame* spriteFrame);
    /** The frame of the sprite-frame cache of that name: false, with nothing changed, when there is none. */
    virtual bool initWithSpriteFrameName(const char* spriteFrameName, Rect capInsets);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName);
    /**
     * Replaces the nine slices (and the batch node, when another is given)
     * with those of `rect`; the content size and the preferred size become
     * the region's size. Colour and opacity set before carry over. False,
     * with nothing changed, for a null batch node, one without a texture or
     * one that has another parent.
     */
    virtual bool updateWithBatchNode(TSSpriteBatchNode* batchNode, Rect rect, bool rotated, Rect capInsets);
    /** Shows the frame's region cut in thirds and forgets the four insets; nothing for no frame or no texture. */
    virtual void setSpriteFrame(TSSpriteFrame* spriteFrame);

    /** Lays the slices out again at the next visit. */
    void setContentSize(const TSSize& contentSize) override;
    void visit() override;

    unsigned char getOpacity() override;
    void setOpacity(unsigned char opacity) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;
    const tsColorRGB8& getColor() override;
    void setColor(const tsColorRGB8& color) override;
    void updateDisplayedColor(const tsColorRGB8& parentColor) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override;

protected:
    /** Places and stretches the slices for the content size. */
    void updatePositions();
    /** Turns the four insets into cap insets and cuts the region again. */
    void updateCapInset();

    TSSize m_originalSize;
    TSSize m_preferredSize;
    Rect m_capInsets;
    float m_insetLeft;
    float m_insetTop;
    float m_insetRight;
    float m_insetBottom;
    bool m_spritesGenerated;
    Rect m_spriteRect;
    bool m_spriteFrameRotated;
    Rect m_capInsetsInternal;
    bool m_positionsAreDirty;
    TSSpriteBatchNode* m_scale9Image;
    TSSprite* m_topLeft;
    TSSprite* m_top;
    TSSprite* m_topRight;
    TSSprite* m_left;
    TSSprite* m_centre;
    TSSprite* m_right;
    TSSprite* m_bottomLeft;
    TSSprite* m_bottom;
    TSSprite* m_bottomRight;
    bool m_opacityModifyRGB;
    unsigned char m_opacity;
    tsColorRGB8 m_color;

private:
    /** Releases the nine slices. */
    void releaseSlices();
    /** Calls `apply` with every slice (the colour and opacity of each). */
    template <typename Apply>
    void forEachSlice(Apply apply);

    TSScale9Sprite(const TSScale9Sprite&) = delete;
    TSScale9Sprite& operator=(const TSScale9Sprite&) = delete;
};

} // namespace extension
} // namespace tessera

#endif
