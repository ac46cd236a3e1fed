#ifndef TESSERA_SPRITE_NODES_TSSPRITEFRAMECACHE_H
#define TESSERA_SPRITE_NODES_TSSPRITEFRAMECACHE_H

#include <set>
#include <string>

#include "core/TSObject.h"

namespace tessera {

class TSDictionary;
class TSSpriteFrame;
class TSTexture2D;

/**
 * The process-wide store of sprite frames by name, filled from sprite
 * sheets: a property list whose "frames" dictionary lists each frame's
 * rectangle in the sheet's texture (frame formats 0 to 3, given by the
 * "format" of its "metadata"). The first sheet to define a name keeps it;
 * format 3 frames may have aliases, other names for the same frame.
 *
 * Unreadable sheets, textures that cannot be loaded and malformed entries
 * add nothing; a missing key of a frame reads as zero.
 */
class TSSpriteFrameCache : public TSObject {
public:
    static TSSpriteFrameCache* sharedSpriteFrameCache();
    /** Releases the cache; the next shared access makes a new empty one. */
    static void purgeSharedSpriteFrameCache();

    ~TSSpriteFrameCache() override;
    bool init();

    /** The frames of a sheet dictionary, cut from `texture`. */
    void addSpriteFramesWithDictionary(TSDictionary* dictionary, TSTexture2D* texture);
    /**
     * A sheet file with its texture: "textureFileName" of the metadata
     * (relative to the sheet), else the sheet's name with ".png". A sheet
     * added this way is read only once, until a frame is removed by name.
     */
    void addSpriteFramesWithFile(const char* sheet);
    void addSpriteFramesWithFile(const char* sheet, TSTexture2D* texture);
    void addSpriteFramesWithFile(const char* sheet, const char* textureFileName);

    /** Removes the frame of a name or of an alias (and that alias). */
    void removeSpriteFrameByName(const char* name);
    /** Removes the frames a sheet file defines; aliases stay. */
    void removeSpriteFramesFromFile(const char* sheet);
    void removeSpriteFramesFromDictionary(TSDictionary* dictionary);

    /** The frame of a name or an alias, or null. */
    TSSpriteFrame* spriteFrameByName(const char* name);

private:
    TSSpriteFrameCache() = default;

    TSDictionary* m_spriteFrames = nullptr;
    /** Alias to a string holding the frame name. */
    TSDictionary* m_spriteFramesAliases = nullptr;
    /** Sheets, as their callers named them, added with the one-argument form. */
    std::set<std::string> m_loadedFileNames;
};

} // namespace tessera

#endif
