/*
 * Checks how a view turns pixels into design points and back, first with a bare protocol object
 * that needs no window, then with a real headless GL window. The path under test runs from frame
 * size and policy to scale and viewport, and from there to touches: SDL events are queued,
 * pumpEvents() hands them to the view, and a recording delegate notes the slots and points it
 * receives. The touch slots are static and the GL view is shared between tests, so tests reset the
 * slots, detach their local delegates and close a resized window.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <cmath>
#include <vector>

#include "GLTestFixture.h"
#include "TSEGLView.h"
#include "TSMainLoop.h"
#include "TempFolder.h"
#include "core/TSSet.h"
#include "input/EGLTouchDelegate.h"
#include "input/TSTouch.h"
#include "platform/TSEGLViewProtocol.h"
#include "textures/TSImage.h"

using namespace tessera;
using tessera_test::GLTestFixture;
using tessera_test::Pixel;

namespace {

/** A view without a window: the protocol's arithmetic alone. */
class BareView : public TSEGLViewProtocol {
public:
    // Setting the frame size also makes it the design size, so a test that wants another design
    // has to set it afterwards.
    explicit BareView(float width, float height) { setFrameSize(width, height); }
    void end() override {}
    bool isOpenGLReady() override { return false; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

/** What one touch looked like when the delegate got it. */
struct SeenTouch {
    // The slot number the view assigned, which is not the id the platform reported.
    int id;
    // In design points, as the view has already converted them from pixels.
    TSPoint point;
};

// One call to the delegate. The list may be empty, because an end for an unknown touch is
// delivered too.
struct SeenCall {
    char phase; // 'b', 'm', 'e', 'c'
    std::vector<SeenTouch> touches;
};

// Notes each call in order. Ids and points are copied out during the call, so what happens to the
// touch objects later cannot change what was recorded.
class RecordingDelegate : public EGLTouchDelegate {
public:
    void touchesBegan(TSSet* touches, TSEvent*) override { record('b', touches); }
    void touchesMoved(TSSet* touches, TSEvent*) override { record('m', touches); }
    void touchesEnded(TSSet* touches, TSEvent*) override { record('e', touches); }
    void touchesCancelled(TSSet* touches, TSEvent*) override { record('c', touches); }

    std::vector<SeenCall> calls;

private:
    void record(char phase, TSSet* touches)
    {
        SeenCall call{phase, {}};
        for (TSObject* object : *touches) {
            auto* touch = static_cast<TSTouch*>(object);
            call.touches.push_back({touch->getID(), touch->getLocationInView()});
        }
        calls.push_back(call);
    }
};

// The tolerance absorbs the rounding of the expected values, which are written with at most four
// decimals, such as -58.6667.
void expectRect(const Rect& rect, float x, float y, float w, float h)
{
    EXPECT_NEAR(rect.origin.x, x, 0.01f);
    EXPECT_NEAR(rect.origin.y, y, 0.01f);
    EXPECT_NEAR(rect.size.width, w, 0.01f);
    EXPECT_NEAR(rect.size.height, h, 0.01f);
}

/** Queues a left mouse button event (down or up) at a window position. */
void pushMouseButton(Uint32 type, int x, int y)
{
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    // This only queues the event. Nothing reaches the view until the test calls pumpEvents().
    SDL_PushEvent(&event);
}

/** GL's viewport is (x, y, w, h) in pixels. */
void expectGLViewport(int x, int y, int w, int h)
{
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], x);
    EXPECT_EQ(viewport[1], y);
    EXPECT_EQ(viewport[2], w);
    EXPECT_EQ(viewport[3], h);
}

} // namespace

TEST(GLViewDesignResolution, PoliciesGiveScaleViewportAndVisibleArea)
{
    // Show-all takes the smaller of the two axis scales, no-border the larger, and exact-fit keeps
    // one for each axis. For 640 x 1136 and a 320 x 480 design the scales are 640 / 320 = 2 and
    // 1136 / 480 = 2.3667. Fixed-width and fixed-height use the scale of their own axis for both.
    struct Case {
        float frameW, frameH;
        ResolutionPolicy policy;
        // A fixed policy recomputes the other design side and rounds it up: 640 / 2.3667 = 270.42
        // becomes 271, and 1024 / 2.4 = 426.67 becomes 427.
        float designW, designH; // after the policy
        float scaleX, scaleY;
        // The viewport is the scaled design, centred on the frame. Show-all leaves bars: (1136 - 2
        // * 480) / 2 = 88. No-border hangs over the edge: (640 - 320 * 2.3667) / 2 = -58.67. The
        // rounded-up side of a fixed policy hangs over slightly as well: (1024 - 427 * 2.4) / 2 =
        // -0.4.
        float vpX, vpY, vpW, vpH;
        // The part of the design that is on screen, in design points. Only no-border crops here:
        // 640 / 2.3667 = 270.42 points of the width remain, starting at (320 - 270.42) / 2 =
        // 24.79.
        float visibleW, visibleH, originX, originY;
    };
    const Case cases[] = {
        // 640 x 1136 frame, 320 x 480 design
        {640, 1136, kResolutionShowAll, 320, 480, 2, 2, 0, 88, 640, 960, 320, 480, 0, 0},
        {640, 1136, kResolutionFixedWidth, 320, 568, 2, 2, 0, 0, 640, 1136, 320, 568, 0, 0},
        {640, 1136, kResolutionNoBorder, 320, 480, 2.366667f, 2.366667f, -58.6667f, 0, 757.3333f, 1136, 270.4225f,
         480, 24.7887f, 0},
        {640, 1136, kResolutionFixedHeight, 271, 480, 2.366667f, 2.366667f, -0.6833f, 0, 641.3667f, 1136, 271, 480,
         0, 0},
        {640, 1136, kResolutionExactFit, 320, 480, 2, 2.366667f, 0, 0, 640, 1136, 320, 480, 0, 0},
        // 640 x 960 frame: every policy is an exact scale of 2
        {640, 960, kResolutionShowAll, 320, 480, 2, 2, 0, 0, 640, 960, 320, 480, 0, 0},
        {640, 960, kResolutionNoBorder, 320, 480, 2, 2, 0, 0, 640, 960, 320, 480, 0, 0},
        // 768 x 1024 (wider than the design): bars left and right / crop top and bottom
        {768, 1024, kResolutionShowAll, 320, 480, 2.133333f, 2.133333f, 42.6667f, 0, 682.6667f, 1024, 320, 480, 0,
         0},
        {768, 1024, kResolutionNoBorder, 320, 480, 2.4f, 2.4f, 0, -64, 768, 1152, 320, 426.6667f, 0, 26.6667f},
        {768, 1024, kResolutionFixedWidth, 320, 427, 2.4f, 2.4f, 0, -0.4f, 768, 1024.8f, 320, 427, 0, 0},
    };
    for (const Case& c : cases) {
        // Names the frame and policy in a failure message, since all rows share the same checks.
        SCOPED_TRACE(::testing::Message() << c.frameW << "x" << c.frameH << " policy " << c.policy);
        BareView view(c.frameW, c.frameH);
        // Each row asks for the same 320 x 480; where designW or designH differs, the policy
        // changed it.
        view.setDesignResolutionSize(320, 480, c.policy);
        EXPECT_EQ(view.getResolutionPolicy(), c.policy);
        EXPECT_NEAR(view.getDesignResolutionSize().width, c.designW, 0.001f);
        EXPECT_NEAR(view.getDesignResolutionSize().height, c.designH, 0.001f);
        EXPECT_NEAR(view.getScaleX(), c.scaleX, 0.0001f);
        EXPECT_NEAR(view.getScaleY(), c.scaleY, 0.0001f);
        expectRect(view.getViewPortRect(), c.vpX, c.vpY, c.vpW, c.vpH);
        EXPECT_NEAR(view.getVisibleSize().width, c.visibleW, 0.01f);
        EXPECT_NEAR(view.getVisibleSize().height, c.visibleH, 0.01f);
        EXPECT_NEAR(view.getVisibleOrigin().x, c.originX, 0.01f);
        EXPECT_NEAR(view.getVisibleOrigin().y, c.originY, 0.01f);
        EXPECT_TRUE(view.getFrameSize().equals(TSSize(c.frameW, c.frameH)));
    }
}

TEST(GLViewDesignResolution, ZeroSizeIsIgnoredAndFrameSizeResetsDesign)
{
    BareView view(640, 960);
    view.setDesignResolutionSize(320, 480, kResolutionShowAll);
    view.setDesignResolutionSize(0, 480, kResolutionNoBorder);
    view.setDesignResolutionSize(320, 0, kResolutionNoBorder);
    // The policy is still the first one, so a call with a zero side is dropped as a whole and does
    // not change the policy alone.
    EXPECT_EQ(view.getResolutionPolicy(), kResolutionShowAll);
    EXPECT_TRUE(view.getDesignResolutionSize().equals(TSSize(320, 480)));

    // A new frame size on the bare protocol replaces the design size as well, so the order
    // matters: frame first, then design.
    view.setFrameSize(100, 200);
    EXPECT_TRUE(view.getFrameSize().equals(TSSize(100, 200)));
    EXPECT_TRUE(view.getDesignResolutionSize().equals(TSSize(100, 200)));
}

TEST(GLViewName, LongNamesAreCutAndTerminated)
{
    BareView view(10, 10);
    view.setViewName("main");
    EXPECT_STREQ(view.getViewName(), "main");
    // An empty or null name leaves the earlier one in place instead of clearing it.
    view.setViewName("");
    view.setViewName(nullptr);
    EXPECT_STREQ(view.getViewName(), "main");
    std::string longName(80, 'x');
    view.setViewName(longName.c_str());
    EXPECT_EQ(std::string(view.getViewName()), std::string(49, 'x'));
}

// Feeds touches to a bare view and records what its delegate hears. The view has a 640 x 1136
// frame with a 320 x 480 show-all design, so a pixel (x, y) becomes the point (x / 2, (y - 88) /
// 2).
class GLViewTouches : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The slots are static and shared by all views. A touch left active by another test would
        // occupy one and shift the ids expected here, hence the reset both before and after.
        TSEGLViewProtocol::resetTouches();
        view.setDesignResolutionSize(320, 480, kResolutionShowAll);
        view.setTouchDelegate(&delegate);
    }
    void TearDown() override { TSEGLViewProtocol::resetTouches(); }

    void begin(std::vector<int> ids, float x = 0, float y = 0) { send('b', ids, x, y); }
    void move(std::vector<int> ids, float x, float y) { send('m', ids, x, y); }
    void end(std::vector<int> ids, float x = 0, float y = 0) { send('e', ids, x, y); }
    void cancel(std::vector<int> ids) { send('c', ids, 0, 0); }

    // All ids of one call get the same position. The ids are taken by reference because the entry
    // points want a pointer to modifiable data; the helpers above pass their own copies.
    void send(char phase, std::vector<int>& ids, float x, float y)
    {
        std::vector<float> xs(ids.size(), x);
        std::vector<float> ys(ids.size(), y);
        int n = static_cast<int>(ids.size());
        switch (phase) {
        case 'b':
            view.handleTouchesBegin(n, ids.data(), xs.data(), ys.data());
            break;
        case 'm':
            view.handleTouchesMove(n, ids.data(), xs.data(), ys.data());
            break;
        case 'e':
            view.handleTouchesEnd(n, ids.data(), xs.data(), ys.data());
            break;
        default:
            view.handleTouchesCancel(n, ids.data(), xs.data(), ys.data());
            break;
        }
    }

    BareView view{640, 1136};
    RecordingDelegate delegate;
};

TEST_F(GLViewTouches, PixelsBecomeDesignPointsRelativeToTheViewport)
{
    // Show-all letterbox: the design area starts 88 pixels down.
    begin({42}, 320, 88);
    // 320 / 2 = 160 across and (88 - 88) / 2 = 0 down.
    ASSERT_EQ(delegate.calls.size(), 1u);
    ASSERT_EQ(delegate.calls[0].touches.size(), 1u);
    EXPECT_EQ(delegate.calls[0].touches[0].id, 0); // the slot, not the platform id
    EXPECT_TRUE(delegate.calls[0].touches[0].point.equals(TSPoint(160, 0)));

    // The far corner of the viewport: 640 / 2 = 320 and (1048 - 88) / 2 = 480, the whole design
    // size.
    move({42}, 640, 1048);
    ASSERT_EQ(delegate.calls.size(), 2u);
    EXPECT_EQ(delegate.calls[1].phase, 'm');
    EXPECT_TRUE(delegate.calls[1].touches[0].point.equals(TSPoint(320, 480)));

    // An end brings its own position, which the delegate sees in place of that of the last move: 2
    // / 2 = 1 and (90 - 88) / 2 = 1.
    end({42}, 2, 90);
    ASSERT_EQ(delegate.calls.size(), 3u);
    EXPECT_EQ(delegate.calls[2].phase, 'e');
    EXPECT_TRUE(delegate.calls[2].touches[0].point.equals(TSPoint(1, 1)));
}

TEST_F(GLViewTouches, SlotsAreReusedLowestFirstAndASixthTouchIsIgnored)
{
    begin({10, 11});
    ASSERT_EQ(delegate.calls.size(), 1u);
    ASSERT_EQ(delegate.calls[0].touches.size(), 2u);

    // Touch 10 held slot 0 and touch 11 holds slot 1, so this leaves a gap below a slot still in
    // use.
    end({10});
    begin({12});
    ASSERT_EQ(delegate.calls.back().touches.size(), 1u);
    EXPECT_EQ(delegate.calls.back().touches[0].id, 0); // took the freed slot 0

    begin({13, 14, 15, 16}); // slots 2, 3, 4; 16 finds none
    EXPECT_EQ(delegate.calls.back().touches.size(), 3u);
    // Counted after the begin, so that the comparison below isolates the move.
    size_t calls = delegate.calls.size();
    move({16}, 5, 5); // the ignored touch never reaches the delegate
    EXPECT_EQ(delegate.calls.size(), calls);

    // This end is the one call that the count below allows for; the move after it must add none.
    end({11});
    move({16}, 6, 6); // still ignored: only a new begin can take the free slot
    EXPECT_EQ(delegate.calls.size(), calls + 1);
}

TEST_F(GLViewTouches, RepeatedBeginAndUnknownEndsAreHandled)
{
    begin({7});
    // If this took a second slot, the cancel further down would leave one behind.
    begin({7}); // already active: no new touch, no call
    EXPECT_EQ(delegate.calls.size(), 1u);

    // An unknown move is silent but an unknown end is not, so a delegate has to cope with an empty
    // set.
    end({99}); // unknown: the delegate still hears of an empty end
    ASSERT_EQ(delegate.calls.size(), 2u);
    EXPECT_EQ(delegate.calls[1].phase, 'e');
    EXPECT_TRUE(delegate.calls[1].touches.empty());

    cancel({7});
    ASSERT_EQ(delegate.calls.size(), 3u);
    EXPECT_EQ(delegate.calls[2].phase, 'c');
    EXPECT_EQ(delegate.calls[2].touches.size(), 1u);

    move({7}, 1, 1); // gone after the cancel
    EXPECT_EQ(delegate.calls.size(), 3u);
}

TEST(Touch, SetTouchInfoKeepsStartAndPreviousPoints)
{
    TSTouch touch;
    // The first call fixes the start point. Each later one shifts the current point to the
    // previous one, so after three calls the start is (1, 2), the previous point (5, 6) and the
    // current one (9, 10).
    touch.setTouchInfo(3, 1, 2);
    touch.setTouchInfo(3, 5, 6);
    touch.setTouchInfo(3, 9, 10);
    EXPECT_EQ(touch.getID(), 3);
    EXPECT_TRUE(touch.getLocationInView().equals(TSPoint(9, 10)));
    EXPECT_TRUE(touch.getPreviousLocationInView().equals(TSPoint(5, 6)));
    EXPECT_TRUE(touch.getStartLocationInView().equals(TSPoint(1, 2)));
}

// ---------------------------------------------------------------- with GL

using GLViewWindow = GLTestFixture;

TEST_F(GLViewWindow, HeadlessWindowHasTheConfiguredFrameAndReadsBackAClearedColour)
{
    // The checks below describe a window on which no design has been set: the design equals the
    // frame and the policy is unknown.
    reopenView();
    EXPECT_TRUE(m_view->isHeadless());
    EXPECT_TRUE(m_view->getFrameSize().equals(TSSize(640, 960)));
    EXPECT_TRUE(m_view->getDesignResolutionSize().equals(TSSize(640, 960)));
    EXPECT_EQ(m_view->getResolutionPolicy(), kResolutionUnKnown);

    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Two opposite corners are read, the last being (639, 959), so a clear that covered only part
    // of the 640 x 960 frame would show.
    EXPECT_EQ(readPixel(0, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(readPixel(639, 959), (Pixel{0, 255, 0, 255}));
    m_view->swapBuffers();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLViewWindow, ViewportAndScissorInPointsFollowThePolicy)
{
    reopenView();
    m_view->setDesignResolutionSize(320, 400, kResolutionShowAll); // scale 2, viewport (0, 80, 640, 800)
    // The whole design area in points has to land on the viewport in pixels, including the bar of
    // (960 - 2 * 400) / 2 = 80 below it.
    m_view->setViewPortInPoints(0, 0, 320, 400);
    expectGLViewport(0, 80, 640, 800);

    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(m_view->isScissorEnabled());
    // The rectangle is compared only in points, as it comes back from the view; the pixel box in
    // GL is not looked at.
    m_view->setScissorInPoints(10, 20, 30, 40);
    expectRect(m_view->getScissorRect(), 10, 20, 30, 40);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(m_view->isScissorEnabled());
}

TEST_F(GLViewWindow, ContentScaleFactorBeforeAnyDesignResolution)
{
    reopenView();
    // Without a design resolution the factor is taken directly as the scale of both axes.
    EXPECT_TRUE(m_view->setContentScaleFactor(2.0f));
    EXPECT_FLOAT_EQ(m_view->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(m_view->getScaleY(), 2.0f);
}

TEST_F(GLViewWindow, ImeKeyboardStateDrivesSdlTextInput)
{
    // The view's own flag and SDL's state are checked together in both directions, so that the two
    // cannot drift apart.
    m_view->setIMEKeyboardState(true);
    EXPECT_TRUE(m_view->isIMEKeyboardOpen());
    EXPECT_TRUE(SDL_IsTextInputActive());
    m_view->setIMEKeyboardState(false);
    EXPECT_FALSE(m_view->isIMEKeyboardOpen());
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(GLViewWindow, EndClosesTheWindowAndTheNextUseReopensIt)
{
    // The loop is started first, so that finding it stopped afterwards shows that end() did it.
    TSMainLoop::sharedMainLoop()->startMainLoop();
    m_view->end();
    EXPECT_FALSE(m_view->isOpenGLReady());
    EXPECT_FALSE(TSMainLoop::sharedMainLoop()->isRunning());
    // The accessor hands back the same object with a new window, so pointers to the view stay
    // valid across end().
    TSEGLView* again = TSEGLView::sharedOpenGLView();
    EXPECT_EQ(again, m_view);
    EXPECT_TRUE(again->isOpenGLReady());
}

TEST_F(GLViewWindow, MouseAndFingerEventsReachTheTouchEntryPointsInPixels)
{
    reopenView();
    // The slots are static, so touches left by earlier tests have to go first. Each recorded call
    // is expected to hold exactly one touch.
    TSEGLViewProtocol::resetTouches();
    RecordingDelegate delegate;
    m_view->setTouchDelegate(&delegate);
    m_view->setDesignResolutionSize(320, 480, kResolutionShowAll); // scale 2

    pushMouseButton(SDL_MOUSEBUTTONDOWN, 100, 200);
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = 110;
    event.motion.y = 220;
    SDL_PushEvent(&event);
    pushMouseButton(SDL_MOUSEBUTTONUP, 120, 240);
    // SDL_Event is a union, so the event is cleared before another kind is filled in; otherwise
    // bytes of the motion event would be read as finger fields.
    event = SDL_Event{};
    event.type = SDL_FINGERDOWN;
    event.tfinger.fingerId = 5;
    // SDL gives finger positions as fractions of the window, not in pixels: 0.5 * 640 = 320 and
    // 0.25 * 960 = 240.
    event.tfinger.x = 0.5f;
    event.tfinger.y = 0.25f;
    SDL_PushEvent(&event);
    // The same finger id and position are used again with only the type changed, so the up event
    // ends the touch just begun.
    event.type = SDL_FINGERUP;
    SDL_PushEvent(&event);

    EXPECT_TRUE(TSMainLoop::sharedMainLoop()->pumpEvents());
    // The delegate is a local while the view lives on, so it is detached before any check can
    // leave the test early.
    m_view->setTouchDelegate(nullptr);

    ASSERT_EQ(delegate.calls.size(), 5u);
    const char phases[] = {'b', 'm', 'e', 'b', 'e'};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(delegate.calls[i].phase, phases[i]);
        ASSERT_EQ(delegate.calls[i].touches.size(), 1u);
    }
    // Window units are pixels here (no high-density scaling); design scale 2.
    EXPECT_TRUE(delegate.calls[0].touches[0].point.equals(TSPoint(50, 100)));
    // The motion counts as a move only because the button went down before it: (110, 220) / 2 =
    // (55, 110).
    EXPECT_TRUE(delegate.calls[1].touches[0].point.equals(TSPoint(55, 110)));
    EXPECT_TRUE(delegate.calls[2].touches[0].point.equals(TSPoint(60, 120)));
    // A finger at the middle, a quarter down: (320, 240) pixels.
    EXPECT_TRUE(delegate.calls[3].touches[0].point.equals(TSPoint(160, 120)));
}

TEST_F(GLViewWindow, TextInputAndBackspaceGoToTheirHandlers)
{
    TSMainLoop* loop = TSMainLoop::sharedMainLoop();
    std::string typed;
    int deletes = 0;
    // The length counts bytes, not characters: the accented letter alone takes two.
    loop->setTextInputHandler(
        [&](const char* text, int length) { typed.append(text, static_cast<size_t>(length)); });
    loop->setDeleteBackwardHandler([&] { ++deletes; });
    m_view->setIMEKeyboardState(true);

    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::snprintf(event.text.text, sizeof event.text.text, "%s", "h\xC3\xA9");
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_BACKSPACE;
    SDL_PushEvent(&event);
    // The Return key reaches the text handler as a newline, while Backspace went to the delete
    // handler alone. The expected text therefore ends in "\n" and the delete count stays at 1.
    event.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&event);
    loop->pumpEvents();

    m_view->setIMEKeyboardState(false);
    // Both handlers refer to locals of this test and the loop is shared, so they must not outlive
    // it.
    loop->setTextInputHandler(nullptr);
    loop->setDeleteBackwardHandler(nullptr);
    EXPECT_EQ(typed, "h\xC3\xA9\n");
    EXPECT_EQ(deletes, 1);
}

TEST_F(GLViewWindow, SurfaceHasTheRequestedDepthStencilAndNoMultisampling)
{
    reopenView();
    const TSGLSurfaceFormat format = m_view->getSurfaceFormat();
    // RGB565 is asked; SDL may grant more colour bits, never fewer.
    EXPECT_GE(format.red, 5);
    EXPECT_GE(format.green, 6);
    EXPECT_GE(format.blue, 5);
    // Depth, stencil and multisampling have to match exactly, unlike the colour bits above.
    EXPECT_EQ(format.depth, 24);
    EXPECT_EQ(format.stencil, 8);
    EXPECT_EQ(format.sampleBuffers, 0);
    EXPECT_EQ(format.samples, 0);
}

TEST_F(GLViewWindow, ScreenshotIsTheFrameAsDrawnTakenAtTheNextSwap)
{
    TempFolder folder;
    reopenView();
    // Red below, blue above: the picture's first row is the frame's top.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so a box starting at half the height covers the upper half.
    // glClear respects the scissor box, which leaves the red below untouched.
    glScissor(0, kFrameHeight / 2, kFrameWidth, kFrameHeight / 2);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    std::vector<std::string> outcomes;
    // Each outcome is kept as "path|error"; nothing after the bar means that the picture was
    // written.
    auto record = [&](const std::string& path, const std::string& error) {
        outcomes.push_back(path + "|" + error);
    };
    const std::string path = folder / "frame.png";
    m_view->requestScreenshot(path, record);
    EXPECT_TRUE(m_view->hasPendingScreenshot());
    EXPECT_FALSE(folder.exists("frame.png")); // nothing before the frame is presented
    m_view->swapBuffers();
    EXPECT_FALSE(m_view->hasPendingScreenshot());
    ASSERT_EQ(outcomes, std::vector<std::string>{path + "|"});

    auto* image = new TSImage();
    ASSERT_TRUE(image->initWithImageFileThreadSafe(path.c_str()));
    ASSERT_EQ(image->getWidth(), kFrameWidth);
    ASSERT_EQ(image->getHeight(), kFrameHeight);
    const unsigned char* top = image->getData();
    // The picture holds four bytes a pixel with the top row first, so the last row starts at (960
    // - 1) * 640 * 4 = 2455040 bytes.
    const unsigned char* bottom = top + static_cast<size_t>(kFrameHeight - 1) * kFrameWidth * 4;
    EXPECT_EQ((Pixel{top[0], top[1], top[2], top[3]}), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ((Pixel{bottom[0], bottom[1], bottom[2], bottom[3]}), (Pixel{255, 0, 0, 255}));
    image->release();

    // A request that no frame serves is cancelled with a reason; a file that
    // cannot be written is reported.
    m_view->requestScreenshot(folder / "never.png", record);
    m_view->cancelScreenshot("nothing drawn");
    // The count of three outcomes below holds only if this second cancel reports nothing.
    m_view->cancelScreenshot("twice"); // nothing pending: no call
    m_view->requestScreenshot(folder / "missing/folder/x.png", record);
    // The folder does not exist, so writing fails at the swap. The error arrives through the same
    // callback that reports success.
    m_view->swapBuffers();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[1], folder / "never.png" + "|nothing drawn");
    EXPECT_NE(outcomes[2].find("cannot write"), std::string::npos) << outcomes[2];
    EXPECT_FALSE(folder.exists("never.png"));
}

namespace {

/** The process's resident memory in KiB (VmRSS), 0 when it cannot be read. */
long residentKiB()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kib = 0;
    // Other lines fail to match the literal start of the format and leave kib untouched, so
    // without a VmRSS line the result stays 0.
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1)
            break;
    std::fclose(status);
    return kib;
}

} // namespace

TEST_F(GLViewWindow, FramesPresentedBackToBackStayInBoundedMemory)
{
    reopenView();
    // Frames of many small scissored clears, presented without any pause:
    // nothing but the view makes them wait for the driver.
    const auto present = [this](int frames) {
        glEnable(GL_SCISSOR_TEST);
        for (int frame = 0; frame < frames; ++frame) {
            for (int i = 0; i < 200; ++i) {
                // The box stays inside the frame: x is at most 599 and y at most 919, so with 40
                // more pixels the edges reach 639 and 959. Adding the frame number shifts the
                // boxes from frame to frame.
                glScissor((i * 37 + frame) % 600, (i * 53) % 920, 40, 40);
                glClearColor(static_cast<float>(i % 7) / 7.0f, static_cast<float>(frame % 5) / 5.0f, 0.5f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            m_view->swapBuffers();
        }
        glDisable(GL_SCISSOR_TEST);
    };
    // A warm-up, so that memory the driver allocates once during the first frames is already part
    // of the first reading.
    present(200);
    const long before = residentKiB();
    present(1500);
    const long after = residentKiB();
    // A reading of 0 means that the memory could not be read, which would make the comparison
    // below meaningless.
    ASSERT_GT(before, 0);
    // 32 MiB over 1500 frames allows about 22 KiB a frame. Frames piling up without a limit, each
    // with 200 clears, are what this is meant to catch.
    EXPECT_LT(after - before, 32 * 1024) << "resident " << before << " KiB, then " << after << " KiB";
}

TEST_F(GLViewWindow, ResizedWindowLaysTheDesignOutOnTheNewFrameAndTouchesFollow)
{
    reopenView();
    TSEGLViewProtocol::resetTouches();
    RecordingDelegate delegate;
    m_view->setTouchDelegate(&delegate);
    m_view->setDesignResolutionSize(320, 480, kResolutionShowAll); // scale 2 on 640 x 960

    // Wider than the design: scale 1.5 across a height of 720, bars at the sides.
    SDL_SetWindowSize(m_view->getSDLWindow(), 600, 720);
    TSMainLoop* loop = TSMainLoop::sharedMainLoop();
    // The view learns of the new window size while events are pumped, so each resize in this test
    // needs a pump before its checks.
    loop->pumpEvents();
    EXPECT_TRUE(m_view->getFrameSize().equals(TSSize(600, 720)));
    // Unlike setFrameSize() on the bare protocol, a window resize keeps the design and lays it out
    // again.
    EXPECT_TRUE(m_view->getDesignResolutionSize().equals(TSSize(320, 480)));
    // The smaller of 600 / 320 = 1.875 and 720 / 480 = 1.5. The design is then 320 * 1.5 = 480
    // pixels wide, leaving (600 - 480) / 2 = 60 on either side.
    EXPECT_FLOAT_EQ(m_view->getScaleX(), 1.5f);
    expectRect(m_view->getViewPortRect(), 60, 0, 480, 720);
    m_view->setViewPortInPoints(0, 0, 320, 480);
    expectGLViewport(60, 0, 480, 720);

    // A click at pixel (210, 360) is the design point (100, 240).
    pushMouseButton(SDL_MOUSEBUTTONDOWN, 210, 360);
    pushMouseButton(SDL_MOUSEBUTTONUP, 210, 360);
    loop->pumpEvents();
    m_view->setTouchDelegate(nullptr);
    ASSERT_EQ(delegate.calls.size(), 2u);
    ASSERT_EQ(delegate.calls[0].touches.size(), 1u);
    // The bar is taken off before scaling: (210 - 60) / 1.5 = 100 across and 360 / 1.5 = 240 down.
    const TSPoint at = delegate.calls[0].touches[0].point;
    EXPECT_TRUE(at.equals(TSPoint(100, 240))) << at.x << ", " << at.y;

    // The fixed-width policy keeps the width and takes a taller shape's
    // height; on a wider shape it would cut off the top and bottom of the
    // design laid out, which is then shown whole.
    SDL_SetWindowSize(m_view->getSDLWindow(), 640, 960);
    loop->pumpEvents();
    m_view->setDesignResolutionSize(320, 480, kResolutionFixedWidth);
    SDL_SetWindowSize(m_view->getSDLWindow(), 400, 800);
    loop->pumpEvents();
    // The scale is 400 / 320 = 1.25, so the height of 800 pixels holds 800 / 1.25 = 640 points,
    // more than the 480 asked for.
    EXPECT_TRUE(m_view->getDesignResolutionSize().equals(TSSize(320, 640)));
    EXPECT_FLOAT_EQ(m_view->getScaleY(), 1.25f);
    EXPECT_EQ(m_view->getResolutionPolicy(), kResolutionFixedWidth);
    SDL_SetWindowSize(m_view->getSDLWindow(), 600, 720);
    loop->pumpEvents();
    // Keeping the width would mean a scale of 600 / 320 = 1.875 and room for only 720 / 1.875 =
    // 384 of the 480 points, so the layout is that of show-all.
    EXPECT_TRUE(m_view->getDesignResolutionSize().equals(TSSize(320, 480)));
    expectRect(m_view->getViewPortRect(), 60, 0, 480, 720);
    SDL_SetWindowSize(m_view->getSDLWindow(), 480, 960);
    loop->pumpEvents();
    // The scale is 480 / 320 = 1.5 and 960 / 1.5 = 640. Showing the design whole was a matter of
    // that one shape: the policy still reads fixed-width and takes effect again here.
    EXPECT_TRUE(m_view->getDesignResolutionSize().equals(TSSize(320, 640)));
    EXPECT_EQ(m_view->getResolutionPolicy(), kResolutionFixedWidth);
    m_view->end(); // the next test opens the configured window again
}

TEST_F(GLViewWindow, AHeadlessWindowMadeLargerDrawsOnItsWholeFrameAndTellsTheListener)
{
    reopenView();
    int told = 0;
    m_view->setFrameSizeListener([&told] { ++told; });
    SDL_SetWindowSize(m_view->getSDLWindow(), 800, 1200);
    TSMainLoop::sharedMainLoop()->pumpEvents();
    // The count of 1 below covers both pumps, so a listener called on every pump instead of on a
    // change would fail.
    TSMainLoop::sharedMainLoop()->pumpEvents(); // the same size again: nothing to tell
    // The listener refers to a local counter, and the view outlives this test.
    m_view->setFrameSizeListener(nullptr);
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(m_view->getFrameSize().equals(TSSize(800, 1200)));

    // Green over the whole new frame: read back at its top-left corner,
    // beyond the first 640 x 960 pixels.
    glViewport(0, 0, 800, 1200);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    TempFolder folder;
    std::string error;
    // Saves the frame at once, with no swap in between, and the error text explains a failure.
    ASSERT_TRUE(m_view->saveFrameToPNG(folder / "grown.png", &error)) << error;
    auto* image = new TSImage();
    ASSERT_TRUE(image->initWithImageFileThreadSafe((folder / "grown.png").c_str()));
    const unsigned char* corner = image->getData();
    // The pixel is copied before the image is released, because corner points into the image's own
    // data.
    const Pixel topLeft{corner[0], corner[1], corner[2], corner[3]};
    image->release();
    EXPECT_EQ(topLeft, (Pixel{0, 255, 0, 255}));
    m_view->end(); // the next test opens the configured window again
}
