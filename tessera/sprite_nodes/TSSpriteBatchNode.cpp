/*
 * Forwards texture reads and writes to the node's texture atlas; without an atlas the getter
 * returns null and the setter does nothing.
 */
#include "sprite_nodes/TSSpriteBatchNode.h"

#include "textures/TSTextureAtlas.h"

namespace tessera {

TSTexture2D* TSSpriteBatchNode::getTexture()
{
    return m_pobTextureAtlas ? m_pobTextureAtlas->getTexture() : nullptr;
}

void TSSpriteBatchNode::setTexture(TSTexture2D* texture)
{
    if (m_pobTextureAtlas) {
        m_pobTextureAtlas->setTexture(texture);
    }
}

void TSSpriteBatchNode::appendChild(TSSprite*) {}

void TSSpriteBatchNode::removeSpriteFromAtlas(TSSprite*) {}

} // namespace tessera
