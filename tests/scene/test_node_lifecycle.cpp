/*
 * Checks that a child taken out of the tree during a life-cycle walk neither makes a sibling miss
 * a callback nor leaves anything registered. Touch layers write each walk they receive to one
 * shared log, and one of them runs a hook at a chosen point that removes itself or a sibling. The
 * test goes through each pairing of walk and target, shows a scene, replaces it, and then compares
 * the log, the touch dispatcher and the action count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DirectorTestFixture.h"
#include "actions/TSActionInterval.h"
#include "input/TSTouchDispatcher.h"
#include "scene/TSLayer.h"
#include "scene/TSScene.h"

using namespace tessera;
using tessera_test::DirectorTestFixture;

namespace {

// Shared by all Members, so it also records the order between siblings; the test clears it before
// each combination.
std::vector<std::string> g_log;

// The values index kWalkNames and follow the order in which a scene goes through the walks, so
// they can be compared with >=. kNoWalk has no name and must not reach log().
enum Walk { kEnter, kEntered, kExiting, kExit, kCleanup, kNoWalk };
const char* const kWalkNames[] = {"enter", "entered", "exiting", "exit", "cleanup"};

/**
 * A touch layer that logs its life-cycle calls as "<name>:<walk>" and runs
 * `hook` once, at the end of the call chosen by `hookAt`.
 */
class Member : public TSLayer {
public:
    explicit Member(std::string name) : m_name(std::move(name))
    {
        init();
        setTouchMode(kTouchesOneByOne);
        setTouchEnabled(true);
    }

    void onEnter() override
    {
        log(kEnter);
        TSLayer::onEnter();
        fire(kEnter);
    }
    void onEnterTransitionFinished() override
    {
        log(kEntered);
        TSLayer::onEnterTransitionFinished();
        fire(kEntered);
    }
    void onExitTransitionStarting() override
    {
        log(kExiting);
        TSLayer::onExitTransitionStarting();
        fire(kExiting);
    }
    void onExit() override
    {
        log(kExit);
        TSLayer::onExit();
        fire(kExit);
    }
    void cleanup() override
    {
        log(kCleanup);
        TSLayer::cleanup();
        fire(kCleanup);
    }

    Walk hookAt = kNoWalk;
    std::function<void()> hook;

private:
    void log(Walk walk) { g_log.push_back(m_name + ":" + kWalkNames[walk]); }
    // The hook is moved to a local and cleared before it runs, because removing this very layer
    // calls its onExit() and cleanup() from inside the hook. Those come back here and must find
    // nothing left to run. No member is touched after the call.
    void fire(Walk walk)
    {
        if (walk == hookAt && hook) {
            std::function<void()> once = std::move(hook);
            hook = nullptr;
            once();
        }
    }

    std::string m_name;
};

class NodeLifecycle : public DirectorTestFixture {
protected:
    // A first scene has to be started and later ones replaced. The checks that follow rely on the
    // switch being done once frame() returns.
    void show(TSScene* scene)
    {
        if (m_director->getRunningScene())
            m_director->replaceScene(scene);
        else
            m_director->runWithScene(scene);
        frame();
    }
};

} // namespace

TEST_F(NodeLifecycle, AChildLeavingDuringAWalkMakesNoSiblingMissIt)
{
    // The children X, H, Y of one node; H takes a child out in one of its
    // callbacks while the director enters, then exits and cleans up the scene.
    enum Target { kSelf, kEarlierSibling, kLaterSibling };
    const char* const targetNames[] = {"itself", "the earlier sibling", "the later sibling"};
    TSTouchDispatcher* dispatcher = m_director->getTouchDispatcher();

    for (int walk = kEnter; walk <= kCleanup; ++walk) {
        for (Target target : {kSelf, kEarlierSibling, kLaterSibling}) {
            SCOPED_TRACE(std::string("H removes ") + targetNames[target] + " in " + kWalkNames[walk]);
            g_log.clear();
            TSScene* scene = TSScene::create();
            TSNode* parent = TSNode::create();
            scene->addChild(parent);
            auto* x = new Member("X");
            auto* h = new Member("H");
            auto* y = new Member("Y");
            for (Member* member : {x, h, y})
                parent->addChild(member);
            // Ten seconds outlast the frames shown here, so a count of zero at the end means that
            // the action was removed, not that it finished.
            y->runAction(TSDelayTime::create(10.0f));
            Member* removed = target == kSelf ? h : target == kEarlierSibling ? x : y;
            h->hookAt = static_cast<Walk>(walk);
            h->hook = [removed] { removed->removeFromParent(); };

            show(scene);
            // Y should still be running unless H has already taken it out. Walks from kExiting on
            // happen in the second show(), so a hook set for kExit has not fired yet at this
            // point.
            if (target != kLaterSibling || walk >= kExiting) {
                EXPECT_TRUE(y->isRunning());
                EXPECT_NE(nullptr, dispatcher->findHandler(y));
            }
            show(TSScene::create());

            // Y leaves running state for good, whoever took it out: no timers,
            // no actions, no touch handler left behind.
            EXPECT_FALSE(y->isRunning());
            EXPECT_EQ(nullptr, dispatcher->findHandler(y));
            EXPECT_EQ(0u, y->getNumberOfRunningActions());
            // A removed Y may rightly miss walks: taken out in "enter", it gets no "entered". A Y
            // that stayed must have logged each walk exactly once.
            if (target != kLaterSibling) {
                for (const char* name : kWalkNames)
                    EXPECT_EQ(1, std::count(g_log.begin(), g_log.end(), std::string("Y:") + name)) << name;
            }
            // The references from `new` were kept until here so that the hook and the checks could
            // use the layers after their removal and after the scene was replaced.
            x->release();
            h->release();
            y->release();
        }
    }
}
