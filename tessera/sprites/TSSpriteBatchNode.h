#ifndef TESSERA_SPRITE_NODES_TSSPRITEBATCHNODE_H
#define TESSERA_SPRITE_NODES_TSSPRITEBATCHNODE_H

#include "scene/TSNode.h"
#include "textures/TSTextureProtocol.h"

namespace tessera {

class TSSprite;
class TSTextureAtlas;

/**
 * A node that draws its sprite children from one texture atlas in a single
 * call. Only the operations batched sprites call exist so far, and no batch
 * node can be made yet: they leave everything unchanged.
 */
class TSSpriteBatchNode : public TSNode, public TSTextureProtocol {
public:
    TSTextureAtlas* getTextureAtlas() { return m_textureAtlas; }

    TSTexture2D* getTexture() override;
    void setTexture(TSTexture2D* texture) override;
    void setBlendFunc(_tsBlendFunc blendFunc) override { m_blendFunc = blendFunc; }
    _tsBlendFunc getBlendFunc() override { return m_blendFunc; }

    void appendChild(TSSprite* sprite);
    void removeSpriteFromAtlas(TSSprite* sprite);
    void reorderBatch(bool reorder) { m_reorderChildDirty = reorder; }

protected:
    TSSpriteBatchNode() = default;

    TSTextureAtlas* m_textureAtlas = nullptr;
    _tsBlendFunc m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
};

} // namespace tessera

#endif
