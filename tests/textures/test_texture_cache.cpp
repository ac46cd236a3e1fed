#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RealFileUtils.h"
#include "TempFolder.h"
#include "TextureTestFixture.h"
#include "core/TSScheduler.h"
#include "director/TSDirector.h"
#include "files/TSFileUtils.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera_test;

namespace {

/** Records the textures handed to it and the thread that handed them. */
class Receiver : public TSObject {
public:
    void loaded(TSObject* texture)
    {
        textures.push_back(static_cast<TSTexture2D*>(texture));
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
    }
    std::vector<TSTexture2D*> textures;
    bool onMainThread = true;
    std::thread::id mainThread = std::this_thread::get_id();
};

const CallFuncOSelector kLoaded = static_cast<CallFuncOSelector>(&Receiver::loaded);

class TextureCache : public TextureTestFixture {
protected:
    void TearDown() override
    {
        TSFileUtils::sharedFileUtils()->setSearchPaths({});
        TextureTestFixture::TearDown();
    }

    static void frame() { TSDirector::sharedDirector()->getScheduler()->update(1.0f / 60); }

    /** Steps frames until `done` holds (or about five seconds pass). */
    template <typename Done>
    static bool stepUntil(Done done)
    {
        for (int i = 0; i < 500 && !done(); ++i) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    TSTextureCache* cache() { return TSTextureCache::sharedTextureCache(); }
};

} // namespace

TEST_F(TextureCache, LoadsAFileOncePerFullPath)
{
    TSFileUtils::sharedFileUtils()->addSearchPath((std::string(TESSERA_TEST_DATA_DIR) + "/textures/").c_str());
    TSTexture2D* byName = cache()->addImage("quadrants_16x16.png");
    ASSERT_NE(nullptr, byName);
    EXPECT_EQ(byName, cache()->addImage(texturePath("quadrants_16x16.png").c_str()));
    EXPECT_EQ(byName, cache()->textureForKey("quadrants_16x16.png"));
    // A file's texture is cached under its full path, not the name given.
    EXPECT_EQ(nullptr, cache()->textureForCacheKey("quadrants_16x16.png"));
    EXPECT_EQ(byName, cache()->textureForCacheKey(texturePath("quadrants_16x16.png").c_str()));
    EXPECT_NE(byName, cache()->addImage("quadrants_copy.png"));
    EXPECT_EQ(16u, byName->getPixelsWide());
    EXPECT_TRUE(byName->hasPremultipliedAlpha());
    // The upper-case extension is found by the synchronous path.
    EXPECT_NE(nullptr, cache()->addImage("QUADRANTS.PNG"));
    EXPECT_NE(nullptr, cache()->addImage("quadrants.JPG"));
}

TEST_F(TextureCache, FailuresGiveNullAndCacheNothing)
{
    EXPECT_EQ(nullptr, cache()->addImage(static_cast<const char*>(nullptr)));
    EXPECT_EQ(nullptr, cache()->addImage(texturePath("no_such_file.png").c_str()));
    EXPECT_EQ(nullptr, cache()->addImage(texturePath("not_an_image.png").c_str()));
    EXPECT_EQ(nullptr, cache()->textureForKey(texturePath("not_an_image.png").c_str()));
    // Missing PVR (also compressed) and ETC files.
    EXPECT_EQ(nullptr, cache()->addImage(texturePath("sheet.pvr.tsz").c_str()));
    EXPECT_EQ(nullptr, cache()->addETCImage(texturePath("image.pkm").c_str()));
    EXPECT_EQ(nullptr, cache()->addImage(texturePath("image.pkm").c_str()));

    // A texture that cannot be made (larger than GL allows) is neither cached nor returned.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize + 1 <= kImageMaxDimension) {
        const std::vector<unsigned char> row(static_cast<size_t>(maxSize + 1) * 4, 0);
        TSImage* image = new TSImage();
        ASSERT_TRUE(image->initWithImageData(row.data(), static_cast<long>(row.size()), kImageFormatRawData,
                                             maxSize + 1, 1, 8));
        EXPECT_EQ(nullptr, cache()->addImage(image, "too_wide"));
        EXPECT_EQ(nullptr, cache()->textureForKey("too_wide"));
        image->release();
    }
}

TEST_F(TextureCache, ImagesAreCachedUnderTheirKey)
{
    const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                     255, 255, 255, 255, 255, 255, 255, 255};
    TSImage* image = new TSImage();
    ASSERT_TRUE(image->initWithImageData(white, 16, kImageFormatRawData, 2, 2, 8));
    TSTexture2D* keyed = cache()->addImage(image, "white_key");
    ASSERT_NE(nullptr, keyed);
    EXPECT_EQ(keyed, cache()->addImage(image, "white_key"));
    EXPECT_EQ(keyed, cache()->textureForKey("white_key"));
    // A key no file answers to is also found as it stands, with no file search.
    EXPECT_EQ(keyed, cache()->textureForCacheKey("white_key"));
    EXPECT_EQ(nullptr, cache()->textureForCacheKey("other_key"));
    EXPECT_EQ(nullptr, cache()->textureForCacheKey(nullptr));
    // Without a key the caller owns the only reference.
    TSTexture2D* owned = cache()->addImage(image, nullptr);
    ASSERT_NE(nullptr, owned);
    EXPECT_EQ(1u, owned->retainCount());
    owned->release();
    image->release();
}

TEST_F(TextureCache, RemovalReleasesOnlyTheCachesReference)
{
    cache()->removeTextureForKey(nullptr);
    const std::string path = texturePath("quadrants_16x16.png");
    TSTexture2D* texture = cache()->addImage(path.c_str());
    ASSERT_NE(nullptr, texture);
    texture->retain(); // another holder
    cache()->removeTextureForKey(path.c_str());
    EXPECT_EQ(nullptr, cache()->textureForKey(path.c_str()));
    EXPECT_EQ(1u, texture->retainCount());
    EXPECT_NE(0u, texture->getName());
    TSTexture2D* reloaded = cache()->addImage(path.c_str());
    EXPECT_NE(texture, reloaded);
    texture->release();
}

TEST_F(TextureCache, AsyncLoadsArriveInOrderOnTheMainThread)
{
    Receiver* receiver = new Receiver();
    const std::string a = texturePath("quadrants_async_a.png");
    const std::string b = texturePath("quadrants_async_b.png");
    const std::string c = texturePath("quadrants_async_c.png");
    for (const std::string& path : {a, b, c})
        cache()->addImageAsync(path.c_str(), receiver, kLoaded);
    EXPECT_EQ(4u, receiver->retainCount()); // one per pending request

    // Let the loader decode all three, then deliver one per frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (size_t expected = 1; expected <= 3; ++expected) {
        ASSERT_TRUE(stepUntil([&] { return receiver->textures.size() >= expected; }));
        EXPECT_EQ(expected, receiver->textures.size());
    }
    EXPECT_TRUE(receiver->onMainThread);
    EXPECT_EQ(cache()->textureForKey(a.c_str()), receiver->textures[0]);
    EXPECT_EQ(cache()->textureForKey(b.c_str()), receiver->textures[1]);
    EXPECT_EQ(cache()->textureForKey(c.c_str()), receiver->textures[2]);
    EXPECT_EQ(1u, receiver->retainCount());
    // The callback is unscheduled: the scheduler let go of the cache.
    EXPECT_EQ(1u, cache()->retainCount());

    // A cached file calls back at once.
    cache()->addImageAsync(a.c_str(), receiver, kLoaded);
    EXPECT_EQ(4u, receiver->textures.size());
    receiver->release();
}

TEST_F(TextureCache, DroppedAsyncRequestsReleaseTheirTarget)
{
    Receiver* receiver = new Receiver();
    // Undecodable, a name the loader does not know on bytes of no image, missing.
    cache()->addImageAsync(texturePath("not_an_image.png").c_str(), receiver, kLoaded);
    cache()->addImageAsync(texturePath("make_images.py").c_str(), receiver, kLoaded);
    cache()->addImageAsync(texturePath("no_such_file.png").c_str(), receiver, kLoaded);
    // A request without a target still caches its texture.
    const std::string good = texturePath("quadrants_async_a.png");
    cache()->addImageAsync(good.c_str(), nullptr, nullptr);
    ASSERT_TRUE(stepUntil([&] { return cache()->retainCount() == 1; }));
    EXPECT_TRUE(receiver->textures.empty());
    EXPECT_EQ(1u, receiver->retainCount());
    EXPECT_NE(nullptr, cache()->textureForKey(good.c_str()));
    receiver->release();
}

TEST_F(TextureCache, AsyncLoadsKnowPngAndJpegByTheirBytesWhateverTheNameAndDecodeOffTheMainThread)
{
    TempFolder folder;
    std::ifstream png(texturePath("quadrants_16x16.png"), std::ios::binary);
    const std::string bare = folder.write(
        "quadrants", std::string(std::istreambuf_iterator<char>(png), std::istreambuf_iterator<char>()));
    const std::string capitals = texturePath("quadrants.JPG");
    const unsigned long decodes = TSImage::decodesOnThisThread();
    Receiver* receiver = new Receiver();
    cache()->addImageAsync(bare.c_str(), receiver, kLoaded);
    cache()->addImageAsync(capitals.c_str(), receiver, kLoaded);
    ASSERT_TRUE(stepUntil([&] { return receiver->textures.size() == 2; }));
    EXPECT_EQ(cache()->textureForKey(bare.c_str()), receiver->textures[0]);
    EXPECT_EQ(cache()->textureForKey(capitals.c_str()), receiver->textures[1]);
    for (TSTexture2D* texture : receiver->textures)
        EXPECT_EQ(texture->getPixelsWide(), 16u);
    EXPECT_EQ(TSImage::decodesOnThisThread(), decodes);
    receiver->release();
}

TEST_F(TextureCache, ANewCacheAfterAPurgeHasItsOwnLoader)
{
    Receiver* first = new Receiver();
    Receiver* second = new Receiver();
    cache()->addImageAsync(texturePath("quadrants_async_a.png").c_str(), first, kLoaded);
    TSTextureCache::purgeSharedTextureCache(); // still scheduled: alive until it delivers
    cache()->addImageAsync(texturePath("quadrants_async_b.png").c_str(), second, kLoaded);
    ASSERT_TRUE(stepUntil([&] { return first->textures.size() == 1 && second->textures.size() == 1; }));
    EXPECT_EQ(cache()->textureForKey(texturePath("quadrants_async_b.png").c_str()), second->textures[0]);
    EXPECT_EQ(nullptr, cache()->textureForKey(texturePath("quadrants_async_a.png").c_str()));
    first->release();
    second->release();
}

TEST_F(TextureCache, DestroyingACacheJoinsTheLoaderAndDropsPendingRequests)
{
    Receiver* receiver = new Receiver();
    TSTextureCache* own = new TSTextureCache();
    own->addImageAsync(texturePath("quadrants_async_a.png").c_str(), receiver, kLoaded);
    own->addImageAsync(texturePath("quadrants_async_b.png").c_str(), receiver, kLoaded);
    EXPECT_EQ(3u, receiver->retainCount());
    TSDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(own);
    own->release();
    EXPECT_EQ(1u, receiver->retainCount());
    EXPECT_TRUE(receiver->textures.empty());
    receiver->release();
}

namespace {

/**
 * File utilities that read real files but hold the first read until opened,
 * so that a test knows the loader is in the middle of a decode; they count
 * the reads.
 */
class GatedFileUtils : public RealFileUtils {
public:
    /** Made the shared instance (purgeFileUtils deletes it). */
    static GatedFileUtils* install() { return installShared<GatedFileUtils>(); }

    unsigned char* getFileData(const char* fileName, const char* mode, unsigned long* size) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (++m_reads == 1) {
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_open; });
            }
        }
        return TSFileUtils::getFileData(fileName, mode, size);
    }

    void waitForFirstRead()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_reads > 0; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    int reads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_reads = 0;
    bool m_open = false;
};

/** A request's target that tells when the request lets go of it. */
class Witness : public TSObject {
public:
    explicit Witness(std::function<void()> onGone) : m_onGone(std::move(onGone)) {}
    ~Witness() override { m_onGone(); }

private:
    std::function<void()> m_onGone;
};

} // namespace

TEST_F(TextureCache, DestroyingACacheWaitsOnlyForTheDecodeUnderWay)
{
    GatedFileUtils* files = GatedFileUtils::install();
    std::mutex mutex;
    std::condition_variable changed;
    bool witnessGone = false;
    auto* witness = new Witness([&] {
        std::lock_guard<std::mutex> lock(mutex);
        witnessGone = true;
        changed.notify_all();
    });

    TSTextureCache* own = new TSTextureCache();
    const std::string path = texturePath("quadrants_async_a.png");
    own->addImageAsync(path.c_str(), nullptr, nullptr);
    own->addImageAsync(path.c_str(), witness, nullptr);
    witness->release(); // the pending request holds it alone
    for (int i = 0; i < 3; ++i)
        own->addImageAsync(path.c_str(), nullptr, nullptr);
    files->waitForFirstRead(); // the loader decodes the first request

    // The first decode finishes once the queued requests are dropped (or,
    // should they never be, after a while, to keep the test from hanging).
    bool droppedFirst = false;
    std::thread opener([&] {
        std::unique_lock<std::mutex> lock(mutex);
        droppedFirst = changed.wait_for(lock, std::chrono::seconds(10), [&] { return witnessGone; });
        lock.unlock();
        files->open();
    });
    TSDirector::sharedDirector()->getScheduler()->unscheduleAllForTarget(own);
    own->release();
    opener.join();

    EXPECT_TRUE(droppedFirst);
    EXPECT_EQ(1, files->reads());
    TSFileUtils::purgeFileUtils();
}
