#ifndef TESSERA_TEXTURES_TSTEXTURECACHE_H
#define TESSERA_TEXTURES_TSTEXTURECACHE_H

#include "core/TSObject.h"

namespace tessera {

class TSDictionary;
class TSImage;
class TSTexture2D;

/** A member function of a target taking one object (the loaded texture). */
typedef void (TSObject::*CallFuncOSelector)(TSObject*);

/**
 * The process-wide store of textures by file: the key is the full path the
 * file utilities resolve, so each file is decoded and uploaded once while
 * the cache holds it. addImageAsync decodes on a background loader thread
 * and hands the texture to a callback on the main thread, one texture per
 * frame, in request order. Everything but the decoding runs on the main
 * (GL) thread.
 */
class TSTextureCache : public TSObject {
public:
    static TSTextureCache* sharedTextureCache();
    /** Releases the shared cache; the next sharedTextureCache makes a new one. */
    static void purgeSharedTextureCache();

    TSTextureCache();
    /**
     * Drops the requests not yet decoded or delivered (releasing their
     * targets) and stops the loader thread, waiting only for the decode under
     * way.
     */
    ~TSTextureCache() override;

    /**
     * The texture of an image file, loading it on first use; null when the
     * file cannot be found, read or decoded, or the texture cannot be made.
     */
    TSTexture2D* addImage(const char* path);
    /**
     * The texture of a decoded image, cached under `key` (a file name made
     * a full path) when a key is given. Without a key the texture is not
     * cached and the caller owns its reference. Null when the texture
     * cannot be made.
     */
    TSTexture2D* addImage(TSImage* image, const char* key);
    /** A PVR file's texture, cached under the path as passed; null when it does not load. */
    TSTexture2D* addPVRImage(const char* path);
    /** An ETC1 file's texture, cached under the path as passed; null when it does not load. */
    TSTexture2D* addETCImage(const char* path);

    /**
     * Loads an image file on the loader thread; `callback` is then called on
     * `target` (retained meanwhile) with the texture, on the main thread.
     * A file already cached calls back at once. A name without an
     * extension the loader knows is taken as PNG or JPEG when its first
     * bytes say so. Requests that cannot be decoded are dropped: their
     * callback never runs.
     */
    void addImageAsync(const char* path, TSObject* target, CallFuncOSelector callback);
    /** Scheduled every frame while requests are pending: delivers one texture. */
    void addImageAsyncCallBack(float dt);

    /** The texture cached for a file name, or null. */
    TSTexture2D* textureForKey(const char* key);
    /**
     * The texture cached under exactly this key, or null: no search for a
     * file, so a texture made in memory (and cached under a name no search
     * path held) is found without touching the disk.
     */
    TSTexture2D* textureForCacheKey(const char* key);
    /** Forgets the texture of a file name (holders keep theirs); null does nothing. */
    void removeTextureForKey(const char* key);

    /**
     * The 2x2 white texture that sprites without a texture draw with, made
     * in memory on first use and cached under its own name (or the texture
     * already cached under that name); null when it cannot be made.
     */
    TSTexture2D* whiteTexture();

private:
    TSTextureCache(const TSTextureCache&) = delete;
    TSTextureCache& operator=(const TSTextureCache&) = delete;

    struct Loader;
    void startLoader();
    /** Ends a request's wait: releases its target and lowers the pending count. */
    void finishRequest();

    TSDictionary* m_textures;
    /** The loader thread with its queues; null until the first asynchronous request. */
    Loader* m_loader;
    /** Asynchronous requests not delivered (or dropped) yet. */
    int m_asyncRefCount;
    /**
     * The texture cached under the white texture's exact name, remembered so
     * that empty sprites need no lookup; forgotten whenever m_textures changes.
     */
    TSTexture2D* m_whiteTexture;
};

} // namespace tessera

#endif
