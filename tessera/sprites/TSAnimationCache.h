#ifndef TESSERA_SPRITE_NODES_TSANIMATIONCACHE_H
#define TESSERA_SPRITE_NODES_TSANIMATIONCACHE_H

#include "core/TSObject.h"

namespace tessera {

class TSAnimation;
class TSDictionary;

/** The process-wide store of animations by name. */
class TSAnimationCache : public TSObject {
public:
    static TSAnimationCache* sharedAnimationCache();
    /** Releases the cache; the next shared access makes a new empty one. */
    static void purgeSharedAnimationCache();

    ~TSAnimationCache() override;
    bool init();

    /** The animation stored under `name`, or null. */
    TSAnimation* animationByName(const char* name);

private:
    TSAnimationCache() = default;

    TSDictionary* m_animations = nullptr;
};

} // namespace tessera

#endif
