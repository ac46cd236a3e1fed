#include "sprites/TSSpriteFrameCache.h"

namespace tessera {

namespace {
TSSpriteFrameCache* s_sharedSpriteFrameCache = nullptr;
}

TSSpriteFrameCache* TSSpriteFrameCache::sharedSpriteFrameCache()
{
    if (!s_sharedSpriteFrameCache) {
        s_sharedSpriteFrameCache = new TSSpriteFrameCache();
    }
    return s_sharedSpriteFrameCache;
}

void TSSpriteFrameCache::purgeSharedSpriteFrameCache()
{
    TS_SAFE_RELEASE_NULL(s_sharedSpriteFrameCache);
}

TSSpriteFrame* TSSpriteFrameCache::spriteFrameByName(const char*)
{
    return nullptr;
}

} // namespace tessera
