#ifndef TESSERA_SPRITE_NODES_TSSPRITE_H
#define TESSERA_SPRITE_NODES_TSSPRITE_H

#include "core/TSAffineTransform.h"
#include "core/TSGeometry.h"
#include "scene/TSNode.h"
#include "textures/TSTextureProtocol.h"
#include "textures/tsTextureTypes.h"

namespace tessera {

class TSSpriteBatchNode;
class TSSpriteFrame;
class TSTexture2D;
class TSTextureAtlas;

/**
 * A textured quad node: one rectangle of one texture, placed by the node
 * transform, tinted by the node colour and opacity, drawn with a blend pair.
 *
 * Self-drawn, it holds its texture and draws its quad with one call.
 * Batched, it belongs to a sprite batch node: its quad lives at its atlas
 * index in the batch node's atlas, and it only recomputes the quad (in the
 * batch node's space) when dirty.
 */
class TSSprite : public TSNodeRGBA, public TSTextureProtocol {
public:
    /** The white 2x2 texture, empty rect. */
    static TSSprite* create();
    /** Null when the image cannot be loaded. */
    static TSSprite* create(const char* fileName);
    /** The whole texture. */
    static TSSprite* createWithTexture(TSTexture2D* texture);
    /** Null for a null frame. */
    static TSSprite* createWithSpriteFrame(TSSpriteFrame* spriteFrame);
    /** Null when no loaded sheet defines the name. */
    static TSSprite* createWithSpriteFrameName(const char* spriteFrameName);

    TSSprite();
    ~TSSprite() override;

    bool init() override;
    void setVertexZ(float vertexZ) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    using TSNode::setScale;
    void setPosition(const TSPoint& position) override;
    using TSNode::setPosition;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const TSPoint& anchorPoint) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationX(float rotationX) override;
    void setRotationY(float rotationY) override;
    void setIgnoreAnchorPoint(bool ignore) override;
    void addChild(TSNode* child) override;
    void addChild(TSNode* child, int zOrder) override;
    void addChild(TSNode* child, int zOrder, int tag) override;
    void removeChild(TSNode* child, bool cleanup) override;
    using TSNode::removeChild;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(TSNode* child, int zOrder) override;
    void sortAllChildren() override;
    void draw() override;
    void updateTransform() override;
    void setOpacity(unsigned char opacity) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;
    void setColor(const tsColorRGB8& color) override;
    void updateDisplayedColor(const tsColorRGB8& parentColor) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() override;

    virtual bool initWithTexture(TSTexture2D* texture);
    virtual bool initWithTexture(TSTexture2D* texture, const Rect& rect);
    /** The main init: texture (null: the white texture), rect in points, rotated in the texture. */
    virtual bool initWithTexture(TSTexture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(TSSpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const char* spriteFrameName);
    virtual bool initWithFile(const char* fileName);
    virtual bool initWithFile(const char* fileName, const Rect& rect);

    /** Self-drawn only (a batched sprite uses its batch node's texture); null installs the white texture. */
    void setTexture(TSTexture2D* texture) override;
    TSTexture2D* getTexture() override;
    void setBlendFunc(_tsBlendFunc blendFunc) override { m_blendFunc = blendFunc; }
    _tsBlendFunc getBlendFunc() override { return m_blendFunc; }

    virtual TSSpriteBatchNode* getBatchNode();
    virtual void setBatchNode(TSSpriteBatchNode* batchNode);

    virtual void setTextureRect(const Rect& rect);
    /** `rect` in points; `untrimmedSize` becomes the content size. */
    virtual void setTextureRect(const Rect& rect, bool rotated, const TSSize& untrimmedSize);
    virtual void setVertexRect(const Rect& rect);

    virtual void setDisplayFrame(TSSpriteFrame* frame);
    virtual bool isFrameDisplayed(TSSpriteFrame* frame);
    /** A new autoreleased frame of what the sprite shows. */
    virtual TSSpriteFrame* displayFrame();
    /** The frame at `frameIndex` of a cached animation; nothing when there is none. */
    virtual void setDisplayFrameWithAnimationName(const char* animationName, int frameIndex);

    virtual bool isDirty() { return m_dirty; }
    virtual void setDirty(bool dirty) { m_dirty = dirty; }
    virtual void setTextureCoords(const Rect& rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);

    const Rect& getTextureRect() { return m_rect; }
    bool isTextureRectRotated() { return m_rectRotated; }
    TSTextureAtlas* getTextureAtlas() { return m_textureAtlas; }
    void setTextureAtlas(TSTextureAtlas* textureAtlas) { m_textureAtlas = textureAtlas; }
    unsigned int getAtlasIndex() { return m_atlasIndex; }
    void setAtlasIndex(unsigned int atlasIndex) { m_atlasIndex = atlasIndex; }
    const tsTexturedQuad& getQuad() { return m_quad; }
    const TSPoint& getOffsetPosition() { return m_offsetPosition; }
    bool isFlipX() { return m_flipX; }
    void setFlipX(bool flipX);
    bool isFlipY() { return m_flipY; }
    void setFlipY(bool flipY);

protected:
    void updateColor();
    /** Marks the sprite (and, once per frame, its children) dirty when batched. */
    void markDirtyAfterTransformChange();
    /** Corner positions for self-drawing, from the offset and the rect. */
    void setSelfDrawnPositions();

    TSTextureAtlas* m_textureAtlas;
    unsigned int m_atlasIndex;
    TSSpriteBatchNode* m_batchNode;
    bool m_dirty;
    bool m_recursiveDirty;
    bool m_hasChildren;
    bool m_shouldBeHidden;
    AffineTransform m_transformToBatch;
    _tsBlendFunc m_blendFunc;
    TSTexture2D* m_texture;
    Rect m_rect;
    bool m_rectRotated;
    TSPoint m_offsetPosition;
    TSPoint m_unflippedOffsetPositionFromCenter;
    tsTexturedQuad m_quad;
    bool m_opacityModifyRGB;
    bool m_flipX;
    bool m_flipY;

private:
    /** draw for a program that places positions only through TS_MVPMatrix: the corners go to GL in eye space. */
    void drawInEyeSpace();

    TSSprite(const TSSprite&) = delete;
    TSSprite& operator=(const TSSprite&) = delete;
};

} // namespace tessera

#endif
