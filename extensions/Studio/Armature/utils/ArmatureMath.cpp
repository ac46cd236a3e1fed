/*
 * Tests a point against a sprite by moving the point into the sprite's own space, so the plain
 * content rectangle serves for any rotation or scale.
 */
#include "Studio/Armature/utils/ArmatureMath.h"

#include "sprites/TSSprite.h"

namespace tessera {
namespace extension {

bool ArmatureMath::isSpriteContainPoint(TSSprite* sprite, const TSPoint& point, TSPoint& outPoint)
{
    if (!sprite) {
        outPoint = point;
        return false;
    }
    outPoint = sprite->convertToNodeSpace(point);
    const TSSize& size = sprite->getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(outPoint);
}

} // namespace extension
} // namespace tessera
