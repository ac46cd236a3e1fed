#include "sprites/TSSpriteBatchNode.h"

#include "textures/TSTextureAtlas.h"

namespace tessera {

TSTexture2D* TSSpriteBatchNode::getTexture()
{
    return m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
}

void TSSpriteBatchNode::setTexture(TSTexture2D* texture)
{
    if (m_textureAtlas) {
        m_textureAtlas->setTexture(texture);
    }
}

void TSSpriteBatchNode::appendChild(TSSprite*) {}

void TSSpriteBatchNode::removeSpriteFromAtlas(TSSprite*) {}

} // namespace tessera
