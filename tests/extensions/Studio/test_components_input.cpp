// The controller component and its input delegate, in a running scene:
// the frame's update reaches it through its node, touches through the GL
// view, samples through the accelerometer, keys through the keypad
// dispatcher; and nothing reaches a controller that has left or is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DirectorTestFixture.h"
#include "Studio/Components/TSComController.h"
#include "TouchTestHelpers.h"
#include "input/TSKeypadDispatcher.h"
#include "input/TSTouch.h"
#include "input/TSTouchDispatcher.h"
#include "platform/linux/TSAccelerometer.h"
#include "scene/TSNode.h"
#include "scene/TSScene.h"

using namespace tessera;
using namespace tessera::extension;
using tessera_test::DirectorTestFixture;

namespace {

/** A controller writing down what reaches it. */
class RecordingController : public TSComController {
public:
    explicit RecordingController(std::vector<std::string>* log) : m_log(log) {}
    ~RecordingController() override { m_log->push_back("gone"); }

    static RecordingController* create(std::vector<std::string>* log)
    {
        auto* controller = new RecordingController(log);
        controller->autorelease();
        return controller;
    }

    void update(float delta) override { m_log->push_back("update " + std::to_string(delta)); }
    bool tsTouchBegan(TSTouch* touch, TSEvent* event) override
    {
        m_log->push_back("one began");
        return TSComController::tsTouchBegan(touch, event);
    }
    void tsTouchEnded(TSTouch*, TSEvent*) override { m_log->push_back("one ended"); }
    void tsTouchesBegan(TSSet*, TSEvent*) override { m_log->push_back("all began"); }
    void tsTouchesEnded(TSSet*, TSEvent*) override { m_log->push_back("all ended"); }
    void didAccelerate(TSAcceleration* sample) override
    {
        m_log->push_back("sample " + std::to_string(sample->x));
    }
    void keyBackClicked() override { m_log->push_back("back"); }

private:
    std::vector<std::string>* m_log;
};

/** A layer taking touches one by one at priority 0 that claims and swallows them. */
class ClaimingLayer : public TSLayer {
public:
    bool tsTouchBegan(TSTouch*, TSEvent*) override
    {
        ++claimed;
        return true;
    }
    int claimed = 0;
};

class ControllerComponent : public DirectorTestFixture {
protected:
    void SetUp() override
    {
        DirectorTestFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        m_scene = tessera_test::runNewScene(m_director);
        m_owner = TSNode::create();
        m_scene->addChild(m_owner);
    }

    /** A tap at the frame's centre, down and up. */
    void tap()
    {
        tessera_test::sendTouch(m_view, kTouchPhaseBegan, 1, 320, 480);
        tessera_test::sendTouch(m_view, kTouchPhaseEnded, 1, 320, 480);
    }

    /** The entries written since the last call. */
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(m_log);
        return taken;
    }

    RecordingController* attach()
    {
        RecordingController* controller = RecordingController::create(&m_log);
        EXPECT_TRUE(m_owner->addComponent(controller));
        return controller;
    }

    using Log = std::vector<std::string>;
    Log m_log;
    TSScene* m_scene = nullptr;
    TSNode* m_owner = nullptr;
};

} // namespace

TEST_F(ControllerComponent, StartsWithEveryInputOffAndTheComponentDefaults)
{
    TSComController* controller = TSComController::create();
    ASSERT_NE(controller, nullptr);
    EXPECT_STREQ(controller->getName(), "TSComController");
    EXPECT_FALSE(controller->isTouchEnabled());
    EXPECT_FALSE(controller->isAccelerometerEnabled());
    EXPECT_FALSE(controller->isKeypadEnabled());
    EXPECT_EQ(controller->getTouchMode(), kTouchesAllAtOnce);
    EXPECT_EQ(controller->getTouchPriority(), 0);
    EXPECT_TRUE(controller->isEnabled());
    EXPECT_TRUE(controller->serialize(nullptr));
    TSTouch touch;
    EXPECT_TRUE(controller->tsTouchBegan(&touch, nullptr)); // every touch offered one by one is claimed
}

TEST_F(ControllerComponent, ReceivesTheFramesUpdateThroughItsNode)
{
    m_director->setAnimationInterval(1.0 / 60);
    attach();
    frame();
    const Log log = take();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("update ", 0), 0u) << log[0];
}

TEST_F(ControllerComponent, TouchesReachItInTheModeItAsksFor)
{
    RecordingController* controller = attach();
    tap();
    EXPECT_EQ(take(), Log{}) << "touch is off";

    controller->setTouchEnabled(true);
    tap();
    EXPECT_EQ(take(), (Log{"all began", "all ended"}));

    controller->setTouchMode(kTouchesOneByOne);
    tap();
    EXPECT_EQ(take(), (Log{"one began", "one ended"}));

    controller->setTouchEnabled(true); // already on: not registered twice
    tap();
    EXPECT_EQ(take(), (Log{"one began", "one ended"}));

    controller->setTouchEnabled(false);
    tap();
    EXPECT_EQ(take(), Log{});
}

TEST_F(ControllerComponent, ItsTouchPriorityOrdersItAmongOneByOneHandlersAtOnce)
{
    ClaimingLayer* layer = tessera_test::addOneByOneTouchLayer<ClaimingLayer>(m_scene);
    RecordingController* controller = attach();
    controller->setTouchMode(kTouchesOneByOne);
    controller->setTouchPriority(5);
    controller->setTouchEnabled(true);
    tap();
    EXPECT_EQ(take(), Log{}) << "the layer at priority 0 comes first and swallows the touch";
    EXPECT_EQ(layer->claimed, 1);

    controller->setTouchPriority(-5);
    tap();
    EXPECT_EQ(take(), (Log{"one began", "one ended"}));
    EXPECT_EQ(layer->claimed, 1);

    // All at once, the priority is not used: standard handlers come after
    // the one-by-one handlers, which swallow the touch.
    controller->setTouchMode(kTouchesAllAtOnce);
    tap();
    EXPECT_EQ(take(), Log{});
    EXPECT_EQ(layer->claimed, 2);
}

TEST_F(ControllerComponent, SamplesAndKeysReachItWhileItsSwitchesAreOn)
{
    RecordingController* controller = attach();
    Accelerometer* accelerometer = m_director->getAccelerometer();
    TSKeypadDispatcher* keypad = m_director->getKeypadDispatcher();
    TSAcceleration sample;
    sample.x = 0.5;

    accelerometer->injectSample(sample);
    keypad->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ(take(), Log{});

    controller->setAccelerometerEnabled(true);
    controller->setKeypadEnabled(true);
    accelerometer->injectSample(sample);
    keypad->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ(take(), (Log{"sample 0.500000", "back"}));

    controller->setAccelerometerEnabled(false);
    controller->setKeypadEnabled(false);
    accelerometer->injectSample(sample);
    keypad->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ(take(), Log{});
}

TEST_F(ControllerComponent, TurningItsAccelerometerOffLeavesAnotherDelegateInPlace)
{
    RecordingController* controller = attach();
    controller->setAccelerometerEnabled(true);
    struct Other : TSAccelerometerDelegate {
    } other;
    m_director->getAccelerometer()->setDelegate(&other);
    controller->setAccelerometerEnabled(false);
    EXPECT_EQ(m_director->getAccelerometer()->getDelegate(), &other);
    m_director->getAccelerometer()->setDelegate(nullptr);
}

TEST_F(ControllerComponent, OneThatLeavesItsNodeHearsNothingMoreAndIsReleased)
{
    RecordingController* controller = attach();
    controller->setTouchEnabled(true);
    controller->setAccelerometerEnabled(true);
    controller->setKeypadEnabled(true);
    m_owner->removeComponent(controller);
    frame(); // the autorelease pool lets go too
    // The dispatchers no longer hold it: nothing keeps it alive.
    EXPECT_EQ(take(), Log{"gone"});

    tap();
    TSAcceleration sample;
    m_director->getAccelerometer()->injectSample(sample);
    m_director->getKeypadDispatcher()->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ(take(), Log{});
    EXPECT_EQ(m_director->getAccelerometer()->getDelegate(), nullptr);
}

TEST_F(ControllerComponent, OneDestroyedWithItsSwitchesOnLeavesNothingPointingAtIt)
{
    // Never attached: only its own reference holds it (the accelerometer
    // keeps no reference).
    auto* controller = new RecordingController(&m_log);
    controller->setAccelerometerEnabled(true);
    controller->release();
    EXPECT_EQ(take(), Log{"gone"});
    EXPECT_EQ(m_director->getAccelerometer()->getDelegate(), nullptr);
    TSAcceleration sample;
    m_director->getAccelerometer()->injectSample(sample); // no use of freed memory
    EXPECT_EQ(take(), Log{});

    // Touches and keys keep it alive until their dispatchers let it go; the
    // last one to let go frees it and is not called back from its end.
    controller = new RecordingController(&m_log);
    controller->setTouchEnabled(true);
    controller->setKeypadEnabled(true);
    controller->setAccelerometerEnabled(true);
    controller->release();
    tap();
    EXPECT_EQ(take(), (Log{"all began", "all ended"}));
    m_director->getKeypadDispatcher()->removeDelegate(controller);
    frame(); // the autorelease pool lets go of both handlers
    EXPECT_EQ(take(), Log{});
    m_director->getTouchDispatcher()->removeDelegate(controller);
    EXPECT_EQ(take(), Log{"gone"});
    EXPECT_EQ(m_director->getAccelerometer()->getDelegate(), nullptr);
}

TEST_F(ControllerComponent, OneWhoseNodeDiesWithTheDirectorLeavesQuietly)
{
    // The owner is held only by the scene and the autorelease pool, which
    // the director empties as it goes, after its dispatchers.
    RecordingController* controller = attach();
    controller->setTouchEnabled(true);
    controller->setAccelerometerEnabled(true);
    controller->setKeypadEnabled(true);
    m_director->end();
    frame();
    m_director = nullptr;
    EXPECT_EQ(take(), Log{"gone"});
}
