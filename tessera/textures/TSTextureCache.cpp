#include "textures/TSTextureCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "core/TSDictionary.h"
#include "core/TSScheduler.h"
#include "director/TSDirector.h"
#include "files/TSFileUtils.h"
#include "platform/TSThread.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"

namespace tessera {

namespace {

const char* const kWhiteTextureKey = "ts_2x2_white_image";

TSTextureCache* s_sharedTextureCache = nullptr;

/** One asynchronous request. */
struct AsyncStruct {
    std::string filename; // full path
    TSObject* target;     // retained while pending; may be null
    CallFuncOSelector selector;
};

/** One finished decode; a null image marks a request the loader dropped. */
struct ImageInfo {
    AsyncStruct* asyncStruct;
    TSImage* image;
    ImageFormat imageType;
};

std::string lowerCase(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

/** The format the loader thread takes from a path's name (case-sensitive), or false. */
bool loaderFormatForPath(const std::string& path, ImageFormat* format)
{
    if (contains(path, ".jpg") || contains(path, ".jpeg")) {
        *format = kImageFormatJPG;
    } else if (contains(path, ".png") || contains(path, ".PNG")) {
        *format = kImageFormatPNG;
    } else if (contains(path, ".tiff") || contains(path, ".TIFF")) {
        *format = kImageFormatTIFF;
    } else if (contains(path, ".webp") || contains(path, ".WEBP")) {
        *format = kImageFormatWEBP;
    } else {
        return false;
    }
    return true;
}

/**
 * PNG or JPEG by the first bytes of the file at path, for a name that tells
 * the loader nothing. Only a regular file is read, and the open never waits.
 */
bool loaderFormatForBytes(const std::string& path, ImageFormat* format)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    unsigned char head[8] = {};
    struct stat info;
    ssize_t got = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        got = ::read(fd, head, sizeof head);
    }
    ::close(fd);
    *format = got > 0 ? TSImage::formatOfData(head, static_cast<size_t>(got)) : kImageFormatUnknown;
    return *format != kImageFormatUnknown;
}

/**
 * The texture cached under `path` as given, or one made from the file by
 * `init` and cached under that path; null when it cannot be made.
 */
TSTexture2D* addTextureFromFile(TSDictionary* textures, const char* path, bool (TSTexture2D::*init)(const char*))
{
    if (!path) {
        return nullptr;
    }
    TSTexture2D* texture = static_cast<TSTexture2D*>(textures->objectForKey(path));
    if (texture) {
        return texture;
    }
    const std::string fullPath = TSFileUtils::sharedFileUtils()->fullPathForFilename(path);
    texture = new TSTexture2D();
    if (!(texture->*init)(fullPath.c_str())) {
        texture->release();
        return nullptr;
    }
    textures->setObject(texture, path);
    texture->autorelease();
    return texture;
}

} // namespace

/** The loader thread and what it shares with the main thread. */
struct TSTextureCache::Loader {
    std::deque<AsyncStruct*> requests;
    std::deque<ImageInfo*> results;
    std::mutex requestMutex;
    std::mutex resultMutex;
    std::mutex sleepMutex;
    std::condition_variable sleepCondition;
    bool quit = false;
    std::thread thread;

    void run();
};

// The loader touches only its queues (under their mutexes), the quit flag,
// the images it decodes and the files of full paths.
void TSTextureCache::Loader::run()
{
    for (;;) {
        PlatformThread thread;
        thread.createAutoreleasePool();

        AsyncStruct* request = nullptr;
        {
            // Checking for work and going to sleep happen under the sleep
            // mutex, which the requesters and the destructor hold to signal:
            // no wake-up is lost.
            std::unique_lock<std::mutex> sleep(sleepMutex);
            // A cache being destroyed wants nothing more decoded: what is
            // still queued is dropped there.
            if (quit) {
                break;
            }
            {
                std::lock_guard<std::mutex> lock(requestMutex);
                if (!requests.empty()) {
                    request = requests.front();
                    requests.pop_front();
                }
            }
            if (!request) {
                sleepCondition.wait(sleep);
                continue;
            }
        }

        ImageFormat format = kImageFormatUnknown;
        TSImage* image = nullptr;
        if (loaderFormatForPath(request->filename, &format) || loaderFormatForBytes(request->filename, &format)) {
            image = new TSImage();
            if (!image->initWithImageFileThreadSafe(request->filename.c_str(), format)) {
                image->release();
                image = nullptr;
            }
        }
        // Dropped requests travel back too, so that the main thread releases
        // their target and stops waiting for them.
        ImageInfo* info = new ImageInfo{request, image, format};
        std::lock_guard<std::mutex> lock(resultMutex);
        results.push_back(info);
    }
}

TSTextureCache* TSTextureCache::sharedTextureCache()
{
    if (!s_sharedTextureCache) {
        s_sharedTextureCache = new TSTextureCache();
    }
    return s_sharedTextureCache;
}

void TSTextureCache::purgeSharedTextureCache()
{
    TS_SAFE_RELEASE_NULL(s_sharedTextureCache);
}

TSTextureCache::TSTextureCache()
    : m_textures(new TSDictionary()), m_loader(nullptr), m_asyncRefCount(0), m_whiteTexture(nullptr)
{
}

TSTextureCache::~TSTextureCache()
{
    if (m_loader) {
        {
            std::lock_guard<std::mutex> sleep(m_loader->sleepMutex);
            m_loader->quit = true;
            m_loader->sleepCondition.notify_one();
        }
        // Requests not yet taken are dropped with their target's reference
        // at once: only the decode under way is waited for.
        std::deque<AsyncStruct*> dropped;
        {
            std::lock_guard<std::mutex> lock(m_loader->requestMutex);
            dropped.swap(m_loader->requests);
        }
        for (AsyncStruct* request : dropped) {
            TS_SAFE_RELEASE(request->target);
            delete request;
        }
        m_loader->thread.join();
        for (ImageInfo* info : m_loader->results) {
            TS_SAFE_RELEASE(info->asyncStruct->target);
            TS_SAFE_RELEASE(info->image);
            delete info->asyncStruct;
            delete info;
        }
        delete m_loader;
        m_loader = nullptr;
    }
    TS_SAFE_RELEASE(m_textures);
}

TSTexture2D* TSTextureCache::addImage(const char* path)
{
    if (!path) {
        return nullptr;
    }
    const std::string key = TSFileUtils::sharedFileUtils()->fullPathForFilename(path);
    if (key.empty()) {
        return nullptr;
    }
    TSTexture2D* texture = static_cast<TSTexture2D*>(m_textures->objectForKey(key));
    if (texture) {
        return texture;
    }

    const std::string lower = lowerCase(key);
    if (contains(lower, ".pvr")) {
        return addPVRImage(key.c_str());
    }
    if (contains(lower, ".pkm")) {
        return addETCImage(key.c_str());
    }
    ImageFormat format = kImageFormatUnknown;
    if (contains(lower, ".png")) {
        format = kImageFormatPNG;
    } else if (contains(lower, ".jpg") || contains(lower, ".jpeg")) {
        format = kImageFormatJPG;
    } else if (contains(lower, ".tif") || contains(lower, ".tiff")) {
        format = kImageFormatTIFF;
    } else if (contains(lower, ".webp")) {
        format = kImageFormatWEBP;
    }

    TSImage* image = new TSImage();
    if (image->initWithImageFile(key.c_str(), format)) {
        texture = new TSTexture2D();
        if (texture->initWithImage(image)) {
            m_whiteTexture = nullptr;
            m_textures->setObject(texture, key);
            texture->release();
        } else {
            // Nothing half-made is cached or handed out.
            texture->release();
            texture = nullptr;
        }
    }
    image->release();
    return texture;
}

TSTexture2D* TSTextureCache::addImage(TSImage* image, const char* key)
{
    if (!image) {
        return nullptr;
    }
    std::string fullKey;
    if (key) {
        fullKey = TSFileUtils::sharedFileUtils()->fullPathForFilename(key);
        TSTexture2D* cached = static_cast<TSTexture2D*>(m_textures->objectForKey(fullKey));
        if (cached) {
            return cached;
        }
    }
    TSTexture2D* texture = new TSTexture2D();
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    if (key) {
        m_whiteTexture = nullptr;
        m_textures->setObject(texture, fullKey);
        texture->autorelease();
    }
    return texture;
}

TSTexture2D* TSTextureCache::addPVRImage(const char* path)
{
    m_whiteTexture = nullptr;
    return addTextureFromFile(m_textures, path, &TSTexture2D::initWithPVRFile);
}

TSTexture2D* TSTextureCache::addETCImage(const char* path)
{
    m_whiteTexture = nullptr;
    return addTextureFromFile(m_textures, path, &TSTexture2D::initWithETCFile);
}

TSTexture2D* TSTextureCache::textureForKey(const char* key)
{
    if (!key) {
        return nullptr;
    }
    return static_cast<TSTexture2D*>(
        m_textures->objectForKey(TSFileUtils::sharedFileUtils()->fullPathForFilename(key)));
}

TSTexture2D* TSTextureCache::textureForCacheKey(const char* key)
{
    if (!key) {
        return nullptr;
    }
    return static_cast<TSTexture2D*>(m_textures->objectForKey(key));
}

void TSTextureCache::removeTextureForKey(const char* key)
{
    if (!key) {
        return;
    }
    m_whiteTexture = nullptr;
    m_textures->removeObjectForKey(TSFileUtils::sharedFileUtils()->fullPathForFilename(key));
}

TSTexture2D* TSTextureCache::whiteTexture()
{
    if (m_whiteTexture) {
        return m_whiteTexture;
    }
    // Made in memory and cached under the bare name while no file of that
    // name exists: found there, no file search is needed the next time.
    TSTexture2D* texture = textureForCacheKey(kWhiteTextureKey);
    if (texture) {
        m_whiteTexture = texture;
        return texture;
    }
    texture = textureForKey(kWhiteTextureKey);
    if (!texture) {
        static const unsigned char kWhite[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        TSImage* image = new TSImage();
        if (image->initWithImageData(kWhite, sizeof(kWhite), kImageFormatRawData, 2, 2, 8)) {
            texture = addImage(image, kWhiteTextureKey);
        }
        image->release();
    }
    return texture;
}

void TSTextureCache::startLoader()
{
    m_loader = new Loader();
    Loader* loader = m_loader;
    m_loader->thread = std::thread([loader]() { loader->run(); });
}

void TSTextureCache::addImageAsync(const char* path, TSObject* target, CallFuncOSelector callback)
{
    if (!path) {
        return;
    }
    TSFileUtils* fileUtils = TSFileUtils::sharedFileUtils();
    const std::string key = fileUtils->fullPathForFilename(path);
    if (key.empty()) {
        return;
    }
    TSTexture2D* texture = static_cast<TSTexture2D*>(m_textures->objectForKey(key));
    if (texture) {
        if (target && callback) {
            (target->*callback)(texture);
        }
        return;
    }
    // The loader reads full paths only: a name the search paths cannot
    // resolve would make it consult the file utilities' shared state.
    if (!fileUtils->isAbsolutePath(key)) {
        return;
    }

    if (!m_loader) {
        startLoader();
    }
    if (m_asyncRefCount == 0) {
        TSDirector::sharedDirector()->getScheduler()->scheduleSelector(
            static_cast<ScheduleSelector>(&TSTextureCache::addImageAsyncCallBack), this, 0, false);
    }
    ++m_asyncRefCount;

    TS_SAFE_RETAIN(target);
    AsyncStruct* request = new AsyncStruct{key, target, callback};
    {
        std::lock_guard<std::mutex> lock(m_loader->requestMutex);
        m_loader->requests.push_back(request);
    }
    std::lock_guard<std::mutex> sleep(m_loader->sleepMutex);
    m_loader->sleepCondition.notify_one();
}

void TSTextureCache::finishRequest()
{
    --m_asyncRefCount;
    if (m_asyncRefCount == 0) {
        TSDirector::sharedDirector()->getScheduler()->unscheduleSelector(
            static_cast<ScheduleSelector>(&TSTextureCache::addImageAsyncCallBack), this);
    }
}

void TSTextureCache::addImageAsyncCallBack(float)
{
    if (!m_loader) {
        return;
    }
    // Dropped requests are settled on the way; at most one texture is made per frame.
    for (;;) {
        ImageInfo* info = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_loader->resultMutex);
            if (m_loader->results.empty()) {
                return;
            }
            info = m_loader->results.front();
            m_loader->results.pop_front();
        }
        AsyncStruct* request = info->asyncStruct;
        TSImage* image = info->image;
        bool delivered = false;
        if (image) {
            TSTexture2D* texture = new TSTexture2D();
            if (texture->initWithImage(image)) {
                m_whiteTexture = nullptr;
                m_textures->setObject(texture, request->filename);
                texture->autorelease();
                if (request->target && request->selector) {
                    (request->target->*request->selector)(texture);
                }
                delivered = true;
            } else {
                texture->release();
            }
            image->release();
        }
        TS_SAFE_RELEASE(request->target);
        delete request;
        delete info;
        // The last request unschedules this callback, which may release the
        // cache itself: nothing is touched after that.
        const bool last = m_asyncRefCount == 1;
        finishRequest();
        if (delivered || last) {
            return;
        }
    }
}

} // namespace tessera
