/*
 * Drives a director one frame at a time and checks scene switches, timing, projections, the view
 * and the shutdown. Calls such as pushScene and replaceScene only settle which scene comes next;
 * the following frame() makes the switch. LogScene writes each life-cycle call to g_events, which
 * tests empty before the step they check and then compare in exact order. Test scenes start with
 * one reference that the test must release. Once the last scene is popped or end() is called, the
 * next frame destroys the director, so those tests set m_director to null afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DirectorTestFixture.h"
#include "TSMainLoop.h"
#include "TempFolder.h"
#include "actions/TSActionInterval.h"
#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSScheduler.h"
#include "files/TSUserDefault.h"
#include "input/TSTouchDispatcher.h"
#include "math/GL/matrix.h"
#include "scene/TSScene.h"
#include "textures/tsTextureTypes.h"

using namespace tessera;
using tessera_test::DirectorTestFixture;
using tessera_test::Pixel;

namespace {

// One log for all scenes, so it shows the order of calls between two scenes as well as within one.
// It outlives a test, which is why SetUp empties it.
std::vector<std::string> g_events;

/** A scene that records its life-cycle calls and draws. */
class LogScene : public TSScene {
public:
    // The tests make scenes with new, so init() has to run here for the scene to be ready to use.
    explicit LogScene(const char* name) : m_name(name) { init(); }

    void onEnter() override
    {
        // Logged before the base call, here and in the other overrides, so a scene's entry stands
        // ahead of anything the base call sets off.
        g_events.push_back(m_name + ":enter");
        TSScene::onEnter();
    }
    void onEnterTransitionFinished() override
    {
        g_events.push_back(m_name + ":entered");
        TSScene::onEnterTransitionFinished();
    }
    void onExitTransitionStarting() override
    {
        g_events.push_back(m_name + ":exitStarting");
        TSScene::onExitTransitionStarting();
    }
    void onExit() override
    {
        g_events.push_back(m_name + ":exit");
        TSScene::onExit();
    }
    void cleanup() override
    {
        g_events.push_back(m_name + ":cleanup");
        TSScene::cleanup();
    }
    void visit() override
    {
        g_events.push_back(m_name + ":visit");
        TSScene::visit();
    }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

/** Counts its per-frame updates. */
class Ticker : public TSObject {
public:
    void update(float dt) override
    {
        ++updates;
        total += dt;
    }
    int updates = 0;
    float total = 0.0f;
};

// Starts each test with an empty event log; the director, the view and frame() are inherited.
class Director : public DirectorTestFixture {
protected:
    void SetUp() override
    {
        DirectorTestFixture::SetUp();
        g_events.clear();
    }

    /** A new scene owned by the test (one reference). */
    static LogScene* scene(const char* name) { return new LogScene(name); }
};

} // namespace

TEST_F(Director, SharedDirectorIsOneDisplayLinkDirectorWithItsServices)
{
    EXPECT_EQ(m_director, TSDirector::sharedDirector());
    EXPECT_NE(nullptr, dynamic_cast<TSDisplayLinkDirector*>(m_director));
    EXPECT_NE(nullptr, m_director->getTouchDispatcher());
    EXPECT_NE(nullptr, m_director->getKeypadDispatcher());
    EXPECT_NE(nullptr, m_director->getAccelerometer());
    // The view passes its touches straight to the director's dispatcher.
    EXPECT_EQ(m_director->getTouchDispatcher(), m_view->getTouchDelegate());
    // This is the type name of tessera::TSDirector in the Itanium C++ ABI, with each part led by
    // its length: 7 and 10. The display-link director thus reports the hash of its base class.
    EXPECT_EQ(tsHashTypeName("N7tessera10TSDirectorE"), m_director->getClassTypeInfo());
    EXPECT_EQ(kProjection3D, m_director->getProjection());
    EXPECT_FALSE(m_director->isDisplayStats());
    EXPECT_DOUBLE_EQ(1.0 / 60, m_director->getAnimationInterval());
    EXPECT_TRUE(TSSize(320, 480).equals(m_director->getWinSize()));
    EXPECT_TRUE(TSSize(320, 480).equals(m_director->getVisibleSize()));
}

TEST_F(Director, RunWithSceneEntersAndDrawsInTheNextFrame)
{
    LogScene* a = scene("A");
    m_director->runWithScene(a);
    // The scene only waits at this point. It becomes the running scene, and gets its first event,
    // in the next frame.
    EXPECT_EQ(nullptr, m_director->getRunningScene());
    EXPECT_TRUE(g_events.empty());

    frame();
    EXPECT_EQ(a, m_director->getRunningScene());
    EXPECT_EQ((std::vector<std::string>{"A:enter", "A:entered", "A:visit"}), g_events);
    EXPECT_TRUE(a->isRunning());
    a->release();
}

TEST_F(Director, PushKeepsTheSceneBelowAndPopBringsItBack)
{
    LogScene* a = scene("A");
    LogScene* b = scene("B");
    m_director->runWithScene(a);
    frame();
    g_events.clear();

    m_director->pushScene(b);
    frame();
    // A gets no cleanup, because it stays on the stack and must come back with its actions intact.
    EXPECT_EQ((std::vector<std::string>{"A:exitStarting", "A:exit", "B:enter", "B:entered", "B:visit"}), g_events);
    EXPECT_EQ(2u, m_director->getSceneCount());
    g_events.clear();

    // Taken while B is both on the stack and running, so the count includes a reference for each.
    const unsigned int bRefs = b->retainCount();
    m_director->popScene();
    frame();
    // B will not come back, so its cleanup runs after its exit and before A enters again.
    EXPECT_EQ(
        (std::vector<std::string>{"B:exitStarting", "B:exit", "B:cleanup", "A:enter", "A:entered", "A:visit"}),
        g_events);
    EXPECT_EQ(a, m_director->getRunningScene());
    EXPECT_EQ(bRefs - 2, b->retainCount()); // dropped by the stack and as running scene
    a->release();
    b->release();
}

TEST_F(Director, ReplaceCleansUpTheOldSceneBeforeTheNewOneEnters)
{
    LogScene* a = scene("A");
    LogScene* b = scene("B");
    m_director->runWithScene(a);
    frame();
    g_events.clear();

    m_director->replaceScene(b);
    // The stack changes at once, although the switch itself waits for the frame.
    EXPECT_EQ(1u, m_director->getSceneCount());
    frame();
    EXPECT_EQ(
        (std::vector<std::string>{"A:exitStarting", "A:exit", "A:cleanup", "B:enter", "B:entered", "B:visit"}),
        g_events);
    // Only the test's own reference is left: neither the stack nor the director still holds A.
    EXPECT_EQ(1u, a->retainCount());
    a->release();
    b->release();
}

TEST_F(Director, TwoSceneOperationsInOneFrameMakeOneSwitchAndCleanUpOnlyAScenePastTheStack)
{
    using Ops = void (*)(TSDirector*, TSScene * a, TSScene * b, TSScene * c);
    // ops runs its two operations with no frame between them. aKeepsItsState tells whether A's
    // action must survive, which it does only if A gets no cleanup.
    struct Case {
        const char* name;
        Ops ops;
        const char* running;
        std::vector<std::string> events;
        bool aKeepsItsState;
    };
    // A scene that is put on top and covered or removed within the same frame gets no events. In
    // the last case B lies below C and enters only when C is popped further down.
    const Case cases[] = {
        {"push then pop returns to the running scene",
         [](TSDirector* d, TSScene*, TSScene* b, TSScene*) {
             d->pushScene(b);
             d->popScene();
         },
         "A",
         {"A:visit"},
         true},
        {"replace by the running scene",
         [](TSDirector* d, TSScene* a, TSScene*, TSScene*) { d->replaceScene(a); },
         "A",
         {"A:visit"},
         true},
        {"push then replace keeps the scene below on the stack",
         [](TSDirector* d, TSScene*, TSScene* b, TSScene* c) {
             d->pushScene(b);
             d->replaceScene(c);
         },
         "C",
         {"A:exitStarting", "A:exit", "C:enter", "C:entered", "C:visit"},
         true},
        {"replace then push takes the old scene off the stack",
         [](TSDirector* d, TSScene*, TSScene* b, TSScene* c) {
             d->replaceScene(b);
             d->pushScene(c);
         },
         "C",
         {"A:exitStarting", "A:exit", "A:cleanup", "C:enter", "C:entered", "C:visit"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogScene* a = scene("A");
        LogScene* b = scene("B");
        LogScene* cScene = scene("C");
        // From the second case on a scene is already running, so A has to replace it; runWithScene
        // is for the first start.
        if (m_director->getRunningScene())
            m_director->replaceScene(a);
        else
            m_director->runWithScene(a);
        frame();
        // A ten-second delay cannot end within these few frames, so a missing action means that a
        // cleanup removed it.
        a->runAction(TSDelayTime::create(10.0f));
        g_events.clear();

        c.ops(m_director, a, b, cScene);
        frame();
        // The next line reads through this pointer, so the test must stop here if it is null.
        ASSERT_NE(nullptr, m_director->getRunningScene());
        // The cast holds because every scene run in this test is a LogScene.
        EXPECT_EQ(c.running, static_cast<LogScene*>(m_director->getRunningScene())->name());
        EXPECT_EQ(c.events, g_events);
        EXPECT_EQ(c.aKeepsItsState ? 1u : 0u, a->getNumberOfRunningActions());

        // A scene kept on the stack comes back with its actions when the ones above it go.
        while (m_director->getSceneCount() > 1) {
            m_director->popScene();
            frame();
        }
        if (c.aKeepsItsState) {
            EXPECT_EQ(a, m_director->getRunningScene());
            EXPECT_TRUE(a->isRunning());
            EXPECT_EQ(1u, a->getNumberOfRunningActions());
        }
        a->release();
        b->release();
        cScene->release();
    }
}

TEST_F(Director, PoppingTheLastSceneOrEndPurgesOnTheNextTick)
{
    for (bool byPop : {true, false}) {
        SCOPED_TRACE(byPop ? "popScene" : "stopAnimation then end");
        // The first pass ended with the director destroyed and the view closed, so the second
        // needs a GL view and a director of its own.
        if (!m_director) {
            GLTestFixture::SetUp();
            m_view->setDesignResolutionSize(kDesignWidth, kDesignHeight, kResolutionShowAll);
            m_director = TSDirector::sharedDirector();
            m_director->setOpenGLView(m_view);
        }
        g_events.clear();
        LogScene* a = scene("A");
        m_director->runWithScene(a);
        frame();
        g_events.clear();

        if (byPop) {
            m_director->popScene();
        } else {
            // A stopped animation draws no frames, but the next tick must still carry out the
            // purge.
            m_director->stopAnimation();
            m_director->end();
        }
        frame();
        // The stack released A when it was popped; the purge ends it as running scene.
        EXPECT_EQ((std::vector<std::string>{"A:exitStarting", "A:exit", "A:cleanup"}), g_events);
        EXPECT_EQ(1u, a->retainCount());
        // The purge closes the view's GL side and stops the main loop too.
        EXPECT_FALSE(m_view->isOpenGLReady());
        EXPECT_FALSE(TSMainLoop::sharedMainLoop()->isRunning());
        a->release();
        // The purge destroyed the director, so the pointer is dead. Null also tells the next pass
        // to set everything up again.
        m_director = nullptr;
    }
}

TEST_F(Director, SchedulerAndActionsRunBeforeTheFrameIsDrawnUnlessPaused)
{
    LogScene* a = scene("A");
    m_director->runWithScene(a);
    Ticker ticker;
    // Registered with the director's scheduler and not through the scene, so the frame in which A
    // enters already counts as an update.
    m_director->getScheduler()->scheduleUpdateForTarget(&ticker, 0, false);
    TSActionInterval* move = TSDelayTime::create(10.0f);
    a->runAction(move);

    frame();
    frame();
    EXPECT_EQ(2, ticker.updates);

    m_director->pause();
    EXPECT_TRUE(m_director->isPaused());
    // Pausing slows the loop to four frames a second. At 60 ticks a second, 0.25 s is 0.25 * 60 =
    // 15 ticks for each frame.
    EXPECT_DOUBLE_EQ(0.25, m_director->getAnimationInterval());
    EXPECT_EQ(15, TSMainLoop::sharedMainLoop()->getFrameInterval());
    // A second pause must change nothing. If it saved the slowed interval as the one to restore,
    // resume would bring back 0.25 and not 1/60.
    m_director->pause();
    const float elapsed = move->getElapsed();
    g_events.clear();
    frame();
    EXPECT_EQ(2, ticker.updates);
    EXPECT_EQ(elapsed, move->getElapsed());
    EXPECT_EQ((std::vector<std::string>{"A:visit"}), g_events); // still drawn

    // Longer than the 25 ms allowed below, so a delta time that included the pause would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    m_director->resume();
    EXPECT_FALSE(m_director->isPaused());
    EXPECT_DOUBLE_EQ(1.0 / 60, m_director->getAnimationInterval());
    EXPECT_EQ(1, TSMainLoop::sharedMainLoop()->getFrameInterval());
    EXPECT_EQ(0.0f, m_director->getDeltaTime());
    frame();
    EXPECT_EQ(3, ticker.updates);
    // Measured from the resume call, not across the pause.
    EXPECT_LT(m_director->getDeltaTime(), 0.025f);
    EXPECT_GE(m_director->getDeltaTime(), 0.0f);

    // The ticker lives on the stack, so it must leave the scheduler before the test ends; a later
    // update would otherwise reach a dead object.
    m_director->getScheduler()->unscheduleUpdateForTarget(&ticker);
    a->release();
}

TEST_F(Director, AutoreleasedObjectsAreReleasedAfterEveryFrame)
{
    LogScene* a = scene("A");
    m_director->runWithScene(a);
    frame();

    TSObject* kept = new TSObject();
    // The object now has two references. autorelease hands one of them to the pool, which drops it
    // once the frame is over, so the count goes from 2 to 1 and the object can still be examined.
    kept->retain();
    kept->autorelease();
    EXPECT_EQ(2u, kept->retainCount());
    frame();
    EXPECT_EQ(1u, kept->retainCount());
    kept->release();

    // A stopped animation draws nothing and leaves the pool alone.
    m_director->stopAnimation();
    const unsigned int frames = m_director->getTotalFrames();
    // With the animation stopped this tick must not count as a frame, so the total stays the same.
    frame();
    EXPECT_EQ(frames, m_director->getTotalFrames());
    a->release();
}

TEST_F(Director, TheFrameTimerDrivesTheMainLoopAndFramesCanBeReadBack)
{
    LogScene* a = scene("A");
    m_director->runWithScene(a);
    EXPECT_TRUE(TSMainLoop::sharedMainLoop()->isRunning());
    // Goes through the main loop's own timer and not through frame(). The result is the number of
    // frames run, and each must reach the director.
    EXPECT_EQ(3, TSMainLoop::sharedMainLoop()->runFrames(3));
    EXPECT_EQ(3u, m_director->getTotalFrames());

    // Drawn into the back buffer without presenting, the clear colour is black.
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear colour scaled to bytes: 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255 = 153. A
    // near match leaves room for rounding, which exact black below does not need.
    EXPECT_TRUE(tessera_test::pixelNear(Pixel{51, 102, 153, 255}, readPixel(10, 10)));
    m_director->setGLDefaultValues();
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ((Pixel{0, 0, 0, 255}), readPixel(10, 10));
    a->release();
}

TEST_F(Director, ProjectionsMapViewPointsToGLPoints)
{
    struct Case {
        DirectorProjection projection;
        TSPoint view;
        TSPoint gl;
    };
    // View points count y downwards and GL points upwards, so y becomes 480 - y while x stays:
    // (100, 80) gives (100, 400).
    const Case cases[] = {
        {kProjection3D, TSPoint(0, 0), TSPoint(0, 480)},
        {kProjection3D, TSPoint(160, 240), TSPoint(160, 240)},
        {kProjection3D, TSPoint(320, 480), TSPoint(320, 0)},
        {kProjection2D, TSPoint(0, 0), TSPoint(0, 480)},
        {kProjection2D, TSPoint(100, 80), TSPoint(100, 400)},
    };
    for (const Case& c : cases) {
        m_director->setProjection(c.projection);
        const TSPoint gl = m_director->convertToGL(c.view);
        // The perspective inverse is taken in single precision: under a point off.
        const float tolerance = c.projection == kProjection3D ? 0.5f : 0.01f;
        EXPECT_NEAR(c.gl.x, gl.x, tolerance) << c.projection << " " << c.view.x << "," << c.view.y;
        EXPECT_NEAR(c.gl.y, gl.y, tolerance) << c.projection << " " << c.view.x << "," << c.view.y;
    }

    // 3D for 320 x 480: the eye at 480 / 1.1566 and the far plane at twice that.
    m_director->setProjection(kProjection3D);
    mxMat4 modelView;
    mxGLGetMatrix(MX_GL_MODELVIEW, &modelView);
    // Element 14 is the z translation of a column-major matrix. The eye stands 480 / 1.1566 =
    // 415.01 in front of the scene, so the scene is moved by -415.01.
    EXPECT_NEAR(-415.01f, modelView.m[14], 0.01f);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(0, viewport[0]);
    EXPECT_EQ(0, viewport[1]);
    // The viewport is in pixels of the window, here twice the 320 x 480 points of the design size.
    EXPECT_EQ(640, viewport[2]);
    EXPECT_EQ(960, viewport[3]);
}

TEST_F(Director, SettingAnotherViewLeavesThePreviousOneAlive)
{
    // The view is the platform's: the director only stops using it.
    m_director->setOpenGLView(nullptr);
    EXPECT_EQ(nullptr, m_director->getOpenGLView());
    EXPECT_TRUE(m_view->isOpenGLReady());
    EXPECT_TRUE(m_view->makeCurrent());
    // Without a view there is nothing to measure, so the size is zero and not the last one known.
    EXPECT_TRUE(TSSize(0, 0).equals(m_director->getVisibleSize()));

    m_director->setOpenGLView(m_view);
    EXPECT_EQ(m_view, m_director->getOpenGLView());
    // Setting the view again is enough to bring its design size back.
    EXPECT_TRUE(TSSize(320, 480).equals(m_director->getWinSize()));
}

TEST_F(Director, StatisticsCountDrawCallsPerFrameOnlyWhenShown)
{
    LogScene* a = scene("A");
    m_director->runWithScene(a);
    frame();
    // A marker value: while statistics are hidden, no frame may reset the counter.
    tsDrawCallCounter = 7;
    frame();
    EXPECT_EQ(7u, tsDrawCallCounter); // statistics are off by default

    m_director->setDisplayStats(true);
    frame();
    // With statistics shown the frame resets the counter, so the 7 is gone.
    EXPECT_EQ(0u, tsDrawCallCounter);
    EXPECT_GT(m_director->getSecondsPerFrame(), 0.0f);

    // The content scale factor rebuilds the statistics only when it changes.
    m_director->setContentScaleFactor(1.0f);
    m_director->setContentScaleFactor(2.0f);
    // The size in pixels is the size in points times the factor: 320 x 480 at 2 gives 640 x 960.
    EXPECT_TRUE(TSSize(640, 960).equals(m_director->getWinSizeInPixels()));
    m_director->setContentScaleFactor(1.0f);
    a->release();
}

TEST_F(Director, TheViewNeverKeepsAReleasedDispatcherAsItsTouchDelegate)
{
    // A new dispatcher: the old one is destroyed, the view follows the new one.
    auto* dispatcher = new TSTouchDispatcher();
    dispatcher->init();
    m_director->setTouchDispatcher(dispatcher);
    // The director holds its own reference, so the dispatcher outlives this release and can still
    // be used through the view.
    dispatcher->release();
    EXPECT_EQ(static_cast<EGLTouchDelegate*>(dispatcher), m_view->getTouchDelegate());
    int id = 1;
    float x = 10.0f;
    float y = 10.0f;
    // The touches travel through the stored delegate, so a pointer to the destroyed dispatcher
    // would be used here.
    m_view->handleTouchesBegin(1, &id, &x, &y);
    m_view->handleTouchesEnd(1, &id, &x, &y);

    // The purge destroys the director and its dispatcher; the view stays.
    m_director->end();
    frame();
    m_director = nullptr;
    EXPECT_EQ(nullptr, m_view->getTouchDelegate());
    // With no delegate set, the view must drop touches without crashing.
    m_view->handleTouchesBegin(1, &id, &x, &y);
    m_view->handleTouchesEnd(1, &id, &x, &y);
}

namespace {

/** Tells whether a shared file-utilities object exists, without making one. */
struct FileUtilsProbe : TSFileUtils {
    static bool exists() { return s_sharedFileUtils != nullptr; }
};

} // namespace

TEST_F(Director, ThePurgeSavesUserDefaultsWhileTheFileUtilitiesStillExist)
{
    FileUtilsSandbox sandbox;
    // A folder in the store's place makes the change stay unsaved until the purge.
    const std::string store = sandbox.folder / "data/UserDefaults.plist";
    std::filesystem::create_directories(store);
    UserDefault::sharedUserDefault()->setBoolForKey("IsRatingEntered", true);
    // Clears the path, so that the write made during the purge can succeed.
    std::filesystem::remove(store);

    m_director->end();
    frame();
    m_director = nullptr;
    // The key is in the file only if the purge saved the pending change.
    EXPECT_NE(std::string::npos, sandbox.folder.read("data/UserDefaults.plist").find("IsRatingEntered"));
    // Saving needs the file utilities, so the purge has to write the defaults first and destroy
    // the utilities after that.
    EXPECT_FALSE(FileUtilsProbe::exists());
}
