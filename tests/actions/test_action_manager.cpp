/*
 * Checks when the action manager steps, stops and frees actions, above all when an action changes
 * the manager's lists while they are being walked. Scripted actions log each step, their stop and
 * their deletion, so one frame's log shows both order and lifetime. The fixture gives its three
 * nodes a manager of their own that moves only when a test calls update; the first test uses the
 * director's manager and scheduler instead. Scripted actions handed to a manager are released at
 * once, so a deletion line marks the moment the manager let go.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "ActionProbe.h"
#include "actions/TSActionManager.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSScheduler.h"
#include "director/TSDirector.h"
#include "scene/TSNode.h"

using namespace tessera;

namespace {

/**
 * An action that logs its name on every step and runs an optional script in
 * its first step. It is done after `steps` steps (never when negative).
 */
class ScriptedAction : public TSAction {
public:
    ScriptedAction(std::string name, EventLog* log, int steps = -1)
        : m_name(std::move(name)), m_log(log), m_steps(steps)
    {
    }
    // Writes to the log, so the log has to outlive the action.
    ~ScriptedAction() override { m_log->push_back(m_name + " deleted"); }

    void step(float) override
    {
        m_log->push_back(m_name);
        // The count goes up before the script runs, so the script runs once only and isDone
        // already includes this step. No member is touched after the script, which may have
        // removed this action.
        if (m_stepped++ == 0 && script)
            script();
    }
    bool isDone() override { return m_steps >= 0 && m_stepped >= m_steps; }
    void stop() override
    {
        // Logged so that an action that ran out can be told from one that was removed, which shows
        // only its deletion.
        m_log->push_back(m_name + " stop");
        TSAction::stop();
    }

    std::function<void()> script;

private:
    std::string m_name;
    EventLog* m_log;
    int m_steps;
    int m_stepped = 0;
};

/** Logs its own name when the scheduler updates it. */
class UpdateProbe : public TSObject {
public:
    UpdateProbe(std::string name, EventLog* log) : m_name(std::move(name)), m_log(log) {}
    void update(float) override { m_log->push_back(m_name); }

private:
    std::string m_name;
    EventLog* m_log;
};

class ActionManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        AutoreleasePoolManager::sharedPoolManager()->push();
        manager = new TSActionManager();
        for (TSNode*& node : nodes) {
            node = TSNode::create();
            node->setActionManager(manager);
        }
    }
    void TearDown() override
    {
        // The actions go first, while each node still has the manager through which to stop them.
        // The pool is popped last because it holds the nodes.
        for (TSNode* node : nodes) {
            node->stopAllActions();
            node->setActionManager(nullptr);
        }
        manager->release();
        AutoreleasePoolManager::sharedPoolManager()->pop();
    }

public:
    /** A new action running on `node`, owned by the manager alone. */
    ScriptedAction* run(const char* name, TSNode* node, int steps = -1)
    {
        auto* action = new ScriptedAction(name, &log, steps);
        manager->addAction(action, node, false);
        // From here on the returned pointer is good only as long as the manager keeps the action.
        // run is public because scripts call it through an ActionManager pointer, which protected
        // access from a test class would not allow.
        action->release();
        return action;
    }

protected:
    /** Runs one frame and returns what it logged. */
    EventLog frame()
    {
        log.clear();
        manager->update(1.0f / 60.0f);
        return log;
    }

    EventLog log;
    TSActionManager* manager = nullptr;
    TSNode* nodes[3] = {};
};

} // namespace

TEST_F(ActionManager, DirectorStepsActionsBeforeAnyOtherUpdate)
{
    TSDirector* director = TSDirector::sharedDirector();
    TSScheduler* scheduler = director->getScheduler();
    ASSERT_NE(nullptr, director->getActionManager());

    auto* first = new UpdateProbe("priority INT_MIN + 1", &log);
    auto* zero = new UpdateProbe("priority 0", &log);
    // The probe with the later turn is scheduled first, so the order in the log must come from the
    // priorities. INT_MIN + 1 leaves just one lower value, and the action still has to come before
    // it.
    scheduler->scheduleUpdateForTarget(zero, 0, false);
    scheduler->scheduleUpdateForTarget(first, INT_MIN + 1, false);

    TSNode* node = TSNode::create(); // uses the director's action manager
    node->onEnter();
    auto* action = new ScriptedAction("action", &log);
    node->runAction(action);
    action->release();

    scheduler->update(1.0f / 60.0f);
    EXPECT_EQ((EventLog{"action", "priority INT_MIN + 1", "priority 0"}), log);

    // The director and its scheduler are shared and outlive this test, so the action and both
    // probes have to be taken off before the log they write to goes.
    node->onExit();
    node->cleanup();
    scheduler->unscheduleUpdateForTarget(first);
    scheduler->unscheduleUpdateForTarget(zero);
    first->release();
    zero->release();
}

TEST_F(ActionManager, FinishedActionIsStoppedRemovedAndItsTargetReleased)
{
    TSNode* node = nodes[0];
    const unsigned int baseline = node->retainCount();
    run("a", node, 2);
    run("b", node);
    // The manager holds a target once, not once for each of its actions.
    EXPECT_EQ(baseline + 1, node->retainCount());

    EXPECT_EQ((EventLog{"a", "b"}), frame());
    // "a" finishes first: stopped and dropped, and "b" is still stepped in that frame.
    EXPECT_EQ((EventLog{"a", "a stop", "a deleted", "b"}), frame());
    EXPECT_EQ(1u, node->getNumberOfRunningActions());

    log.clear();
    manager->removeAllActionsFromTarget(node); // removal never calls stop
    EXPECT_EQ((EventLog{"b deleted"}), log);
    EXPECT_EQ(0u, manager->getNumberOfRunningActionsInTarget(node));
    EXPECT_EQ(baseline, node->retainCount());
}

TEST_F(ActionManager, CallFuncRunsInTheNextUpdateAndIsRemovedThere)
{
    TSNode* node = nodes[0];
    const unsigned int baseline = node->retainCount();
    auto* target = new CallbackTarget(&log);
    node->onEnter();
    node->runAction(callFunc(target));
    EXPECT_TRUE(log.empty()); // not inside runAction
    EXPECT_EQ(1u, node->getNumberOfRunningActions());

    // An instant action is done after one step, so this frame calls it, removes it and, with no
    // action left for the node, gives back the reference to the node.
    EXPECT_EQ((EventLog{"cb called"}), frame());
    EXPECT_EQ(0u, node->getNumberOfRunningActions());
    EXPECT_EQ(baseline, node->retainCount());
    EXPECT_TRUE(frame().empty());
    node->onExit();
    target->release();
}

// An action may remove itself, other actions, its own target or another
// target while it is stepped; nothing is skipped, stepped twice or freed early.
TEST_F(ActionManager, RemovalsAndAdditionsWhileStepping)
{
    struct Env {
        ActionManager* fixture;
        TSActionManager* manager;
        TSNode* n1;
        TSNode* n2;
        TSNode* n3;
        ScriptedAction *a, *b, *c, *x;
    };
    struct Case {
        const char* name;
        char actor; // 'a', 'b' or 'x': whose first step runs the script
        std::function<void(Env&)> script;
        EventLog frame1;
        EventLog frame2;
    };
    // n1 holds a, b and c in that order and n2 holds x, so a frame without a script logs a, b, c,
    // x. Deletions appear at the point where the object really goes.
    const Case cases[] = {
        {"a removes itself",
         'a',
         [](Env& e) { e.manager->removeAction(e.a); },
         {"a", "a deleted", "b", "c", "x"},
         {"b", "c", "x"}},
        {"a removes b", 'a', [](Env& e) { e.n1->stopAction(e.b); }, {"a", "b deleted", "c", "x"}, {"a", "c", "x"}},
        {"b removes a: c is not skipped",
         'b',
         [](Env& e) { e.manager->removeAction(e.a); },
         {"a", "b", "a deleted", "c", "x"},
         {"b", "c", "x"}},
        {"b removes a and itself",
         'b',
         [](Env& e) {
             // With a gone, c stands one place earlier in the order, and it must still get its one
             // step in this frame.
             e.manager->removeAction(e.a);
             e.manager->removeAction(e.b);
         },
         {"a", "b", "a deleted", "b deleted", "c", "x"},
         {"c", "x"}},
        {"a removes itself, then b",
         'a',
         [](Env& e) {
             // Although a is removed first, b is deleted first. The action being stepped has to
             // live until its step returns, since the running script is its own member; the others
             // can go at once.
             e.manager->removeAction(e.a);
             e.manager->removeAction(e.b);
         },
         {"a", "b deleted", "a deleted", "c", "x"},
         {"c", "x"}},
        {"a stops its own node",
         'a',
         [](Env& e) { e.n1->stopAllActions(); },
         {"a", "c deleted", "b deleted", "a deleted", "x"},
         {"x"}},
        {"a stops its own node, then runs a new action on it",
         'a',
         [](Env& e) {
             e.n1->stopAllActions();
             // The node's list is emptied and filled again while it is being stepped. The new
             // action must get its step in this same frame, and only after the old one has been
             // freed.
             e.fixture->run("d", e.n1);
         },
         {"a", "c deleted", "b deleted", "a deleted", "d", "x"},
         {"d", "x"}},
        {"a runs a new action on its node: stepped in this frame, after the others",
         'a',
         [](Env& e) { e.fixture->run("d", e.n1); },
         {"a", "b", "c", "d", "x"},
         {"a", "b", "c", "d", "x"}},
        {"a stops the next node before its turn",
         'a',
         [](Env& e) { e.n2->stopAllActions(); },
         {"a", "x deleted", "b", "c"},
         {"a", "b", "c"}},
        {"x stops a node already passed",
         'x',
         [](Env& e) { e.n1->stopAllActions(); },
         {"a", "b", "c", "x", "c deleted", "b deleted", "a deleted"},
         {"x"}},
        {"a runs an action on a new node: visited in the same pass",
         'a',
         [](Env& e) { e.fixture->run("y", e.n3); },
         {"a", "b", "c", "x", "y"},
         {"a", "b", "c", "x", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Env env{this, manager, nodes[0], nodes[1], nodes[2], nullptr, nullptr, nullptr, nullptr};
        const unsigned int baseline = nodes[0]->retainCount();
        env.a = run("a", env.n1);
        env.b = run("b", env.n1);
        env.c = run("c", env.n1);
        env.x = run("x", env.n2);
        ScriptedAction* actor = c.actor == 'a' ? env.a : c.actor == 'b' ? env.b : env.x;
        const std::function<void(Env&)> script = c.script;
        // env is captured by reference, so the action must not be stepped once this pass of the
        // loop is over; stopping all the nodes below sees to that.
        actor->script = [&env, script] { script(env); };

        EXPECT_EQ(c.frame1, frame());
        // The script ran in the first frame only, so this one shows the lists as the changes left
        // them.
        EXPECT_EQ(c.frame2, frame());

        for (TSNode* node : nodes)
            node->stopAllActions();
        EXPECT_EQ(baseline, nodes[0]->retainCount());
    }
}

TEST_F(ActionManager, PausedTargetsKeepTheirActionsAndTheirTime)
{
    TSNode* node = nodes[0];
    manager->addAction(ProbeInterval::create("p", 1.0f, &log), node, true);
    // Adding an action starts it even when the target is paused, and that start is logged; only
    // steps matter here.
    log.clear();
    // The flag counts only when the entry is made: this one joins a paused target.
    manager->addAction(ProbeInterval::create("q", 1.0f, &log), node, false);
    log.clear();

    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(2u, manager->getNumberOfRunningActionsInTarget(node));

    // The first 0.25 s counts as time 0 and the second brings both to 0.25. The 10 s pass while
    // the target is paused and are not made up later, so the last update gives 0.50 and not the
    // end.
    manager->resumeTarget(node);
    manager->update(0.25f);
    manager->update(0.25f);
    manager->pauseTarget(node);
    manager->update(10.0f);
    manager->resumeTarget(node);
    manager->update(0.25f);
    EXPECT_EQ((EventLog{"p 0.00", "q 0.00", "p 0.25", "q 0.25", "p 0.50", "q 0.50"}), log);
}

TEST_F(ActionManager, NullAndUnknownArgumentsDoNothing)
{
    ScriptedAction* action = run("a", nodes[0]);
    auto* stranger = new ScriptedAction("stranger", &log);

    manager->addAction(nullptr, nodes[0], false);
    manager->addAction(stranger, nullptr, false);
    manager->removeAction(nullptr);
    manager->removeAction(stranger); // never started
    // Starting the action by hand gives it a target without making it known to the manager, so the
    // calls that follow reach the lookup and find nothing.
    stranger->startWithTarget(nodes[1]);
    manager->removeAction(stranger); // its target has no entry
    stranger->startWithTarget(nodes[0]);
    manager->removeAction(stranger); // not in the entry's list
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeAllActionsFromTarget(nodes[1]);
    manager->pauseTarget(nodes[1]);
    manager->resumeTarget(nullptr);

    EXPECT_EQ(0u, manager->getNumberOfRunningActionsInTarget(nullptr));
    EXPECT_EQ(0u, manager->getNumberOfRunningActionsInTarget(nodes[1]));
    EXPECT_EQ(1u, manager->getNumberOfRunningActionsInTarget(nodes[0]));
    // The refused add took no reference, and the removals gave none back.
    EXPECT_EQ(1u, stranger->retainCount());
    EXPECT_EQ((EventLog{"a"}), frame());
    EXPECT_EQ(action->getTarget(), nodes[0]);
    stranger->release();
}

TEST_F(ActionManager, DestroyingTheManagerReleasesActionsAndTargets)
{
    // A separate manager can be destroyed here while the fixture keeps its own for TearDown.
    auto* own = new TSActionManager();
    const unsigned int baseline = nodes[0]->retainCount();
    for (const char* name : {"a", "b"}) {
        auto* action = new ScriptedAction(name, &log);
        own->addAction(action, nodes[0], false);
        action->release();
    }
    auto* other = new ScriptedAction("c", &log);
    own->addAction(other, nodes[1], true);
    other->release();
    EXPECT_EQ(baseline + 1, nodes[0]->retainCount());

    log.clear();
    own->release();
    // Each target's actions go from last to first, and the targets in the order they were added.
    // The paused target is let go as well, and no stop is logged.
    EXPECT_EQ((EventLog{"b deleted", "a deleted", "c deleted"}), log);
    EXPECT_EQ(baseline, nodes[0]->retainCount());
}
