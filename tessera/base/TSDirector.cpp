/*
 * Drives the frame loop and owns the scene stack, scheduler, action manager and input dispatchers.
 * startAnimation hooks displayLinkTick into the main loop; each tick reaches mainLoop, which draws
 * a frame and empties the autorelease pool or, after end, tears everything down. Scene calls only
 * change the stack and note m_pNextScene; drawScene makes the switch between the scheduler update
 * and drawing. setOpenGLView fixes the window size and the GL defaults, so it needs a current GL
 * context.
 */
#include "base/TSDirector.h"

#include <GLES2/gl2.h>
#include <cstring>

#include "actions/TSActionManager.h"
#include "base/TSArray.h"
#include "base/TSAutoreleasePool.h"
#include "base/TSConfiguration.h"
#include "base/TSScheduler.h"
#include "base/TSStatsImage.h"
#include "keypad_dispatcher/TSKeypadDispatcher.h"
#include "layers_scenes_transitions_nodes/TSScene.h"
#include "math/GL/matrix.h"
#include "math/mat4.h"
#include "platform/TSFileUtils.h"
#include "platform/TSImage.h"
#include "platform/linux/TSAccelerometer.h"
#include "platform/linux/TSApplication.h"
#include "platform/linux/TSEGLView.h"
#include "platform/linux/TSMainLoop.h"
#include "shaders/TSShaderCache.h"
#include "shaders/tsGLStateCache.h"
#include "sprite_nodes/TSSpriteFrameCache.h"
#include "support/user_default/TSUserDefault.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"
#include "textures/tsTextureTypes.h"
#include "touch_dispatcher/TSTouchDispatcher.h"

namespace tessera {

// Within this code it is reset only by showStats, so it keeps its count while statistics are off.
unsigned int tsDrawCallCounter = 0;

namespace {

TSDirector* s_sharedDirector = nullptr;

constexpr const char* kStatsTextureKey = "ts_fps_images";
constexpr int kStatsTextLength = 10;

/** Seconds from `last` to `now`, in single precision. */
float secondsBetween(const tsTimeValue& last, const tsTimeValue& now)
{
    // The whole seconds are subtracted as integers first, because a float cannot hold a
    // present-day clock value to the second. From 10 s 900000 us to 12 s 100000 us gives 2 - 0.8 =
    // 1.2.
    return static_cast<float>(now.seconds - last.seconds) +
           static_cast<float>(now.microseconds - last.microseconds) / 1000000.0f;
}

/** The frame timer's tick: the director of the moment draws its frame. */
void displayLinkTick()
{
    // Tests the pointer rather than calling sharedDirector, which would create a new director if a
    // tick came after shutdown.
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

// Only gives the fields neutral values; init creates the owned objects and must run before
// anything else is called.
TSDirector::TSDirector()
    : m_pScheduler(nullptr), m_pActionManager(nullptr), m_pTouchDispatcher(nullptr),
      m_pKeypadDispatcher(nullptr), m_pAccelerometer(nullptr), m_fDeltaTime(0.0f),
      m_bPurgeDirectorInNextLoop(false), m_pobOpenGLView(nullptr), m_dAnimationInterval(1.0 / 60),
      m_dOldAnimationInterval(1.0 / 60), m_bDisplayStats(false), m_fAccumDt(0.0f), m_fFrameRate(0.0f),
      m_pFPSLabel(nullptr), m_pSPFLabel(nullptr), m_pDrawsLabel(nullptr), m_bPaused(false), m_uTotalFrames(0),
      m_uFrames(0), m_fSecondsPerFrame(0.0f), m_pRunningScene(nullptr), m_pNextScene(nullptr),
      m_bSendCleanupToScene(false), m_pobScenesStack(nullptr), m_pLastUpdate(nullptr),
      m_eProjection(kProjectionDefault), m_obWinSizeInPoints(), m_fContentScaleFactor(1.0f), m_pszFPS(nullptr)
{
}

bool TSDirector::init()
{
    setDefaultValues();

    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;
    m_pobScenesStack = new TSArray();
    m_pobScenesStack->initWithCapacity(1);

    m_uTotalFrames = 0;
    m_uFrames = 0;
    m_fAccumDt = 0.0f;
    m_fFrameRate = 0.0f;
    m_pFPSLabel = nullptr;
    m_pSPFLabel = nullptr;
    m_pDrawsLabel = nullptr;
    m_fSecondsPerFrame = 0.0f;
    m_pszFPS = new char[kStatsTextLength]();
    m_pLastUpdate = new tsTimeValue{0, 0};

    m_bPaused = false;
    m_bPurgeDirectorInNextLoop = false;
    m_obWinSizeInPoints = TSSize(0.0f, 0.0f);
    m_pobOpenGLView = nullptr;
    m_fContentScaleFactor = 1.0f;

    m_pScheduler = new TSScheduler();
    m_pActionManager = new TSActionManager();
    // Actions step before every other per-frame update.
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kSchedulerPrioritySystem, false);

    m_pTouchDispatcher = new TSTouchDispatcher();
    m_pTouchDispatcher->init();
    m_pKeypadDispatcher = new TSKeypadDispatcher();
    m_pAccelerometer = new Accelerometer();

    // Gives objects autoreleased before the first frame a pool to live in. The destructor's pop
    // clears it.
    AutoreleasePoolManager::sharedPoolManager()->push();
    return true;
}

void TSDirector::setDefaultValues()
{
    TSConfiguration* conf = TSConfiguration::sharedConfiguration();

    const double fps = conf->getNumber("tessera.fps", 60);
    // Stored directly instead of through setAnimationInterval, since no timer runs yet;
    // startAnimation passes it on. With the default of 60, a frame lasts 1/60 s.
    m_dOldAnimationInterval = m_dAnimationInterval = 1.0 / fps;

    m_bDisplayStats = conf->getBool("tessera.display_fps", false);

    // An unknown name leaves the projection that the constructor chose.
    const char* projection = conf->getCString("tessera.gl.projection", "3d");
    if (std::strcmp(projection, "3d") == 0)
        m_eProjection = kProjection3D;
    else if (std::strcmp(projection, "2d") == 0)
        m_eProjection = kProjection2D;
    else if (std::strcmp(projection, "custom") == 0)
        m_eProjection = kProjectionCustom;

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
    TS_SAFE_RELEASE(m_pFPSLabel);
    TS_SAFE_RELEASE(m_pSPFLabel);
    TS_SAFE_RELEASE(m_pDrawsLabel);
    TS_SAFE_RELEASE(m_pRunningScene);
    TS_SAFE_RELEASE(m_pobScenesStack);
    TS_SAFE_RELEASE(m_pScheduler);
    TS_SAFE_RELEASE(m_pActionManager);
    // The delegate is detached while the dispatcher still exists, and only if it is this
    // director's own.
    if (m_pobOpenGLView && m_pobOpenGLView->getTouchDelegate() == m_pTouchDispatcher)
        m_pobOpenGLView->setTouchDelegate(nullptr);
    TS_SAFE_RELEASE(m_pTouchDispatcher);
    TS_SAFE_RELEASE(m_pKeypadDispatcher);
    delete m_pAccelerometer;

    // Comes after the services are released, so that objects they autoreleased on the way out are
    // freed before the pool manager goes.
    AutoreleasePoolManager::sharedPoolManager()->pop();
    AutoreleasePoolManager::purgePoolManager();

    delete m_pLastUpdate;
    delete[] m_pszFPS;

    // Cleared last: code run by the releases above that asks for the shared director still gets
    // this one and does not create another.
    if (s_sharedDirector == this)
        s_sharedDirector = nullptr;
}

void TSDirector::end()
{
    // Only sets a flag, so a scene or scheduled callback that calls this can finish its frame. The
    // next mainLoop does the teardown.
    m_bPurgeDirectorInNextLoop = true;
}

void TSDirector::purgeDirector()
{
    // Order matters here. Updates and touches stop first, then the scene leaves while the
    // director's services still exist, and the shared caches go only after the director has let go
    // of its scenes.
    getScheduler()->unscheduleAll();
    m_pTouchDispatcher->removeAllDelegates();

    if (m_pRunningScene) {
        m_pRunningScene->onExitTransitionStarting();
        m_pRunningScene->onExit();
        m_pRunningScene->cleanup();
        m_pRunningScene->release();
    }
    m_pRunningScene = nullptr;
    // Only borrowed from the scene stack, which is emptied next, so it is cleared and not
    // released.
    m_pNextScene = nullptr;
    m_pobScenesStack->removeAllObjects();

    stopAnimation();

    TS_SAFE_RELEASE_NULL(m_pFPSLabel);
    TS_SAFE_RELEASE_NULL(m_pSPFLabel);
    TS_SAFE_RELEASE_NULL(m_pDrawsLabel);

    TSSpriteFrameCache::purgeSharedSpriteFrameCache();
    TSTextureCache::purgeSharedTextureCache();
    TSShaderCache::purgeSharedShaderCache();
    TSFileUtils::purgeFileUtils();
    TSConfiguration::purgeConfiguration();
    UserDefault::purgeSharedUserDefault();
    tsGLInvalidateStateCache();

    if (m_pobOpenGLView) {
        // The view outlives the director: it must not keep the dispatcher
        // that is about to be destroyed as its touch delegate.
        m_pobOpenGLView->setTouchDelegate(nullptr);
        m_pobOpenGLView->end();
        m_pobOpenGLView = nullptr;
    }

    // Drops the creation reference. If nobody else retained the director, this destroys it, so no
    // member may be touched afterwards.
    release();
}

uint32_t TSDirector::getClassTypeInfo()
{
    // Hashed on the first call and kept, so later calls return the same id at no cost.
    static const uint32_t id = tsHashTypeName("N7tessera10TSDirectorE");
    return id;
}

// ---------------------------------------------------------------------------
// Owned services

TSScheduler* TSDirector::getScheduler()
{
    return m_pScheduler;
}

void TSDirector::setScheduler(TSScheduler* scheduler)
{
    // The director shares ownership with the caller, who keeps their own reference. drawScene uses
    // the scheduler without a null check, so null must not be left here while frames are drawn.
    if (m_pScheduler != scheduler) {
        TS_SAFE_RETAIN(scheduler);
        TS_SAFE_RELEASE(m_pScheduler);
        m_pScheduler = scheduler;
    }
}

TSActionManager* TSDirector::getActionManager()
{
    return m_pActionManager;
}

void TSDirector::setActionManager(TSActionManager* actionManager)
{
    if (m_pActionManager != actionManager) {
        TS_SAFE_RETAIN(actionManager);
        TS_SAFE_RELEASE(m_pActionManager);
        m_pActionManager = actionManager;
    }
}

TSTouchDispatcher* TSDirector::getTouchDispatcher()
{
    return m_pTouchDispatcher;
}

void TSDirector::setTouchDispatcher(TSTouchDispatcher* touchDispatcher)
{
    if (m_pTouchDispatcher != touchDispatcher) {
        TS_SAFE_RETAIN(touchDispatcher);
        TS_SAFE_RELEASE(m_pTouchDispatcher);
        m_pTouchDispatcher = touchDispatcher;
        // The view hands its touches to the dispatcher of the moment, never to a released one.
        if (m_pobOpenGLView)
            m_pobOpenGLView->setTouchDelegate(m_pTouchDispatcher);
    }
}

TSKeypadDispatcher* TSDirector::getKeypadDispatcher()
{
    return m_pKeypadDispatcher;
}

void TSDirector::setKeypadDispatcher(TSKeypadDispatcher* keypadDispatcher)
{
    // No test for the same object here, so the order counts: retaining first keeps a dispatcher
    // alive when it is passed in again.
    TS_SAFE_RETAIN(keypadDispatcher);
    TS_SAFE_RELEASE(m_pKeypadDispatcher);
    m_pKeypadDispatcher = keypadDispatcher;
}

Accelerometer* TSDirector::getAccelerometer()
{
    return m_pAccelerometer;
}

void TSDirector::setAccelerometer(Accelerometer* accelerometer)
{
    // The accelerometer is not reference counted: the director takes it over and deletes the old
    // one. Without this test, passing the current one again would delete it and keep a dangling
    // pointer.
    if (m_pAccelerometer != accelerometer) {
        delete m_pAccelerometer;
        m_pAccelerometer = accelerometer;
    }
}

float TSDirector::getDeltaTime()
{
    return m_fDeltaTime;
}

// ---------------------------------------------------------------------------
// Frame

void TSDirector::calculateDeltaTime()
{
    tsTimeValue now{0, 0};
    if (tsGetTimeOfDay(&now, nullptr) != 0) {
        // m_pLastUpdate stays as it was, so the next successful reading covers the missed time
        // too.
        m_fDeltaTime = 0.0f;
        return;
    }
    m_fDeltaTime = secondsBetween(*m_pLastUpdate, now);
    // A clock set back gives a negative step. If it jumps from 100 s to 98 s, this frame gets 0
    // instead of -2 and the next one measures from 98 s.
    if (!(m_fDeltaTime > 0.0f))
        m_fDeltaTime = 0.0f;
    *m_pLastUpdate = now;
}

void TSDirector::drawScene()
{
    calculateDeltaTime();

    // A paused director still measures time and draws, but schedules nothing, so actions stand
    // still as well.
    if (!m_bPaused)
        m_pScheduler->update(m_fDeltaTime);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Placed after the update, so a scene requested by a scheduled callback is on screen in the
    // same frame. It lies outside the pause test, so scenes can also change while paused.
    if (m_pNextScene)
        setNextScene();

    // Saves the view matrix set by setProjection, so that transforms applied while drawing do not
    // carry over into the next frame.
    mxGLPushMatrix();
    if (m_pRunningScene)
        m_pRunningScene->visit();
    if (m_bDisplayStats)
        showStats();
    mxGLPopMatrix();

    ++m_uTotalFrames;

    if (m_pobOpenGLView)
        m_pobOpenGLView->swapBuffers();

    // Measured from the start of this frame to after the buffer swap: the time the frame took,
    // without the wait for the next tick.
    if (m_bDisplayStats) {
        tsTimeValue now{0, 0};
        if (tsGetTimeOfDay(&now, nullptr) == 0)
            m_fSecondsPerFrame = secondsBetween(*m_pLastUpdate, now);
    }
}

void TSDirector::setNextScene()
{
    // This engine has no transition scenes: every switch is immediate.
    if (m_pRunningScene) {
        m_pRunningScene->onExitTransitionStarting();
        m_pRunningScene->onExit();
        // False after a push, because the old scene stays on the stack and may come back; true
        // after a replace or pop, when it has left for good.
        if (m_bSendCleanupToScene)
            m_pRunningScene->cleanup();
        m_pRunningScene->release();
    }
    m_pRunningScene = m_pNextScene;
    // The running scene has a reference of its own besides the stack's, so it survives being
    // popped or replaced until the next switch.
    m_pRunningScene->retain();
    // Cleared before onEnter, so that a scene which asks for another one while entering has its
    // request kept for the next frame.
    m_pNextScene = nullptr;

    m_pRunningScene->onEnter();
    m_pRunningScene->onEnterTransitionFinished();
}

void TSDirector::showStats()
{
    ++m_uFrames;
    m_fAccumDt += m_fDeltaTime;

    if (m_pFPSLabel && m_pSPFLabel && m_pDrawsLabel) {
        // The rate is averaged over a little more than half a second to keep the figure steady. At
        // 30 ms a frame, the 17th brings the sum to 0.51 s and gives 17 / 0.51, about 33.
        if (m_fAccumDt > 0.5f) {
            m_fFrameRate = static_cast<float>(m_uFrames) / m_fAccumDt;
            m_uFrames = 0;
            m_fAccumDt = 0.0f;
        }
        m_pDrawsLabel->visit();
        m_pFPSLabel->visit();
        m_pSPFLabel->visit();
    }

    // Reset after the scene has been drawn, so that counting starts afresh for the next frame.
    tsDrawCallCounter = 0;
}

void TSDirector::createStatsLabel()
{
    if (m_pFPSLabel && m_pSPFLabel) {
        TS_SAFE_RELEASE_NULL(m_pFPSLabel);
        TS_SAFE_RELEASE_NULL(m_pSPFLabel);
        TS_SAFE_RELEASE_NULL(m_pDrawsLabel);
        TSTextureCache::sharedTextureCache()->removeTextureForKey(kStatsTextureKey);
        TSFileUtils::sharedFileUtils()->purgeCachedEntries();
    }

    // The default pixel format is a global setting that would affect textures loaded later, so it
    // has to be put back on both ways out.
    const TexturePixelFormat savedFormat = TSTexture2D::getDefaultAlphaPixelFormat();
    TSTexture2D::setDefaultAlphaPixelFormat(kTexturePixelFormatRGBA4444);

    auto* image = new TSImage();
    if (!image->initWithImageData(tsFPSImageData(), tsFPSImageLength(), kImageFormatUnknown, 0, 0, 8)) {
        image->release();
        TSTexture2D::setDefaultAlphaPixelFormat(savedFormat);
        return;
    }
    TSTextureCache::sharedTextureCache()->addImage(image, kStatsTextureKey);
    image->release();

    // The character-atlas label that shows the figures is not part of this
    // engine yet: the statistics stay without labels.

    TSTexture2D::setDefaultAlphaPixelFormat(savedFormat);
}

// ---------------------------------------------------------------------------
// Scenes

unsigned int TSDirector::getSceneCount() const
{
    // Includes a scene that was added but is not yet running.
    return m_pobScenesStack ? m_pobScenesStack->count() : 0;
}

void TSDirector::runWithScene(TSScene* scene)
{
    // Meant for the first scene: besides queueing it like pushScene, this starts the frame timer,
    // without which no tick would perform the switch.
    m_bSendCleanupToScene = false;
    m_pobScenesStack->addObject(scene);
    m_pNextScene = scene;
    startAnimation();
}

void TSDirector::pushScene(TSScene* scene)
{
    // The covered scene keeps its place below the new one, so it must only exit, without cleanup.
    m_bSendCleanupToScene = false;
    m_pobScenesStack->addObject(scene);
    m_pNextScene = scene;
}

void TSDirector::replaceScene(TSScene* scene)
{
    const unsigned int count = m_pobScenesStack->count();
    // With no scene to replace the call does nothing; the first one has to come through
    // runWithScene or pushScene.
    if (count == 0)
        return;
    m_bSendCleanupToScene = true;
    // Swaps the top entry and keeps the depth: a stack of menu and game becomes menu and the new
    // scene.
    m_pobScenesStack->replaceObjectAtIndex(count - 1, scene);
    m_pNextScene = scene;
}

void TSDirector::popScene()
{
    if (m_pobScenesStack->count() == 0)
        return;
    // The popped scene may still be running; the director's own reference carries it to the
    // switch. Popping game off menu and game leaves one entry, and index 0, menu, is next. Popping
    // the last scene ends the director.
    m_pobScenesStack->removeLastObject();
    const unsigned int count = m_pobScenesStack->count();
    if (count == 0) {
        end();
    } else {
        m_bSendCleanupToScene = true;
        m_pNextScene = static_cast<TSScene*>(m_pobScenesStack->objectAtIndex(count - 1));
    }
}

void TSDirector::pause()
{
    if (m_bPaused)
        return;
    // Saved before the slow rate overwrites it. The early return above protects it as well: a
    // second pause would otherwise store the quarter second as the rate to resume with.
    m_dOldAnimationInterval = m_dAnimationInterval;
    // Four frames a second keep the scene on screen at little cost.
    setAnimationInterval(1 / 4.0);
    m_bPaused = true;
}

void TSDirector::resume()
{
    if (!m_bPaused)
        return;
    setAnimationInterval(m_dOldAnimationInterval);
    // Up to one slow tick may have passed since the last paused frame. Without this, that time
    // would count as part of the first step after resuming.
    tsGetTimeOfDay(m_pLastUpdate, nullptr);
    m_bPaused = false;
    m_fDeltaTime = 0.0f;
}

// ---------------------------------------------------------------------------
// Window, view and coordinates

void TSDirector::setOpenGLView(TSEGLView* openGLView)
{
    if (m_pobOpenGLView == openGLView)
        return;

    // Reading the GPU facts needs a current GL context, so the view's context must be ready before
    // the view is passed in.
    TSConfiguration* conf = TSConfiguration::sharedConfiguration();
    conf->gatherGPUInfo();
    conf->dumpInfo();

    // A view left behind no longer hands touches to this director's dispatcher.
    if (m_pobOpenGLView && m_pobOpenGLView->getTouchDelegate() == m_pTouchDispatcher)
        m_pobOpenGLView->setTouchDelegate(nullptr);
    // Kept without a retain, so the view must stay alive until it is replaced here or ended by
    // purgeDirector.
    m_pobOpenGLView = openGLView;
    if (!m_pobOpenGLView)
        return;

    // Must precede setGLDefaultValues, whose viewport and projection are computed from this size.
    m_obWinSizeInPoints = m_pobOpenGLView->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();

    m_pobOpenGLView->setTouchDelegate(m_pTouchDispatcher);
    m_pTouchDispatcher->setDispatchEvents(true);
}

TSSize TSDirector::getWinSize()
{
    return m_obWinSizeInPoints;
}

TSSize TSDirector::getWinSizeInPixels()
{
    // A window of 480 by 320 points at a scale factor of 2 is 960 by 640 pixels.
    return TSSize(m_obWinSizeInPoints.width * m_fContentScaleFactor,
                  m_obWinSizeInPoints.height * m_fContentScaleFactor);
}

TSSize TSDirector::getVisibleSize()
{
    return m_pobOpenGLView ? m_pobOpenGLView->getVisibleSize() : TSSize(0.0f, 0.0f);
}

TSPoint TSDirector::getVisibleOrigin()
{
    return m_pobOpenGLView ? m_pobOpenGLView->getVisibleOrigin() : TSPoint(0.0f, 0.0f);
}

float TSDirector::getContentScaleFactor()
{
    return m_fContentScaleFactor;
}

void TSDirector::setContentScaleFactor(float scaleFactor)
{
    if (scaleFactor != m_fContentScaleFactor) {
        m_fContentScaleFactor = scaleFactor;
        createStatsLabel();
    }
}

void TSDirector::setViewport()
{
    if (m_pobOpenGLView)
        m_pobOpenGLView->setViewPortInPoints(0, 0, m_obWinSizeInPoints.width, m_obWinSizeInPoints.height);
}

void TSDirector::setProjection(DirectorProjection projection)
{
    const TSSize size = m_obWinSizeInPoints;
    setViewport();

    switch (projection) {
    case kProjection2D: {
        mxGLMatrixMode(MX_GL_PROJECTION);
        mxGLLoadIdentity();
        mxMat4 ortho;
        // One unit equals one point, with the origin at the bottom left; depths beyond 1024 either
        // way are clipped.
        mxMat4OrthographicProjection(&ortho, 0, size.width, 0, size.height, -1024, 1024);
        mxGLMultMatrix(&ortho);
        mxGLMatrixMode(MX_GL_MODELVIEW);
        mxGLLoadIdentity();
        break;
    }
    case kProjection3D: {
        // Puts the eye where a 60 degree view just about covers the window height at z = 0, so
        // nodes there appear at their size in points. For a height of 640 the distance is 553.3
        // and the visible height 2 * 553.3 * tan 30, about 639.
        const float zEye = size.height / 1.1566f;
        mxMat4 perspective;
        mxGLMatrixMode(MX_GL_PROJECTION);
        mxGLLoadIdentity();
        // The far plane lies at twice the eye distance, so content can move as far behind z = 0 as
        // the eye stands in front before it is clipped.
        mxMat4PerspectiveProjection(&perspective, 60, size.width / size.height, 0.1f, zEye * 2);
        mxGLMultMatrix(&perspective);

        // The camera looks straight at the window's centre. Its matrix becomes the base of the
        // model-view stack, and that stack stays selected for the nodes' transforms.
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
    // A custom projection leaves both matrices as they are; only the viewport has been set.
    default:
        break;
    }

    m_eProjection = projection;
    tsSetProjectionMatrixDirty();
}

void TSDirector::setGLDefaultValues()
{
    // Expects colours already multiplied by their alpha: half-transparent white is 0.5 in all four
    // channels and gives 0.5 over black.
    tsGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Without a depth test the drawing order alone decides what covers what.
    glDisable(GL_DEPTH_TEST);
    setProjection(m_eProjection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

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

    // These two elements are the clip depth and w of the world origin, so the quotient is the
    // normalised depth of the z = 0 plane. Using it places the result on that plane.
    const float zClip = transform.m[14] / transform.m[15];

    const TSSize glSize = m_pobOpenGLView ? m_pobOpenGLView->getDesignResolutionSize() : m_obWinSizeInPoints;
    mxVec3 clipCoord;
    // Maps the point to the range -1 to 1 and flips y, because the input counts downwards from the
    // top. In 480 by 320, (120, 80) becomes (-0.5, 0.5), which the 2D projection turns back into
    // (120, 240).
    mxVec3Fill(&clipCoord, 2.0f * point.x / glSize.width - 1.0f, 1.0f - 2.0f * point.y / glSize.height, zClip);
    mxVec3 glCoord;
    mxVec3TransformCoord(&glCoord, &clipCoord, &inverse);
    return TSPoint(glCoord.x, glCoord.y);
}

// ---------------------------------------------------------------------------
// TSDisplayLinkDirector

void TSDisplayLinkDirector::mainLoop()
{
    // Tested before m_bInvalid, so a director whose animation is stopped can still be ended. The
    // flag is cleared first because purgeDirector may destroy this object.
    if (m_bPurgeDirectorInNextLoop) {
        m_bPurgeDirectorInNextLoop = false;
        purgeDirector();
    } else if (!m_bInvalid) {
        drawScene();
        // Releases what the frame autoreleased. With only the bottom pool on the stack it is
        // emptied and stays current for the next frame.
        AutoreleasePoolManager::sharedPoolManager()->pop();
    }
}

void TSDisplayLinkDirector::stopAnimation()
{
    // The callback stays installed; ticks simply draw nothing until startAnimation runs again.
    m_bInvalid = true;
}

void TSDisplayLinkDirector::startAnimation()
{
    // Starts the clock now, so the first frame does not count the time spent stopped or, at first
    // launch, the whole span since the zero set in init.
    tsGetTimeOfDay(m_pLastUpdate, nullptr);
    m_bInvalid = false;
    TSMainLoop::sharedMainLoop()->setFrameCallback(&displayLinkTick);
    TSApplication::sharedApplication()->setAnimationInterval(m_dAnimationInterval);
}

void TSDisplayLinkDirector::setAnimationInterval(double interval)
{
    m_dAnimationInterval = interval;
    // A running timer is restarted to take up the new interval; a stopped one stays stopped and
    // gets it from the next startAnimation.
    if (!m_bInvalid) {
        stopAnimation();
        startAnimation();
    }
}

} // namespace tessera
