#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "DirectorTestFixture.h"
#include "TSMainLoop.h"
#include "TouchTestHelpers.h"
#include "gui/UILayout.h"
#include "gui/UITouchGroup.h"

using namespace tessera;
using namespace tessera::ui;
using tessera_test::DirectorTestFixture;
using tessera_test::runNewScene;

namespace {

/** Records the touch events of the widgets it listens to, as "name:type". */
class Recorder : public TSObject {
public:
    void onTouch(TSObject* sender, TouchEventType type)
    {
        static const char* const kTypes[] = {"began", "moved", "ended", "canceled"};
        if (then)
            then(static_cast<Widget*>(sender), type);
        // Read after `then`: the sender must still be there.
        events.push_back(std::string(static_cast<Widget*>(sender)->getName()) + ":" + kTypes[type]);
    }
    std::vector<std::string> events;
    std::function<void(Widget*, TouchEventType)> then;
};

/** A layer under the group that counts the touches passed on to it. */
class BackLayer : public TSLayer {
public:
    bool tsTouchBegan(TSTouch*, TSEvent*) override
    {
        ++began;
        return true;
    }
    int began = 0;
};

class TouchGroupTest : public DirectorTestFixture {
protected:
    void SetUp() override
    {
        DirectorTestFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_scene = runNewScene(m_director);
        m_back = tessera_test::addOneByOneTouchLayer<BackLayer>(m_scene);
        m_back->setTouchPriority(1);
        m_group = TouchGroup::create();
        m_scene->addChild(m_group);
    }

    void TearDown() override
    {
        m_recorder.then = nullptr;
        DirectorTestFixture::TearDown();
    }

    /** A touch-enabled widget of that size centred on (x, y) in design points, listened to. */
    Widget* box(const char* name, float x, float y, float width, float height, Widget* widget = nullptr)
    {
        if (!widget)
            widget = Widget::create();
        widget->setName(name);
        widget->setIgnoreSize(false);
        widget->setSize(TSSize(width, height));
        widget->setPosition(TSPoint(x, y));
        widget->setTouchEnabled(true);
        widget->addTouchEventListener(&m_recorder, static_cast<SEL_TouchEvent>(&Recorder::onTouch));
        return widget;
    }

    /** An SDL mouse event at design point (x, y), y up, delivered by the main loop's event pump. */
    void mouse(Uint32 type, float x, float y)
    {
        SDL_Window* window = m_view->getSDLWindow();
        ASSERT_NE(nullptr, window);
        const float ratio = m_view->getPixelRatioX();
        const int windowX = static_cast<int>(x * 2 / ratio);
        const int windowY = static_cast<int>((kDesignHeight - y) * 2 / ratio);
        SDL_Event event;
        SDL_zero(event);
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = SDL_GetWindowID(window);
            event.motion.state = SDL_BUTTON_LMASK;
            event.motion.x = windowX;
            event.motion.y = windowY;
        } else {
            event.button.windowID = SDL_GetWindowID(window);
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = windowX;
            event.button.y = windowY;
        }
        ASSERT_EQ(1, SDL_PushEvent(&event));
        EXPECT_TRUE(TSMainLoop::sharedMainLoop()->pumpEvents());
    }

    void tap(float x, float y)
    {
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        mouse(SDL_MOUSEBUTTONUP, x, y);
    }

    /** The window loses the focus with the button down: the press is cancelled. */
    void loseFocus()
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(m_view->getSDLWindow());
        event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        ASSERT_EQ(1, SDL_PushEvent(&event));
        TSMainLoop::sharedMainLoop()->pumpEvents();
    }

    TSScene* m_scene = nullptr;
    BackLayer* m_back = nullptr;
    TouchGroup* m_group = nullptr;
    Recorder m_recorder;
};

using Events = std::vector<std::string>;

} // namespace

TEST_F(TouchGroupTest, BeganMovedEndedAndCancelledReachTheWidgetThroughTheDispatcher)
{
    Widget* button = box("b", 160, 240, 100, 100);
    m_group->addWidget(button);

    mouse(SDL_MOUSEBUTTONDOWN, 160, 240);
    EXPECT_TRUE(button->isFocused());
    mouse(SDL_MOUSEMOTION, 200, 280);
    mouse(SDL_MOUSEBUTTONUP, 200, 280);
    EXPECT_EQ((Events{"b:began", "b:moved", "b:ended"}), m_recorder.events);
    EXPECT_FALSE(button->isFocused());
    EXPECT_NEAR(160, button->getTouchStartPos().x, 0.5f);
    EXPECT_NEAR(280, button->getTouchEndPos().y, 0.5f);

    // Out of the widget before the finger lifts: the end is a cancel.
    m_recorder.events.clear();
    mouse(SDL_MOUSEBUTTONDOWN, 160, 240);
    mouse(SDL_MOUSEMOTION, 300, 400);
    EXPECT_FALSE(button->isFocused());
    mouse(SDL_MOUSEBUTTONUP, 300, 400);
    EXPECT_EQ((Events{"b:began", "b:moved", "b:canceled"}), m_recorder.events);

    m_recorder.events.clear();
    mouse(SDL_MOUSEBUTTONDOWN, 160, 240);
    loseFocus();
    EXPECT_EQ((Events{"b:began", "b:canceled"}), m_recorder.events);
    EXPECT_EQ(0, m_back->began); // the group swallowed them all

    // A touch on no widget passes on to the handlers behind.
    tap(20, 20);
    EXPECT_EQ(1, m_back->began);
}

TEST_F(TouchGroupTest, TheWidgetInFrontTakesTheTouchAndItsAncestorsAreNotAsked)
{
    // A widget's children are placed around its position (its node has no size).
    Widget* panel = box("panel", 160, 240, 300, 300);
    Widget* under = box("under", -10, -10, 100, 100);
    Widget* over = box("over", 10, 10, 100, 100);
    Widget* off = box("off", 10, 10, 100, 100);
    off->setTouchEnabled(false); // in front, but takes no touch
    panel->addChild(under);
    panel->addChild(over);
    panel->addChild(off);
    m_group->addWidget(panel);

    tap(160, 240); // inside both children
    EXPECT_EQ((Events{"over:began", "over:ended"}), m_recorder.events);

    m_recorder.events.clear();
    under->setZOrder(1);
    frame(); // the draw sorts the children
    tap(160, 240);
    EXPECT_EQ((Events{"under:began", "under:ended"}), m_recorder.events);

    m_recorder.events.clear();
    tap(30, 100); // panel only
    EXPECT_EQ((Events{"panel:began", "panel:ended"}), m_recorder.events);

    m_recorder.events.clear();
    panel->setEnabled(false);
    tap(30, 100);
    EXPECT_TRUE(m_recorder.events.empty());
}

TEST_F(TouchGroupTest, AClippingLayoutHidesItsChildOutsideTheClip)
{
    Layout* clip = Layout::create(); // anchored at its lower left: (110, 190) to (210, 290)
    clip->setSize(TSSize(100, 100));
    clip->setPosition(TSPoint(110, 190));
    clip->setClippingEnabled(true);
    Widget* child = box("child", 100, 100, 300, 300);
    clip->addChild(child);
    m_group->addWidget(clip);

    tap(160, 240);
    tap(160, 330); // inside the child, outside the clip
    EXPECT_EQ((Events{"child:began", "child:ended"}), m_recorder.events);

    m_recorder.events.clear();
    clip->setClippingEnabled(false);
    tap(160, 330);
    EXPECT_EQ((Events{"child:began", "child:ended"}), m_recorder.events);
}

TEST_F(TouchGroupTest, WidgetsRemovedDuringTheirOwnCallbacksLiveThroughThem)
{
    Widget* a = box("a", 100, 100, 50, 50);
    Widget* b = box("b", 200, 200, 50, 50);
    m_group->addWidget(a);
    m_group->addWidget(b);
    m_group->addWidget(nullptr);
    frame(); // the tree holds the only references

    // Taken out of the tree at the began: the end still reaches it.
    m_recorder.then = [](Widget* sender, TouchEventType type) {
        if (type == kTouchEventBegan)
            sender->removeFromParent();
    };
    a->retain();
    tap(100, 100);
    EXPECT_EQ((Events{"a:began", "a:ended"}), m_recorder.events);
    EXPECT_EQ(nullptr, a->getParent());
    EXPECT_EQ(1u, a->retainCount()); // the group let go of it
    a->release();

    // The group's only hold on it goes with the end: the listener's clear frees it.
    m_recorder.events.clear();
    m_recorder.then = [this](Widget*, TouchEventType type) {
        if (type == kTouchEventEnded)
            m_group->clear();
    };
    tap(200, 200);
    EXPECT_EQ((Events{"b:began", "b:ended"}), m_recorder.events);

    // The root stays: widgets added afterwards take touches.
    m_recorder.events.clear();
    m_recorder.then = nullptr;
    m_group->addWidget(box("c", 100, 100, 50, 50));
    tap(100, 100);
    EXPECT_EQ((Events{"c:began", "c:ended"}), m_recorder.events);
}
