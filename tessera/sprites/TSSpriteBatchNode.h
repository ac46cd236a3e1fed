#ifndef TESSERA_SPRITE_NODES_TSSPRITEBATCHNODE_H
#define TESSERA_SPRITE_NODES_TSSPRITEBATCHNODE_H

#include "scene/TSNode.h"
#include "textures/TSTextureProtocol.h"

namespace tessera {

class TSSprite;
class TSTextureAtlas;

/**
 * Draws all its sprite children, and their sprite descendants, from one
 * texture atlas with one draw call. Every batched sprite owns one quad slot;
 * the atlas order follows the drawing order of the sprite tree (z order,
 * then order of arrival, a parent before or after its children by their z
 * order), rebuilt at the next visit after the children changed.
 *
 * Only sprites that use the node's texture belong here: a child that is not
 * a sprite, or a sprite tree that the atlas cannot grow to hold, is refused
 * and left out of the tree.
 */
class TSSpriteBatchNode : public TSNode, public TSTextureProtocol {
public:
    /** Quad slots of a batch node made without a capacity. */
    static constexpr unsigned int kDefaultCapacity = 29;

    /** Null for a null texture. */
    static TSSpriteBatchNode* createWithTexture(TSTexture2D* texture, unsigned int capacity = kDefaultCapacity);
    /** Null when the image cannot be loaded. */
    static TSSpriteBatchNode* create(const char* fileImage, unsigned int capacity = kDefaultCapacity);

    TSSpriteBatchNode();
    ~TSSpriteBatchNode() override;

    /** An empty texture and the default capacity. */
    bool init() override;
    /** A capacity of 0 stands for the default; false for a null texture. */
    bool initWithTexture(TSTexture2D* texture, unsigned int capacity);

    using TSNode::addChild;
    void addChild(TSNode* child, int zOrder, int tag) override;
    using TSNode::removeChild;
    void removeChild(TSNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(TSNode* child, int zOrder) override;
    /** Sorts the sprite tree and moves the quads into its drawing order. */
    void sortAllChildren() override;
    void draw() override;
    /** Draws the node and the whole batch; the children are not visited. */
    void visit() override;

    TSTexture2D* getTexture() override;
    void setTexture(TSTexture2D* texture) override;
    void setBlendFunc(_tsBlendFunc blendFunc) override { m_blendFunc = blendFunc; }
    _tsBlendFunc getBlendFunc() override { return m_blendFunc; }

    TSTextureAtlas* getTextureAtlas() { return m_textureAtlas; }
    /** Every batched sprite, in atlas order. */
    TSArray* getDescendants() { return m_descendants; }

    /**
     * Gives the sprite and its sprite descendants a slot each at the end of
     * the atlas. False, with nothing changed, when the atlas cannot grow.
     */
    bool appendChild(TSSprite* sprite);
    /** Takes the sprite and its descendants out of the atlas; they draw themselves again. */
    void removeSpriteFromAtlas(TSSprite* sprite);
    void reorderBatch(bool reorder) { m_reorderChildDirty = reorder; }
    /**
     * Puts the quad of a sprite that is not a child at `index` (at most the
     * quads in use). False when the index is past them or the atlas cannot grow.
     */
    bool insertQuadFromSprite(TSSprite* sprite, unsigned int index);
    /** Moves `sprite` and its descendants to their drawing order from slot `*index` on. */
    void updateAtlasIndex(TSSprite* sprite, unsigned int* index);

protected:
    void updateBlendFunc();
    /** Grows the atlas by a third at a time until `count` more quads fit; false when it cannot. */
    bool reserveQuads(unsigned int count);
    /** Slot `*index` for the sprite itself. */
    void placeInAtlas(TSSprite* sprite, unsigned int* index);
    /** Exchanges two slots: their sprites and their quads. */
    void swapSlots(unsigned int oldIndex, unsigned int newIndex);
    void appendSprite(TSSprite* sprite);

    TSTextureAtlas* m_textureAtlas;
    _tsBlendFunc m_blendFunc;
    TSArray* m_descendants;

private:
    TSSpriteBatchNode(const TSSpriteBatchNode&) = delete;
    TSSpriteBatchNode& operator=(const TSSpriteBatchNode&) = delete;
};

} // namespace tessera

#endif
