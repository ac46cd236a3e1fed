/*
 * Tests how a node keeps components, passes its per-frame update on to them and stops being
 * scheduled once they are gone, with a short check of the script support classes at the end.
 * Components write to a shared log that the fixture empties first, so whole call sequences can be
 * compared. The fixture's node is entered by hand, without a scene, and frames come from calling
 * the shared director's scheduler directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TSScheduler.h"
#include "director/TSDirector.h"
#include "scene/TSComponent.h"
#include "scene/TSNode.h"
#include "scene/TSScriptSupport.h"

using namespace tessera;

namespace {

std::vector<std::string> g_log;

class LogComponent : public TSComponent {
public:
    // The autorelease pool holds the reference from new, so callers release nothing.
    static LogComponent* make(const char* name)
    {
        LogComponent* c = new LogComponent();
        c->setName(name);
        c->autorelease();
        return c;
    }
    void update(float) override
    {
        ++updates;
        g_log.push_back(std::string("update ") + getName());
    }
    void onEnter() override { g_log.push_back(std::string("enter ") + getName()); }
    void onExit() override { g_log.push_back(std::string("exit ") + getName()); }
    int updates = 0;
};

class SelfUpdatingNode : public TSNode {
public:
    void update(float dt) override
    {
        ++ownUpdates;
        TSNode::update(dt);
    }
    // Counts scheduler calls to the node, whether the node itself or its component container asked
    // for them.
    int ownUpdates = 0;
};

class Components : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        m_node = new SelfUpdatingNode();
        // A node that was not entered keeps its update paused, so without this call frame() would
        // reach no component.
        m_node->onEnter();
    }
    void TearDown() override
    {
        // Exit and cleanup take the node off the shared scheduler before the reference from new is
        // given up.
        m_node->onExit();
        m_node->cleanup();
        m_node->release();
    }
    static void frame() { TSDirector::sharedDirector()->getScheduler()->update(0.1f); }

    SelfUpdatingNode* m_node = nullptr;
};

} // namespace

TEST_F(Components, AddUpdatesAndRemoves)
{
    LogComponent* a = LogComponent::make("a");
    LogComponent* b = LogComponent::make("b");
    a->setEnabled(false); // a disabled component still gets its update
    EXPECT_TRUE(m_node->addComponent(a));
    EXPECT_TRUE(m_node->addComponent(b));
    EXPECT_EQ(a->getOwner(), m_node);

    // A second component of the same name, and one already owned, are refused.
    LogComponent* a2 = LogComponent::make("a");
    EXPECT_FALSE(m_node->addComponent(a2));
    EXPECT_EQ(a2->getOwner(), nullptr);
    EXPECT_FALSE(m_node->addComponent(b));
    EXPECT_FALSE(m_node->addComponent(nullptr));

    frame();
    // The refused adds left no trace: a2 would show as a second "enter a".
    EXPECT_EQ(g_log, (std::vector<std::string>{"enter a", "enter b", "update a", "update b"}));

    g_log.clear();
    EXPECT_TRUE(m_node->removeComponent("a"));
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_FALSE(m_node->removeComponent("a"));
    EXPECT_FALSE(m_node->removeComponent(a)); // no longer attached
    EXPECT_FALSE(m_node->removeComponent(static_cast<const char*>(nullptr)));
    b->retain();
    EXPECT_TRUE(m_node->removeComponent(b));
    // The failed removals log nothing, so each component exits exactly once.
    EXPECT_EQ(g_log, (std::vector<std::string>{"exit a", "exit b"}));
    EXPECT_EQ(b->getOwner(), nullptr);
    b->release();
}

TEST_F(Components, RemoveAllThenAddAgainKeepsUpdating)
{
    LogComponent* a = LogComponent::make("a");
    m_node->addComponent(a);
    m_node->removeAllComponents();
    frame();
    EXPECT_EQ(m_node->ownUpdates, 0); // the container's schedule was taken back

    // Emptying the container must also reset its scheduling state, otherwise the next add would
    // not schedule it again and b would stay at 0 updates.
    LogComponent* b = LogComponent::make("b");
    EXPECT_TRUE(m_node->addComponent(b));
    frame();
    EXPECT_EQ(b->updates, 1);
}

TEST_F(Components, NodeThatNeverHadAComponentRemovesNothingAndKeepsItsOwnUpdate)
{
    LogComponent* loose = LogComponent::make("a");
    EXPECT_FALSE(m_node->removeComponent("a"));
    EXPECT_FALSE(m_node->removeComponent(loose));
    m_node->scheduleUpdate();
    m_node->removeAllComponents();
    frame();
    EXPECT_EQ(m_node->ownUpdates, 1);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(loose->getOwner(), nullptr);
}

TEST_F(Components, RemoveAllKeepsTheOwnersOwnUpdate)
{
    m_node->scheduleUpdate();
    m_node->addComponent(LogComponent::make("a"));
    m_node->removeAllComponents();
    frame();
    // Owner and container both wanted updates, yet the node is called once per frame.
    EXPECT_EQ(m_node->ownUpdates, 1);

    // An update the owner scheduled after the container did also survives.
    m_node->unscheduleUpdate();
    m_node->addComponent(LogComponent::make("b"));
    m_node->scheduleUpdate();
    m_node->removeAllComponents();
    frame();
    // The count runs on from the first half, so 2 means one more call.
    EXPECT_EQ(m_node->ownUpdates, 2);
}

TEST_F(Components, ComponentsOfAPausedNodeWaitForEnter)
{
    TSNode* idle = TSNode::create();
    LogComponent* a = LogComponent::make("a");
    idle->addComponent(a);
    frame();
    EXPECT_EQ(a->updates, 0);
    idle->onEnter();
    frame();
    EXPECT_EQ(a->updates, 1);
    // The fixture does not know this node, so the test ends its life cycle itself.
    idle->onExit();
    idle->cleanup();
}

TEST(ScriptSupport, NoEngineAndConsecutiveEntryIds)
{
    EXPECT_EQ(TSScriptEngineManager::sharedManager()->getScriptEngine(), nullptr);
    TSTouchScriptHandlerEntry* first = TSTouchScriptHandlerEntry::create(0, true, -3, false);
    TSTouchScriptHandlerEntry* second = TSTouchScriptHandlerEntry::create(0, false, 2, true);
    // Ids come from a running counter, so only the difference is fixed, and no other entry may be
    // created between these two.
    EXPECT_EQ(second->getEntryId(), first->getEntryId() + 1);
    EXPECT_TRUE(first->isMultiTouches());
    EXPECT_EQ(first->getPriority(), -3);
    EXPECT_TRUE(second->getSwallowsTouches());
}
