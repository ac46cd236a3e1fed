/*
 * Forwards a property list and its image to the shared sprite-frame cache through a single helper
 * instance that keeps no state of its own.
 */
#include "Studio/Armature/utils/TSSpriteSheetHelper.h"

#include "sprites/TSSpriteFrameCache.h"

namespace tessera {
namespace extension {

TSSpriteSheetHelper* TSSpriteSheetHelper::sharedSpriteSheetHelper()
{
    static TSSpriteSheetHelper s_helper;
    return &s_helper;
}

void TSSpriteSheetHelper::addSpriteSheet(const char* plistPath, const char* imagePath)
{
    TSSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(plistPath, imagePath);
}

} // namespace extension
} // namespace tessera
