/*
 * Runs the engine's frame cycle and holds the state shared by every frame: the scene stack, the
 * running and pending scenes, the clock and the window size. A timer tick enters through mainLoop,
 * which either tears the director down or draws a frame and then pops the autorelease pool. Scene
 * operations only edit the stack and record a pending scene; setNextScene performs the switch
 * inside the next drawn frame. A view has to be bound before window sizes, projection and
 * statistics labels mean anything. Shutdown is deferred in the same way: end sets a flag, and the
 * next tick runs purgeDirector, which gives up the director's own reference.
 */
#include "director/TSDirector.h"

#include <GLES2/gl2.h>
#include <cstdio>
#include <cstring>

#include "actions/TSActionManager.h"
#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSScheduler.h"
#include "director/TSConfiguration.h"
#include "director/TSStatsImage.h"
#include "draw/tsDrawingPrimitives.h"
#include "files/TSFileUtils.h"
#include "files/TSUserDefault.h"
#include "input/TSKeypadDispatcher.h"
#include "input/TSTouchDispatcher.h"
#include "labels/TSLabelAtlas.h"
#include "labels/TSLabelBMFont.h"
#include "math/GL/matrix.h"
#include "math/mat4.h"
#include "platform/linux/TSAccelerometer.h"
#include "platform/linux/TSApplication.h"
#include "platform/linux/TSEGLView.h"
#include "platform/linux/TSMainLoop.h"
#include "scene/TSScene.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "sprites/TSAnimationCache.h"
#include "sprites/TSSpriteFrameCache.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"
#include "textures/tsTextureTypes.h"

namespace tessera {

unsigned int tsDrawCallCounter = 0;

namespace {

TSDirector* s_sharedDirector = nullptr;

constexpr const char* kStatsTextureKey = "ts_fps_images";
constexpr int kStatsTextLength = 10;

/** Seconds from `last` to `now`, in single precision. */
float secondsBetween(const tsTimeValue& last, const tsTimeValue& now)
{
    // Seconds and microseconds are subtracted as integers before the conversion, because a float
    // cannot hold a whole epoch time with sub-second precision. The second term may be negative:
    // from 10 s 900000 us to 11 s 100000 us gives 1 - 0.8 = 0.2.
    return static_cast<float>(now.seconds - last.seconds) +
           static_cast<float>(now.microseconds - last.microseconds) / 1000000.0f;
}

/** The frame timer's tick: the director of the moment draws its frame. */
void displayLinkTick()
{
    // The frame callback stays installed after the director is destroyed. The destructor clears
    // the pointer, so later ticks do nothing here.
    if (s_sharedDirector)
        s_sharedDirector->mainLoop();
}

} // namespace

// ---------------------------------------------------------------------------
// Creation and shutdown

TSDirector* TSDirector::sharedDirector()
{
    if (!s_sharedDirector) {
        // Stored before init, so that code run from init may ask for it.
        s_sharedDirector = new TSDisplayLinkDirector();
        s_sharedDirector->init();
    }
    return s_sharedDirector;
}

// Gives every pointer a null value, so the destructor can run even on a director whose init was
// never called. The real services are created in init.
TSDirector::TSDirector()
    : m_scheduler(nullptr), m_actionManager(nullptr), m_touchDispatcher(nullptr), m_keypadDispatcher(nullptr),
      m_accelerometer(nullptr), m_deltaTime(0.0f), m_purgeDirectorInNextLoop(false), m_openGLView(nullptr),
      m_animationInterval(1.0 / 60), m_oldAnimationInterval(1.0 / 60), m_displayStats(false), m_accumDt(0.0f),
      m_frameRate(0.0f), m_fpsLabel(nullptr), m_spfLabel(nullptr), m_drawsLabel(nullptr), m_paused(false),
      m_totalFrames(0), m_frames(0), m_secondsPerFrame(0.0f), m_runningScene(nullptr), m_nextScene(nullptr),
      m_sendCleanupToScene(false), m_scenesStack(nullptr), m_lastUpdate(nullptr), m_projection(kProjectionDefault),
      m_winSizeInPoints(), m_contentScaleFactor(1.0f), m_fpsText(nullptr)
{
}

// Settings are read first, since the intervals and the projection they set are used once animation
// starts and a view is bound. The services follow, and the pool pushed last is the one the
// destructor pops.
bool TSDirector::init()
{
    setDefaultValues();

    m_runningScene = nullptr;
    m_nextScene = nullptr;
    m_scenesStack = new TSArray();
    m_scenesStack->initWithCapacity(1);

    m_totalFrames = 0;
    m_frames = 0;
    m_accumDt = 0.0f;
    m_frameRate = 0.0f;
    m_fpsLabel = nullptr;
    m_spfLabel = nullptr;
    m_drawsLabel = nullptr;
    m_secondsPerFrame = 0.0f;
    m_fpsText = new char[kStatsTextLength]();
    // startAnimation overwrites this zero time with the current time, so the first frame after
    // runWithScene does not measure its delta from the epoch.
    m_lastUpdate = new tsTimeValue{0, 0};

    m_paused = false;
    m_purgeDirectorInNextLoop = false;
    m_winSizeInPoints = TSSize(0.0f, 0.0f);
    m_openGLView = nullptr;
    m_contentScaleFactor = 1.0f;

    m_scheduler = new TSScheduler();
    m_actionManager = new TSActionManager();
    // Actions step before every other per-frame update.
    m_scheduler->scheduleUpdateForTarget(m_actionManager, kSchedulerPrioritySystem, false);

    m_touchDispatcher = new TSTouchDispatcher();
    m_touchDispatcher->init();
    m_keypadDispatcher = new TSKeypadDispatcher();
    m_accelerometer = new Accelerometer();

    AutoreleasePoolManager::sharedPoolManager()->push();
    return true;
}

// Each setting has a fallback for a missing key. A projection or pixel format name that matches
// none of the exact, case-sensitive strings leaves the current value alone, which for the
// projection is the constructor's 3D default.
void TSDirector::setDefaultValues()
{
    TSConfiguration* conf = TSConfiguration::sharedConfiguration();

    const double fps = conf->getNumber("tessera.fps", 60);
    // The configuration speaks of frames per second but the timer takes seconds: 60 becomes about
    // 0.0167. The saved interval gets the same value, so both start out equal.
    m_oldAnimationInterval = m_animationInterval = 1.0 / fps;

    m_displayStats = conf->getBool("tessera.display_fps", false);

    const char* projection = conf->getCString("tessera.gl.projection", "3d");
    if (std::strcmp(projection, "3d") == 0)
        m_projection = kProjection3D;
    else if (std::strcmp(projection, "2d") == 0)
        m_projection = kProjection2D;
    else if (std::strcmp(projection, "custom") == 0)
        m_projection = kProjectionCustom;

    const char* pixelFormat = conf->getCString("tessera.texture.pixel_format_for_png", "rgba8888");
    if (std::strcmp(pixelFormat, "rgba8888") == 0)
        TSTexture2D::setDefaultAlphaPixelFormat(kTexturePixelFormatRGBA8888);
    else if (std::strcmp(pixelFormat, "rgba4444") == 0)
        TSTexture2D::setDefaultAlphaPixelFormat(kTexturePixelFormatRGBA4444);
    else if (std::strcmp(pixelFormat, "rgba5551") == 0)
        TSTexture2D::setDefaultAlphaPixelFormat(kTexturePixelFormatRGB5A1);

    TSTexture2D::setPVRImagesHavePremultipliedAlpha(
        conf->getBool("tessera.texture.pvrv2_has_alpha_premultiplied", false));
}

TSDirector::~TSDirector()
{
    TS_SAFE_RELEASE(m_fpsLabel);
    TS_SAFE_RELEASE(m_spfLabel);
    TS_SAFE_RELEASE(m_drawsLabel);
    TS_SAFE_RELEASE(m_runningScene);
    TS_SAFE_RELEASE(m_scenesStack);
    TS_SAFE_RELEASE(m_scheduler);
    TS_SAFE_RELEASE(m_actionManager);
    // The view is not owned and may outlive this object. Its delegate is cleared only if it is
    // still this dispatcher, so a delegate installed by someone else survives, and it is cleared
    // before the dispatcher is released.
    if (m_openGLView && m_openGLView->getTouchDelegate() == m_touchDispatcher)
        m_openGLView->setTouchDelegate(nullptr);
    // Objects the pool frees below may still ask for these (a component
    // leaving its dying node unregisters its input): they find none.
    TS_SAFE_RELEASE_NULL(m_touchDispatcher);
    TS_SAFE_RELEASE_NULL(m_keypadDispatcher);
    delete m_accelerometer;
    m_accelerometer = nullptr;

    // Balances the push made in init.
    AutoreleasePoolManager::sharedPoolManager()->pop();
    AutoreleasePoolManager::purgePoolManager();

    delete m_lastUpdate;
    delete[] m_fpsText;

    // The check keeps the destruction of one director from clearing a pointer that already refers
    // to another.
    if (s_sharedDirector == this)
        s_sharedDirector = nullptr;
}

// Only raises a flag, so it can be called from scene code in the middle of a frame: that frame
// finishes, and the teardown starts at the next tick with no scene callback on the call stack.
void TSDirector::end()
{
    m_purgeDirectorInNextLoop = true;
}

// Takes everything apart in dependency order and ends by releasing the director itself. Callers
// must not touch the object afterwards, as that release may destroy it.
void TSDirector::purgeDirector()
{
    // Timers and touch delegates go first, so nothing is dispatched into a scene that is already
    // leaving.
    getScheduler()->unscheduleAll();
    m_touchDispatcher->removeAllDelegates();

    if (m_runningScene) {
        // The same leave sequence as a scene switch, but cleanup is unconditional: the stack is
        // about to be emptied, so no scene can come back.
        m_runningScene->onExitTransitionStarting();
        m_runningScene->onExit();
        m_runningScene->cleanup();
        m_runningScene->release();
    }
    m_runningScene = nullptr;
    m_nextScene = nullptr;
    m_scenesStack->removeAllObjects();

    stopAnimation();

    // The labels draw from a texture held in the texture cache, so they are released before that
    // cache is purged.
    TS_SAFE_RELEASE_NULL(m_fpsLabel);
    TS_SAFE_RELEASE_NULL(m_spfLabel);
    TS_SAFE_RELEASE_NULL(m_drawsLabel);

    TSLabelBMFont::purgeCachedData();
    tsDrawFree();
    TSAnimationCache::purgeSharedAnimationCache();
    TSSpriteFrameCache::purgeSharedSpriteFrameCache();
    TSTextureCache::purgeSharedTextureCache();
    TSShaderCache::purgeSharedShaderCache();
    // User defaults save what is left through the file utilities: they go first.
    UserDefault::purgeSharedUserDefault();
    TSFileUtils::purgeFileUtils();
    TSConfiguration::purgeConfiguration();
    tsGLInvalidateStateCache();

    if (m_openGLView) {
        // The view outlives the director: it must not keep the dispatcher
        // that is about to be destroyed as its touch delegate.
        m_openGLView->setTouchDelegate(nullptr);
        m_openGLView->end();
        m_openGLView = nullptr;
    }

    // Drops the reference that came from the new in sharedDirector. If it was the last one, the
    // destructor runs here and clears the shared pointer, and a later sharedDirector call builds a
    // fresh director.
    release();
}

uint32_t TSDirector::getClassTypeInfo()
{
    // The string is the Itanium C++ ABI spelling of tessera::TSDirector, with the name lengths 7
    // and 10 in it. It is hashed once, on the first call, and TSDisplayLinkDirector does not
    // override this method, so it reports the same id.
    static const uint32_t id = tsHashTypeName("N7tessera10TSDirectorE");
    return id;
}

// ---------------------------------------------------------------------------
// Owned services

TSScheduler* TSDirector::getScheduler()
{
    return m_scheduler;
}

void TSDirector::setScheduler(TSScheduler* scheduler)
{
    if (m_scheduler != scheduler) {
        // The new object is retained before the old one is released, in case the old one holds the
        // last other reference to it. Null is accepted here, but drawScene calls the scheduler
        // without a check unless paused.
        TS_SAFE_RETAIN(scheduler);
        TS_SAFE_RELEASE(m_scheduler);
        m_scheduler = scheduler;
    }
}

TSActionManager* TSDirector::getActionManager()
{
    return m_actionManager;
}

void TSDirector::setActionManager(TSActionManager* actionManager)
{
    if (m_actionManager != actionManager) {
        TS_SAFE_RETAIN(actionManager);
        TS_SAFE_RELEASE(m_actionManager);
        m_actionManager = actionManager;
    }
}

TSTouchDispatcher* TSDirector::getTouchDispatcher()
{
    return m_touchDispatcher;
}

void TSDirector::setTouchDispatcher(TSTouchDispatcher* touchDispatcher)
{
    if (m_touchDispatcher != touchDispatcher) {
        TS_SAFE_RETAIN(touchDispatcher);
        TS_SAFE_RELEASE(m_touchDispatcher);
        m_touchDispatcher = touchDispatcher;
        // The view hands its touches to the dispatcher of the moment, never to a released one.
        if (m_openGLView)
            m_openGLView->setTouchDelegate(m_touchDispatcher);
    }
}

TSKeypadDispatcher* TSDirector::getKeypadDispatcher()
{
    return m_keypadDispatcher;
}

void TSDirector::setKeypadDispatcher(TSKeypadDispatcher* keypadDispatcher)
{
    // There is no equality test as in the other setters. Retaining first makes that harmless: when
    // the same object is passed, its count goes up and then down again without reaching zero.
    TS_SAFE_RETAIN(keypadDispatcher);
    TS_SAFE_RELEASE(m_keypadDispatcher);
    m_keypadDispatcher = keypadDispatcher;
}

Accelerometer* TSDirector::getAccelerometer()
{
    return m_accelerometer;
}

// Takes ownership of the pointer, which must come from new because it is later destroyed with
// delete. The comparison matters: without it, passing the current object would delete it and then
// store the dead pointer.
void TSDirector::setAccelerometer(Accelerometer* accelerometer)
{
    if (m_accelerometer != accelerometer) {
        delete m_accelerometer;
        m_accelerometer = accelerometer;
    }
}

float TSDirector::getDeltaTime()
{
    return m_deltaTime;
}

// ---------------------------------------------------------------------------
// Frame

void TSDirector::calculateDeltaTime()
{
    tsTimeValue now{0, 0};
    if (tsGetTimeOfDay(&now, nullptr) != 0) {
        // If the clock cannot be read, the frame counts as taking no time and m_lastUpdate keeps
        // its old value, so the next successful reading covers the whole gap.
        m_deltaTime = 0.0f;
        return;
    }
    m_deltaTime = secondsBetween(*m_lastUpdate, now);
    // The system time can be set back between frames, which would give a negative step. That step
    // becomes 0, and the new time is still stored, so the following frame measures normally.
    if (!(m_deltaTime > 0.0f))
        m_deltaTime = 0.0f;
    *m_lastUpdate = now;
}

// The scheduler runs before the switch, so a scene requested by an update callback appears in this
// same frame, yet the old scene is not torn down while callbacks are still running. While paused,
// scheduler updates stop but switching, drawing and presentation go on.
void TSDirector::drawScene()
{
    calculateDeltaTime();

    if (!m_paused)
        m_scheduler->update(m_deltaTime);

    tsGLClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (m_nextScene)
        setNextScene();

    // The push and pop bracket the scene and the statistics, so transforms applied while drawing
    // do not leak into the next frame.
    mxGLPushMatrix();
    if (m_runningScene)
        m_runningScene->visit();
    if (m_displayStats)
        showStats();
    mxGLPopMatrix();

    ++m_totalFrames;

    if (m_openGLView)
        m_openGLView->swapBuffers();

    // m_lastUpdate was set at the start of this frame, so this measures the work from there
    // through the buffer swap, not the time from one frame to the next. With updates and drawing
    // taking 4 ms and the swap 2 ms, the value is 0.006.
    if (m_displayStats) {
        tsTimeValue now{0, 0};
        if (tsGetTimeOfDay(&now, nullptr) == 0)
            m_secondsPerFrame = secondsBetween(*m_lastUpdate, now);
    }
}

// Must be called with a pending scene, as drawScene does. The old scene leaves completely before
// the new one enters, so the two are never active together.
void TSDirector::setNextScene()
{
    // Back to the scene on screen (a push undone by a pop, a scene replaced
    // by itself): it stays as it is, timers and actions included.
    if (m_nextScene == m_runningScene) {
        m_nextScene = nullptr;
        return;
    }
    // This engine has no transition scenes: every switch is immediate.
    if (m_runningScene) {
        m_runningScene->onExitTransitionStarting();
        m_runningScene->onExit();
        // Decided by the stack, not by the last scene operation alone: a
        // scene still on it comes back later with its state, and one that
        // has left it is gone for good, whatever order the operations of
        // the frame came in.
        if (!m_scenesStack->containsObject(m_runningScene))
            m_runningScene->cleanup();
        m_runningScene->release();
    }
    m_runningScene = m_nextScene;
    // The director's own reference to the scene on screen, separate from the stack. It is dropped
    // at the next switch, in purgeDirector or in the destructor.
    m_runningScene->retain();
    // Cleared before the enter callbacks: a scene that requests another one from onEnter sets this
    // field again, and clearing it afterwards would lose that request.
    m_nextScene = nullptr;

    m_runningScene->onEnter();
    m_runningScene->onEnterTransitionFinished();
}

// The text changes only after more than half a second of accumulated delta time, which keeps it
// readable and averages the rate: 31 frames over 0.517 s show as about 60.0. The labels themselves
// are drawn on every call.
void TSDirector::showStats()
{
    ++m_frames;
    m_accumDt += m_deltaTime;

    if (m_fpsLabel && m_spfLabel && m_drawsLabel) {
        if (m_accumDt > 0.5f) {
            std::snprintf(m_fpsText, kStatsTextLength, "%.3f", m_secondsPerFrame);
            m_spfLabel->setString(m_fpsText);
            m_frameRate = static_cast<float>(m_frames) / m_accumDt;
            m_frames = 0;
            m_accumDt = 0.0f;
            std::snprintf(m_fpsText, kStatsTextLength, "%.1f", m_frameRate);
            m_fpsLabel->setString(m_fpsText);
            // Nine digits fill the text buffer.
            const unsigned long draws = tsDrawCallCounter < 999999999u ? tsDrawCallCounter : 999999999u;
            std::snprintf(m_fpsText, kStatsTextLength, "%4lu", draws);
            m_drawsLabel->setString(m_fpsText);
        }
        m_drawsLabel->visit();
        m_fpsLabel->visit();
        m_spfLabel->visit();
    }

    // Reset on each call, after the labels have been drawn, so their own draw calls are left out
    // and the next count starts with the next frame.
    tsDrawCallCounter = 0;
}

// Can be called again: existing labels and their cached texture are dropped first, so that
// addImage under the same key does not meet the old entry.
void TSDirector::createStatsLabel()
{
    if (m_fpsLabel || m_spfLabel || m_drawsLabel) {
        TS_SAFE_RELEASE_NULL(m_fpsLabel);
        TS_SAFE_RELEASE_NULL(m_spfLabel);
        TS_SAFE_RELEASE_NULL(m_drawsLabel);
        TSTextureCache::sharedTextureCache()->removeTextureForKey(kStatsTextureKey);
        TSFileUtils::sharedFileUtils()->purgeCachedEntries();
    }

    // The default pixel format is shared by all textures, so it is changed only while this image
    // is loaded and the labels are built. Both the failure path and the normal path must put it
    // back.
    const TexturePixelFormat savedFormat = TSTexture2D::getDefaultAlphaPixelFormat();
    TSTexture2D::setDefaultAlphaPixelFormat(kTexturePixelFormatRGBA4444);

    auto* image = new TSImage();
    if (!image->initWithImageData(tsFPSImageData(), tsFPSImageLength(), kImageFormatUnknown, 0, 0, 8)) {
        image->release();
        TSTexture2D::setDefaultAlphaPixelFormat(savedFormat);
        return;
    }
    TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(image, kStatsTextureKey);
    image->release();

    // Cells of 12 x 32 pixels holding ".", "/" and the digits, whatever the
    // content scale; the labels are scaled with the design height.
    // Both callers have just set the window size from the design resolution.
    const float factor = m_winSizeInPoints.height / 320.0f;
    // Returns a label the caller owns, or null if it could not be built. The scale follows the
    // window height: 640 points give 640 / 320 = 2. The last argument names the character of the
    // first cell, so the image must continue from '.' in character order.
    auto makeLabel = [&](const char* text) {
        auto* label = new TSLabelAtlas();
        label->setIgnoreContentScaleFactor(true);
        if (!label->initWithString(text, texture, 12, 32, '.')) {
            label->release();
            return static_cast<TSLabelAtlas*>(nullptr);
        }
        label->setScale(factor);
        return label;
    };
    m_fpsLabel = makeLabel("00.0");
    m_spfLabel = makeLabel("0.000");
    m_drawsLabel = makeLabel("000");

    TSTexture2D::setDefaultAlphaPixelFormat(savedFormat);

    // Positions are set only when all three labels exist, the same condition showStats tests
    // before it updates or draws them.
    if (m_fpsLabel && m_spfLabel && m_drawsLabel) {
        const TSPoint origin = getVisibleOrigin();
        m_drawsLabel->setPosition(origin + TSPoint(0.0f, 34.0f * factor));
        m_spfLabel->setPosition(origin + TSPoint(0.0f, 17.0f * factor));
        m_fpsLabel->setPosition(origin);
    }
}

// ---------------------------------------------------------------------------
// Scenes

unsigned int TSDirector::getSceneCount() const
{
    // The stack does not exist until init has created it. A scene counts as soon as it is pushed,
    // even before the frame that brings it on screen.
    return m_scenesStack ? m_scenesStack->count() : 0;
}

// Besides queueing the scene, this starts the animation, which resets the clock and installs the
// frame callback. pushScene does neither and relies on a loop that is already running.
void TSDirector::runWithScene(TSScene* scene)
{
    m_sendCleanupToScene = false;
    m_scenesStack->addObject(scene);
    m_nextScene = scene;
    startAnimation();
}

void TSDirector::pushScene(TSScene* scene)
{
    m_sendCleanupToScene = false;
    m_scenesStack->addObject(scene);
    m_nextScene = scene;
}

// Swaps the top entry in place, so the stack depth does not change. With an empty stack there is
// nothing to replace and the call is ignored.
void TSDirector::replaceScene(TSScene* scene)
{
    const unsigned int count = m_scenesStack->count();
    if (count == 0)
        return;
    // This flag is only reported through isSendCleanupToScene; setNextScene decides about cleanup
    // by looking at the stack.
    m_sendCleanupToScene = true;
    m_scenesStack->replaceObjectAtIndex(count - 1, scene);
    m_nextScene = scene;
}

// The scene below becomes the pending one, so with A and B stacked, a pop queues A. After the last
// pop there is nothing to show, and the director is ended instead.
void TSDirector::popScene()
{
    if (m_scenesStack->count() == 0)
        return;
    m_scenesStack->removeLastObject();
    const unsigned int count = m_scenesStack->count();
    if (count == 0) {
        end();
    } else {
        m_sendCleanupToScene = true;
        m_nextScene = static_cast<TSScene*>(m_scenesStack->objectAtIndex(count - 1));
    }
}

void TSDirector::pause()
{
    if (m_paused)
        return;
    // Saved before the slow interval overwrites it. The early return above protects the value: a
    // second pause would otherwise save 0.25 as the interval to restore.
    m_oldAnimationInterval = m_animationInterval;
    // Four frames a second keep the scene on screen at little cost.
    setAnimationInterval(1 / 4.0);
    m_paused = true;
}

void TSDirector::resume()
{
    if (!m_paused)
        return;
    setAnimationInterval(m_oldAnimationInterval);
    // Restarts the clock at the present, so the time spent paused does not reach the scheduler as
    // one huge step. setAnimationInterval does this too, but only when the animation is not
    // stopped.
    tsGetTimeOfDay(m_lastUpdate, nullptr);
    m_paused = false;
    m_deltaTime = 0.0f;
}

// ---------------------------------------------------------------------------
// Window, view and coordinates

void TSDirector::setOpenGLView(TSEGLView* openGLView)
{
    if (m_openGLView == openGLView)
        return;

    TSConfiguration* conf = TSConfiguration::sharedConfiguration();
    conf->gatherGPUInfo();
    conf->dumpInfo();

    // A view left behind no longer hands touches to this director's dispatcher.
    if (m_openGLView && m_openGLView->getTouchDelegate() == m_touchDispatcher)
        m_openGLView->setTouchDelegate(nullptr);
    m_openGLView = openGLView;
    if (!m_openGLView)
        return;

    // The size must be set first: the label scale is derived from it, and setGLDefaultValues goes
    // on to the viewport and the projection, which read it as well.
    m_winSizeInPoints = m_openGLView->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();

    m_openGLView->setTouchDelegate(m_touchDispatcher);
    m_touchDispatcher->setDispatchEvents(true);
}

TSSize TSDirector::getWinSize()
{
    return m_winSizeInPoints;
}

// Points times pixels per point: 480 x 320 points at a factor of 2 are 960 x 640 pixels.
TSSize TSDirector::getWinSizeInPixels()
{
    return TSSize(m_winSizeInPoints.width * m_contentScaleFactor, m_winSizeInPoints.height * m_contentScaleFactor);
}

TSSize TSDirector::getVisibleSize()
{
    return m_openGLView ? m_openGLView->getVisibleSize() : TSSize(0.0f, 0.0f);
}

TSPoint TSDirector::getVisibleOrigin()
{
    return m_openGLView ? m_openGLView->getVisibleOrigin() : TSPoint(0.0f, 0.0f);
}

float TSDirector::getContentScaleFactor()
{
    return m_contentScaleFactor;
}

void TSDirector::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor != m_contentScaleFactor) {
        m_contentScaleFactor = scaleFactor;
        createStatsLabel();
    }
}

void TSDirector::setViewport()
{
    if (m_openGLView)
        m_openGLView->setViewPortInPoints(0, 0, m_winSizeInPoints.width, m_winSizeInPoints.height);
}

// Rebuilds the projection and resets the model-view matrix, so it belongs outside any transform in
// progress. For a custom projection the matrices are left alone, but the viewport, the stored mode
// and the dirty mark are still updated.
void TSDirector::setProjection(DirectorProjection projection)
{
    const TSSize size = m_winSizeInPoints;
    setViewport();

    switch (projection) {
    case kProjection2D: {
        mxGLMatrixMode(MX_GL_PROJECTION);
        mxGLLoadIdentity();
        mxMat4 ortho;
        mxMat4OrthographicProjection(&ortho, 0, size.width, 0, size.height, -1024, 1024);
        mxGLMultMatrix(&ortho);
        mxGLMatrixMode(MX_GL_MODELVIEW);
        mxGLLoadIdentity();
        break;
    }
    case kProjection3D: {
        // At a 60-degree angle the visible height at distance d is 2 * d * tan(30) = 1.1547 * d.
        // Dividing by the close value 1.1566 makes the z = 0 plane almost exactly fill the view:
        // for a height of 640 the eye stands at about 553 and sees about 639 units. The far plane
        // lies twice as deep, leaving equal room behind that plane.
        const float zEye = size.height / 1.1566f;
        mxMat4 perspective;
        mxGLMatrixMode(MX_GL_PROJECTION);
        mxGLLoadIdentity();
        mxMat4PerspectiveProjection(&perspective, 60, size.width / size.height, 0.1f, zEye * 2);
        mxGLMultMatrix(&perspective);

        mxGLMatrixMode(MX_GL_MODELVIEW);
        mxGLLoadIdentity();
        mxVec3 eye;
        mxVec3 centre;
        mxVec3 up;
        mxVec3Fill(&eye, size.width / 2, size.height / 2, zEye);
        mxVec3Fill(&centre, size.width / 2, size.height / 2, 0.0f);
        mxVec3Fill(&up, 0.0f, 1.0f, 0.0f);
        mxMat4 lookAt;
        mxMat4LookAt(&lookAt, &eye, &centre, &up);
        mxGLMultMatrix(&lookAt);
        break;
    }
    default:
        break;
    }

    m_projection = projection;
    tsSetProjectionMatrixDirty();
}

void TSDirector::setGLDefaultValues()
{
    // Suits colours already multiplied by their alpha: the source is added as it is, and only the
    // destination is scaled by 1 - alpha.
    tsGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    // Applies the stored mode again, so that the matrices pick up the current window size.
    setProjection(m_projection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

// Undoes the drawing transform: the point is mapped to clip space from -1 to 1, with y flipped,
// and sent through the inverse of projection times model-view. In a 960 x 640 view, (480, 320)
// maps to (0, 0) and (0, 0) maps to (-1, 1).
TSPoint TSDirector::convertToGL(const TSPoint& point)
{
    mxMat4 projection;
    mxMat4 modelView;
    mxMat4 transform;
    mxMat4 inverse;
    mxGLGetMatrix(MX_GL_PROJECTION, &projection);
    mxGLGetMatrix(MX_GL_MODELVIEW, &modelView);
    mxMat4Multiply(&transform, &projection, &modelView);
    mxMat4Inverse(&inverse, &transform);

    // Elements 14 and 15 are the z and w that the transform gives the origin, so their quotient is
    // the depth of the z = 0 plane at that point. Under perspective the inverse needs this depth
    // to land on the plane where the scene lies.
    const float zClip = transform.m[14] / transform.m[15];

    const TSSize glSize = m_openGLView ? m_openGLView->getDesignResolutionSize() : m_winSizeInPoints;
    mxVec3 clipCoord;
    mxVec3Fill(&clipCoord, 2.0f * point.x / glSize.width - 1.0f, 1.0f - 2.0f * point.y / glSize.height, zClip);
    mxVec3 glCoord;
    mxVec3TransformCoord(&glCoord, &clipCoord, &inverse);
    return TSPoint(glCoord.x, glCoord.y);
}

// ---------------------------------------------------------------------------
// TSDisplayLinkDirector

void TSDisplayLinkDirector::mainLoop()
{
    // Tested before m_invalid, so a director whose animation is stopped can still be ended.
    // Nothing may use a member after purgeDirector, which may have destroyed the object.
    if (m_purgeDirectorInNextLoop) {
        m_purgeDirectorInNextLoop = false;
        purgeDirector();
    } else if (!m_invalid) {
        drawScene();
        // Popped only after the frame is complete, so objects autoreleased while updating or
        // drawing last until then.
        AutoreleasePoolManager::sharedPoolManager()->pop();
    }
}

void TSDisplayLinkDirector::stopAnimation()
{
    m_invalid = true;
}

void TSDisplayLinkDirector::startAnimation()
{
    // The time spent stopped must not count as part of the first frame's delta.
    tsGetTimeOfDay(m_lastUpdate, nullptr);
    m_invalid = false;
    TSMainLoop::sharedMainLoop()->setFrameCallback(&displayLinkTick);
    TSApplication::sharedApplication()->setAnimationInterval(m_animationInterval);
}

// While stopped, the value is only stored, and startAnimation hands it to the application later.
// While running, the restart passes it on at once and also resets the clock.
void TSDisplayLinkDirector::setAnimationInterval(double interval)
{
    m_animationInterval = interval;
    if (!m_invalid) {
        stopAnimation();
        startAnimation();
    }
}

} // namespace tessera
