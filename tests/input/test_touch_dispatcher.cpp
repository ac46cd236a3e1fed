/*
 * Tests touch delivery at two levels. TouchDispatch feeds a dispatcher of its own with a set
 * holding one touch and compares the callbacks logged in g_log, covering priority, claiming,
 * swallowing and changes made during a dispatch. TouchRoad sends touches or mouse events in
 * through the view and checks what reaches a layer in a running scene. Handlers keep their
 * delegates retained and are themselves held by the autorelease pool at first, so retain counts
 * mean something only after the pool is popped.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DirectorTestFixture.h"
#include "TSMainLoop.h"
#include "TouchTestHelpers.h"
#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSSet.h"
#include "input/TSTouch.h"
#include "input/TSTouchDispatcher.h"
#include "input/TSTouchHandler.h"
#include "scene/TSLayer.h"
#include "scene/TSScene.h"

using namespace tessera;
using tessera_test::addOneByOneTouchLayer;
using tessera_test::DirectorTestFixture;
using tessera_test::pushMouseClick;
using tessera_test::runNewScene;
using tessera_test::sendTouch;

namespace {

// Shared by all recorders, so that their calls fall into one order. TouchDispatch clears it in
// SetUp; a TouchRoad test that reads it must clear it itself.
std::vector<std::string> g_log;

/** Records every callback as "<name>:<what>"; began claims when `claims`. */
class Recorder : public TSObject, public TSTouchDelegate {
public:
    Recorder(const char* name, bool claims = true) : m_name(name), m_claims(claims) {}

    bool tsTouchBegan(TSTouch*, TSEvent*) override
    {
        g_log.push_back(m_name + ":began");
        // The hook runs inside the dispatch, before the claim is returned, so a delegate that
        // unregisters itself here still answers for this touch.
        if (onBegan)
            onBegan();
        return m_claims;
    }
    void tsTouchMoved(TSTouch*, TSEvent*) override { g_log.push_back(m_name + ":moved"); }
    void tsTouchEnded(TSTouch*, TSEvent*) override { g_log.push_back(m_name + ":ended"); }
    void tsTouchCancelled(TSTouch*, TSEvent*) override { g_log.push_back(m_name + ":cancelled"); }
    void tsTouchesBegan(TSSet* touches, TSEvent*) override { logSet("Began", touches); }
    void tsTouchesMoved(TSSet* touches, TSEvent*) override { logSet("Moved", touches); }
    void tsTouchesEnded(TSSet* touches, TSEvent*) override { logSet("Ended", touches); }
    void tsTouchesCancelled(TSSet* touches, TSEvent*) override { logSet("Cancelled", touches); }

    std::function<void()> onBegan;

private:
    void logSet(const char* phase, TSSet* touches)
    {
        // The count ends the entry: a set of one touch logs "S:touchesBegan1".
        g_log.push_back(m_name + ":touches" + phase + std::to_string(touches->count()));
    }

    std::string m_name;
    bool m_claims;
};

/** A dispatcher of its own and a touch set to feed it. */
class TouchDispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        m_dispatcher.init();
        m_touch = new TSTouch();
        m_touch->setTouchInfo(0, 10, 10);
        m_set.addObject(m_touch);
    }
    void TearDown() override
    {
        reset();
        m_touch->release();
    }

    /** Drops every handler for good (handlers are autoreleased when made). */
    void reset()
    {
        // Both steps are needed: removal drops the dispatcher's hold on the handlers and the pop
        // drops the pool's, after which the delegates are no longer retained.
        m_dispatcher.removeAllDelegates();
        AutoreleasePoolManager::sharedPoolManager()->pop();
    }

    /** began, moved, ended of the one touch. */
    void tap()
    {
        // Three separate dispatches, so a change queued during the first is in force for the
        // second.
        m_dispatcher.touchesBegan(&m_set, nullptr);
        m_dispatcher.touchesMoved(&m_set, nullptr);
        m_dispatcher.touchesEnded(&m_set, nullptr);
    }

    TSTouchDispatcher m_dispatcher;
    TSTouch* m_touch = nullptr;
    TSSet m_set;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(TouchDispatch, TargetedHandlersByPriorityThenStandardHandlersWithTheRest)
{
    // The first handler claims in each case. If it also swallows, B and S hear nothing, not even
    // an empty set. If it doesn't, B is asked too, and S gets the touch whether B claims it or
    // not; a B that declines hears no move or end.
    struct Case {
        const char* name;
        bool firstSwallows;
        bool secondClaims;
        Log expected;
    };
    const Case cases[] = {
        {"the first swallows", true, true, {"A:began", "A:moved", "A:ended"}},
        {"the first lets it through",
         false,
         true,
         {"A:began", "B:began", "S:touchesBegan1", "A:moved", "B:moved", "S:touchesMoved1", "A:ended", "B:ended",
          "S:touchesEnded1"}},
        {"the second does not claim",
         false,
         false,
         {"A:began", "B:began", "S:touchesBegan1", "A:moved", "S:touchesMoved1", "A:ended", "S:touchesEnded1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        Recorder a("A");
        Recorder b("B", c.secondClaims);
        Recorder s("S");
        // Added in the reverse of the expected order: A comes first because -128 is lower than 0,
        // not because of when it was added.
        m_dispatcher.addTargetedDelegate(&b, 0, false);
        m_dispatcher.addTargetedDelegate(&a, -128, c.firstSwallows);
        m_dispatcher.addStandardDelegate(&s, 0);
        tap();
        EXPECT_EQ(c.expected, g_log);
        reset();
        // Only the test's own reference is left, which must hold before the recorder on the stack
        // goes out of scope.
        EXPECT_EQ(1u, a.retainCount());
    }
}

TEST_F(TouchDispatch, EqualPrioritiesServeTheLatestFirstAndDuplicatesAreIgnored)
{
    Recorder a("A", false);
    Recorder b("B", false);
    m_dispatcher.addTargetedDelegate(&a, 0, true);
    m_dispatcher.addTargetedDelegate(&b, 0, true);
    // Ignored because A is already registered. Had it counted, A would be served before B at -10.
    m_dispatcher.addTargetedDelegate(&a, -10, false);
    AutoreleasePoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(2u, m_dispatcher.getTargetedHandlers()->count());
    // One reference is the test's, the other the handler's; the pop above has removed whatever the
    // pool still held.
    EXPECT_EQ(2u, a.retainCount());
    m_dispatcher.touchesBegan(&m_set, nullptr);
    // Both are registered as swallowing, yet A still hears the touch after B: without a claim
    // nothing is swallowed.
    EXPECT_EQ((Log{"B:began", "A:began"}), g_log);

    // An end for a touch no one claimed reaches no targeted delegate.
    g_log.clear();
    m_dispatcher.touchesEnded(&m_set, nullptr);
    EXPECT_TRUE(g_log.empty());

    m_dispatcher.setDispatchEvents(false);
    m_dispatcher.touchesBegan(&m_set, nullptr);
    EXPECT_TRUE(g_log.empty());
    reset();
}

TEST_F(TouchDispatch, RegistrationsDuringADispatchAreQueued)
{
    Recorder self("Self");
    Recorder late("Late");
    Recorder flicker("Flicker");
    // Four changes are queued in one callback. The add and the removal of Flicker cancel out, so
    // it is never registered.
    self.onBegan = [&] {
        m_dispatcher.removeDelegate(&self);
        m_dispatcher.addTargetedDelegate(&late, 10, false);
        m_dispatcher.addTargetedDelegate(&flicker, 10, false);
        m_dispatcher.removeDelegate(&flicker);
    };
    m_dispatcher.addTargetedDelegate(&self, 0, false);
    // Self is gone once the first of the three dispatches ends. Late is registered for the other
    // two but never claimed the touch, so the move and the end log nothing.
    tap();
    // The removed delegate hears the rest of the dispatch; the added one only the next.
    EXPECT_EQ((Log{"Self:began"}), g_log);
    EXPECT_EQ(nullptr, m_dispatcher.findHandler(&self));
    EXPECT_NE(nullptr, m_dispatcher.findHandler(&late));
    EXPECT_EQ(nullptr, m_dispatcher.findHandler(&flicker));
    AutoreleasePoolManager::sharedPoolManager()->pop();
    // The handler made for the cancelled registration must let go of its delegate as well.
    EXPECT_EQ(1u, flicker.retainCount());
    reset();
}

TEST_F(TouchDispatch, RemovalAndReAddDuringADispatch)
{
    struct Case {
        const char* name;
        std::vector<bool> operations; // true: add, false: remove
        bool registeredAfter;
        int priorityAfter;
        bool registeredBefore;
    };
    // The priority tells which handler survived: 5 is the one registered beforehand, -50 the one
    // added in the callback. Where no handler is expected, the 0 is not looked at.
    const Case cases[] = {
        {"remove then add keeps the old handler", {false, true}, true, 5, true},
        {"add then remove of a registered delegate removes it", {true, false}, false, 0, true},
        {"remove, add, remove removes it", {false, true, false}, false, 0, true},
        {"remove then add of an unregistered delegate registers it", {false, true}, true, -50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder trigger("T", false);
        Recorder target("X", false);
        if (c.registeredBefore)
            m_dispatcher.addTargetedDelegate(&target, 5, false);
        // Runs the operations while the dispatcher is in the middle of touchesBegan, so they are
        // queued and take effect only when it returns.
        trigger.onBegan = [&] {
            for (bool add : c.operations) {
                if (add)
                    m_dispatcher.addTargetedDelegate(&target, -50, true);
                else
                    m_dispatcher.removeDelegate(&target);
            }
        };
        m_dispatcher.addTargetedDelegate(&trigger, -100, false);
        m_dispatcher.touchesBegan(&m_set, nullptr);

        TSTouchHandler* handler = m_dispatcher.findHandler(&target);
        EXPECT_EQ(c.registeredAfter, handler != nullptr);
        if (handler) {
            EXPECT_EQ(c.priorityAfter, handler->getPriority());
        }
        reset();
        EXPECT_EQ(1u, target.retainCount());
    }
}

TEST(Touch, KeepsStartAndPreviousPoints)
{
    // The first call sets the start point and leaves the previous one at (0, 0). Each later call
    // moves the current point to the previous one, so after (1, 2), (3, 4), (5, 6) the start is
    // (1, 2) and the previous point (3, 4).
    TSTouch touch;
    touch.setTouchInfo(3, 1, 2);
    EXPECT_TRUE(TSPoint(0, 0).equals(touch.getPreviousLocationInView()));
    touch.setTouchInfo(3, 3, 4);
    touch.setTouchInfo(3, 5, 6);
    EXPECT_TRUE(TSPoint(1, 2).equals(touch.getStartLocationInView()));
    EXPECT_TRUE(TSPoint(3, 4).equals(touch.getPreviousLocationInView()));
    EXPECT_TRUE(TSPoint(5, 6).equals(touch.getLocationInView()));
    EXPECT_EQ(3, touch.getID());
}

namespace {

/** A one-by-one layer that records the GL location of what it receives. */
class TouchLayer : public TSLayer {
public:
    bool tsTouchBegan(TSTouch* touch, TSEvent*) override
    {
        began.push_back(touch->getLocation());
        // Claims the touch; without this the layer would get no move, end or cancel for it.
        return true;
    }
    void tsTouchMoved(TSTouch* touch, TSEvent*) override { moved.push_back(touch->getLocation()); }
    void tsTouchEnded(TSTouch* touch, TSEvent*) override { ended.push_back(touch->getLocation()); }
    void tsTouchCancelled(TSTouch* touch, TSEvent*) override { cancelled.push_back(touch->getLocation()); }

    std::vector<TSPoint> began;
    std::vector<TSPoint> moved;
    std::vector<TSPoint> ended;
    std::vector<TSPoint> cancelled;
};

class TouchRoad : public DirectorTestFixture {
protected:
    void SetUp() override
    {
        DirectorTestFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself before it uses the director.
        if (IsSkipped())
            return;
        m_scene = runNewScene(m_director);
        m_layer = addOneByOneTouchLayer<TouchLayer>(m_scene);
    }

    static void expectPoint(const TSPoint& expected, const TSPoint& actual)
    {
        EXPECT_NEAR(expected.x, actual.x, 0.5f);
        EXPECT_NEAR(expected.y, actual.y, 0.5f);
    }

    TSScene* m_scene = nullptr;
    TouchLayer* m_layer = nullptr;
};

} // namespace

TEST_F(TouchRoad, GLViewTouchesInPixelsReachTheLayerInGLPoints)
{
    sendTouch(m_view, kTouchPhaseBegan, 77, 100, 200);
    sendTouch(m_view, kTouchPhaseMoved, 77, 300, 200);
    sendTouch(m_view, kTouchPhaseEnded, 77, 300, 200);

    // 2 pixels per point; y flips on a 480-point-high window.
    ASSERT_EQ(1u, m_layer->began.size());
    // Across, 100 / 2 = 50; down, 200 / 2 = 100 points from the top, which is 480 - 100 = 380 from
    // the bottom.
    expectPoint(TSPoint(50, 380), m_layer->began[0]);
    ASSERT_EQ(1u, m_layer->moved.size());
    expectPoint(TSPoint(150, 380), m_layer->moved[0]);
    ASSERT_EQ(1u, m_layer->ended.size());
}

TEST_F(TouchRoad, SDLMouseEventsPumpedByTheMainLoopReachTheLayer)
{
    ASSERT_TRUE(pushMouseClick(m_view, 40, 900));

    // The click waits in the event queue until this call, which delivers both its press and its
    // release. The press at (40, 900) becomes 40 / 2 = 20 and 480 - 450 = 30.
    EXPECT_TRUE(TSMainLoop::sharedMainLoop()->pumpEvents());
    ASSERT_EQ(1u, m_layer->began.size());
    expectPoint(TSPoint(20, 30), m_layer->began[0]);
    EXPECT_EQ(1u, m_layer->ended.size());
}

TEST_F(TouchRoad, APlainOneByOneLayerSwallowsEveryTouch)
{
    // Overrides no callback, so what is tested is the base class's own answer to a touch.
    TSLayer* plain = TSLayer::create();
    plain->setTouchMode(kTouchesOneByOne);
    plain->setTouchPriority(-1);
    plain->setTouchEnabled(true);
    m_scene->addChild(plain);
    auto* standard = new Recorder("S");
    m_director->getTouchDispatcher()->addStandardDelegate(standard, 0);
    g_log.clear();

    sendTouch(m_view, kTouchPhaseBegan, 5, 10, 10);
    sendTouch(m_view, kTouchPhaseEnded, 5, 10, 10);
    EXPECT_TRUE(g_log.empty());
    EXPECT_TRUE(m_layer->began.empty()); // served after the plain layer (priority 0)

    // This dispatcher belongs to the director and outlives the test body, so the recorder has to
    // be taken off it before its own reference is released.
    m_director->getTouchDispatcher()->removeDelegate(standard);
    standard->release();
}

TEST_F(TouchRoad, AHandlerThatLeavesAndDispatchesAgainInItsCallbackLastsUntilTheOuterDispatchEnds)
{
    // A layer served first that, on its first touch, unregisters and cancels
    // the touch the game's layer holds, from inside the dispatch.
    struct Canceller : TSLayer {
        bool tsTouchBegan(TSTouch*, TSEvent*) override
        {
            ++began;
            // Only queues the removal, since a dispatch is under way. The cancel sent next runs a
            // whole dispatch inside this one, and its end must not apply the queue: that could
            // free the handler whose callback is still running.
            setTouchEnabled(false);
            sendTouch(view, kTouchPhaseCancelled, 1, 100, 200);
            return true;
        }
        TSEGLViewProtocol* view = nullptr;
        int began = 0;
    };
    // Sent before the canceller exists, so the game's layer claims touch 1 and is the one to hear
    // its cancel.
    sendTouch(m_view, kTouchPhaseBegan, 1, 100, 200);
    auto* canceller = addOneByOneTouchLayer<Canceller>(m_scene);
    canceller->view = m_view;
    frame(); // the dispatcher alone holds the new handler now

    sendTouch(m_view, kTouchPhaseBegan, 2, 300, 400);
    EXPECT_EQ(1, canceller->began);
    // Comes from the inner dispatch, which was delivered at once rather than put off until the
    // outer one ended.
    EXPECT_EQ(1u, m_layer->cancelled.size());
    EXPECT_EQ(1u, m_layer->began.size()); // the new touch was swallowed
    TSTouchDispatcher* dispatcher = m_director->getTouchDispatcher();
    EXPECT_EQ(nullptr, dispatcher->findHandler(canceller));
    EXPECT_FALSE(dispatcher->isLocked());

    // The queues were applied once the outer dispatch ended: the next touch
    // reaches the game's layer.
    sendTouch(m_view, kTouchPhaseEnded, 2, 300, 400);
    sendTouch(m_view, kTouchPhaseBegan, 3, 300, 400);
    // Still 1, as touch 3 no longer reaches the canceller. The game's layer now counts two: touch
    // 1 and touch 3.
    EXPECT_EQ(1, canceller->began);
    EXPECT_EQ(2u, m_layer->began.size());
}
