#ifndef TESSERA_SPRITE_NODES_TSSPRITEFRAMECACHE_H
#define TESSERA_SPRITE_NODES_TSSPRITEFRAMECACHE_H

#include "core/TSObject.h"

namespace tessera {

class TSSpriteFrame;

/**
 * The process-wide store of sprite frames by name. Sprite sheets cannot be
 * loaded into it yet, so every lookup finds nothing.
 */
class TSSpriteFrameCache : public TSObject {
public:
    static TSSpriteFrameCache* sharedSpriteFrameCache();
    static void purgeSharedSpriteFrameCache();

    /** The frame of `name`, or null. */
    TSSpriteFrame* spriteFrameByName(const char* name);

private:
    TSSpriteFrameCache() = default;
};

} // namespace tessera

#endif
