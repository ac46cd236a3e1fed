/*
 * Looks up animations by name in a dictionary held by one lazily made shared instance.
 * animationByName relies on init having created that dictionary, so the shared accessor does both
 * steps before it hands the instance out.
 */
#include "sprites/TSAnimationCache.h"

#include "core/TSDictionary.h"
#include "sprites/TSAnimation.h"

namespace tessera {

namespace {
TSAnimationCache* s_sharedAnimationCache = nullptr;
}

TSAnimationCache* TSAnimationCache::sharedAnimationCache()
{
    if (!s_sharedAnimationCache) {
        s_sharedAnimationCache = new TSAnimationCache();
        s_sharedAnimationCache->init();
    }
    return s_sharedAnimationCache;
}

void TSAnimationCache::purgeSharedAnimationCache()
{
    TS_SAFE_RELEASE_NULL(s_sharedAnimationCache);
}

TSAnimationCache::~TSAnimationCache()
{
    TS_SAFE_RELEASE(m_animations);
}

bool TSAnimationCache::init()
{
    TS_SAFE_RELEASE(m_animations);
    m_animations = new TSDictionary();
    return true;
}

TSAnimation* TSAnimationCache::animationByName(const char* name)
{
    // A null name gives null without a lookup.
    return name ? static_cast<TSAnimation*>(m_animations->objectForKey(name)) : nullptr;
}

} // namespace tessera
