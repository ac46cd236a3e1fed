/*
 * Tests the node tree: drawing order, transforms and their cache, child lookup and removal,
 * life-cycle calls, pausing of actions and timers, and cascading colour and opacity. A logging
 * node writes its draws and life-cycle calls to one shared log, so the order across a whole tree
 * can be compared as a list of strings. The fixture supplies a root that does not run until a test
 * enters it, and it resets the global matrix stacks around each test. Time moves only when a test
 * steps the shared scheduler.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "actions/TSActionInterval.h"
#include "actions/TSActionManager.h"
#include "core/TSScheduler.h"
#include "director/TSDirector.h"
#include "math/GL/matrix.h"
#include "scene/TSNode.h"
#include "scene/internal/tsChildOrder.h"

using namespace tessera;

namespace {

std::vector<std::string> g_log;

/** A node that records its draws, life-cycle calls and timer calls. */
class LogNode : public TSNode {
public:
    explicit LogNode(std::string name) : m_name(std::move(name)) {}
    static LogNode* make(const std::string& name)
    {
        LogNode* node = new LogNode(name);
        node->autorelease();
        return node;
    }
    void draw() override
    {
        g_log.push_back(m_name);
        // The matrix is on the stack only while this node is being visited, so it has to be copied
        // here to be checked after the visit.
        mxGLGetMatrix(MX_GL_MODELVIEW, &m_drawMatrix);
    }
    // This and the other life-cycle overrides log first and then call the base class, which passes
    // the call on to the children. A parent's line therefore stands before those of its children.
    void onEnter() override
    {
        g_log.push_back("enter " + m_name);
        TSNode::onEnter();
    }
    void onEnterTransitionFinished() override
    {
        g_log.push_back("entered " + m_name);
        TSNode::onEnterTransitionFinished();
    }
    void onExitTransitionStarting() override
    {
        g_log.push_back("exiting " + m_name);
        TSNode::onExitTransitionStarting();
    }
    void onExit() override
    {
        g_log.push_back("exit " + m_name);
        TSNode::onExit();
    }
    void cleanup() override
    {
        g_log.push_back("cleanup " + m_name);
        TSNode::cleanup();
    }
    void tick(float) { ++m_ticks; }
    // Changes a transform field without marking the cache dirty.
    void sneakPosition(float x) { m_position.x = x; }

    std::string m_name;
    mxMat4 m_drawMatrix{};
    int m_ticks = 0;
};

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        // The matrix stacks are global, so a transform left by an earlier test would be multiplied
        // into the matrices recorded here.
        mxGLFreeAll();
        m_root = LogNode::make("root");
        // The autorelease pool holds the first reference; this one keeps the root alive until the
        // teardown.
        m_root->retain();
    }
    void TearDown() override
    {
        // Children still held elsewhere lose their parent pointer while the root is alive.
        m_root->removeAllChildren();
        m_root->release();
        mxGLFreeAll();
    }
    static void frame(float dt) { TSDirector::sharedDirector()->getScheduler()->update(dt); }

    LogNode* m_root = nullptr;
};

void expectPoint(const TSPoint& p, float x, float y, float eps = 1e-4f)
{
    EXPECT_NEAR(p.x, x, eps);
    EXPECT_NEAR(p.y, y, eps);
}

} // namespace

TEST_F(NodeTest, VisitOrderByZThenArrival)
{
    LogNode* a = LogNode::make("a");
    LogNode* b = LogNode::make("b");
    LogNode* c = LogNode::make("c");
    m_root->addChild(a, 0);
    m_root->addChild(b, -1);
    m_root->addChild(c, 0);
    m_root->visit();
    // Children with a negative z order draw before their parent, the others after it. a and c tie
    // at 0, so arrival decides.
    EXPECT_EQ(g_log, (std::vector<std::string>{"b", "root", "a", "c"}));

    // Arrival orders are reset by the visit; a newcomer with the same z sorts last.
    EXPECT_EQ(a->getArrivalOrder(), 0u);
    EXPECT_EQ(m_root->getArrivalOrder(), 0u);
    LogNode* d = LogNode::make("d");
    // a and c are back at arrival order 0 while d gets a higher one, so d sorts behind them.
    m_root->addChild(d, 0);
    g_log.clear();
    m_root->visit();
    EXPECT_EQ(g_log, (std::vector<std::string>{"b", "root", "a", "c", "d"}));

    // Reordering to the same z moves a child behind its equal-z siblings.
    m_root->reorderChild(a, 0);
    g_log.clear();
    m_root->visit();
    EXPECT_EQ(g_log, (std::vector<std::string>{"b", "root", "c", "d", "a"}));

    // setZOrder goes through the parent; invisible subtrees are skipped.
    d->setZOrder(-5);
    b->setVisible(false);
    g_log.clear();
    m_root->visit();
    // d now has a negative z order and draws before the root. b is still a child but leaves no
    // line.
    EXPECT_EQ(g_log, (std::vector<std::string>{"d", "root", "c", "a"}));
}

TEST_F(NodeTest, ChildrenSortByZThenArrivalWhateverOrderTheyCameIn)
{
    // Each case adds children named by their letters with the z orders
    // given, then reorders the ones listed (to the z given); the visit draws
    // them by z order, then arrival. A visit in between resets the arrival
    // orders: children equal in both then keep their places.
    struct Reorder {
        char child;
        int zOrder;
    };
    struct Case {
        const char* name;
        std::vector<int> zOrders;
        bool visitBeforeReorder;
        std::vector<Reorder> reorders;
        std::string drawn;
    };
    // In "mixed with ties" the children a to g get 2, -1, 2, 0, -1, 0, 2: b and e come first with
    // -1, then d and f with 0, then a, c and g with 2. In "reordered after a visit" the visit sets
    // the arrival orders to 0, so d, moved to z 1, lands behind c, which already had z 1.
    const Case cases[] = {
        {"ties", {0, 0, 0, 0}, false, {}, "abcd"},
        {"falling", {4, 3, 2, 1, 0}, false, {}, "edcba"},
        {"rising", {0, 1, 2, 3}, false, {}, "abcd"},
        {"mixed with ties", {2, -1, 2, 0, -1, 0, 2}, false, {}, "bedfacg"},
        {"reordered to its own z goes last", {1, 1, 1}, false, {{'a', 1}}, "bca"},
        {"reordered after a visit", {1, 0, 1, 0}, true, {{'d', 1}, {'a', -2}}, "abcd"},
        {"ties kept after a visit", {0, 0, 0}, true, {{'c', -1}}, "cab"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        m_root->removeAllChildren();
        std::vector<LogNode*> children;
        for (size_t i = 0; i < test.zOrders.size(); ++i) {
            // Child i is named by the letter 'a' + i, and the reorder step below turns the letter
            // back into the index. A case can thus name at most 26 children by letters.
            children.push_back(LogNode::make(std::string(1, static_cast<char>('a' + i))));
            m_root->addChild(children.back(), test.zOrders[i]);
        }
        if (test.visitBeforeReorder)
            m_root->visit();
        for (const Reorder& reorder : test.reorders)
            m_root->reorderChild(children[static_cast<size_t>(reorder.child - 'a')], reorder.zOrder);
        // Drops the lines of the visit in between, so that only the final order is compared.
        g_log.clear();
        m_root->visit();
        std::string drawn;
        // The root logs its own draw among the children, at a place that depends on the negative z
        // orders, so it is left out.
        for (const std::string& name : g_log)
            if (name != "root")
                drawn += name;
        EXPECT_EQ(drawn, test.drawn);
    }
}

TEST_F(NodeTest, SortingChildrenThatArriveBackToFrontCostsNLogNComparisons)
{
    // Children whose z orders fall as they arrive are the worst order for a
    // sort by insertion: n * n / 2 comparisons. A sorted list costs one pass.
    constexpr int kChildren = 5000;
    // Gives the z orders 5000 down to 1, all different.
    for (int i = 0; i < kChildren; ++i)
        m_root->addChild(TSNode::create(), kChildren - i);
    // The comparison counter keeps running, so each measurement takes the difference of two
    // readings.
    const uint64_t before = tsChildComparisons();
    m_root->sortAllChildren();
    const uint64_t sorting = tsChildComparisons() - before;
    RecordProperty("comparisons", std::to_string(sorting));
    // 5000 * log2(5000) is about 61,400, so the limit is about 184,000 comparisons. Insertion
    // would need about 12.5 million, so the factor 3 leaves room without letting a quadratic sort
    // pass.
    const double nLogN = kChildren * std::log2(static_cast<double>(kChildren));
    EXPECT_LE(static_cast<double>(sorting), 3 * nLogN) << sorting << " comparisons for " << kChildren;
    // The smallest z order is 1, so starting at 0 lets the strict comparison hold for the first
    // child too.
    int previous = 0;
    for (TSObject* child : *m_root->getChildren()) {
        EXPECT_GT(static_cast<TSNode*>(child)->getZOrder(), previous);
        previous = static_cast<TSNode*>(child)->getZOrder();
    }

    // The newcomer has the highest z order and arrives at the end, so the list is already sorted
    // when the sort runs again. One pass over 5001 children compares 5000 neighbouring pairs,
    // which is kChildren.
    m_root->addChild(TSNode::create(), kChildren + 1);
    const uint64_t again = tsChildComparisons();
    m_root->sortAllChildren();
    EXPECT_EQ(tsChildComparisons() - again, static_cast<uint64_t>(kChildren));
}

TEST_F(NodeTest, VisitMultipliesTransformsAndBalancesTheStack)
{
    LogNode* child = LogNode::make("child");
    LogNode* grandchild = LogNode::make("grandchild");
    m_root->setPosition(10, 20);
    child->setScale(2);
    child->setVertexZ(3);
    grandchild->setPosition(1, 1);
    m_root->addChild(child);
    child->addChild(grandchild);
    m_root->visit();

    // Model-view at the grandchild: translate(10,20) * scale(2) * translate(1,1).
    EXPECT_FLOAT_EQ(grandchild->m_drawMatrix.m[0], 2.0f);
    // Elements 12, 13 and 14 hold the translation. The child's scale doubles the grandchild's
    // offset of 1 before the root's position is added: 10 + 2 * 1 = 12 and 20 + 2 * 1 = 22.
    EXPECT_FLOAT_EQ(grandchild->m_drawMatrix.m[12], 12.0f);
    EXPECT_FLOAT_EQ(grandchild->m_drawMatrix.m[13], 22.0f);
    EXPECT_FLOAT_EQ(child->m_drawMatrix.m[14], 3.0f);

    mxMat4 top;
    mxGLGetMatrix(MX_GL_MODELVIEW, &top);
    EXPECT_EQ(top.m[12], 0.0f);
    mxGLPopMatrix(); // the bottom identity is still there: the visit was balanced
}

TEST_F(NodeTest, AnchorPointAndContentSize)
{
    TSNode* node = TSNode::create();
    node->setContentSize(TSSize(100, 40));
    node->setAnchorPoint(TSPoint(0.5f, 0.5f));
    expectPoint(node->getAnchorPointInPoints(), 50, 20);
    // The anchor is kept as a fraction, so a new size must recompute its value in points: 0.5 * 10
    // = 5.
    node->setContentSize(TSSize(10, 10));
    expectPoint(node->getAnchorPointInPoints(), 5, 5);

    // The anchor lands on the position; ignoring it puts the origin there.
    node->setPosition(100, 100);
    expectPoint(node->convertToWorldSpace(TSPoint(5, 5)), 100, 100);
    node->setIgnoreAnchorPoint(true);
    expectPoint(node->convertToWorldSpace(TSPoint(0, 0)), 100, 100);
}

TEST_F(NodeTest, TransformCases)
{
    struct Case {
        const char* what;
        float rotation, scaleX, scaleY, skewX, skewY;
        TSPoint anchor, position, in, out;
    };
    // Rotation by 90 takes (1, 0) to (0, -1), and the position (10, 20) makes it (10, 19). An
    // anchor of 0.5 on the 10 by 10 node is the point (5, 5), which is subtracted first: (10, 10)
    // becomes (5, 5) and a turn by 180 gives (-5, -5). Skew x of 45 adds y * tan(45) to x, so (0,
    // 1) becomes (1, 1).
    const Case cases[] = {
        {"rotation is clockwise", 90, 1, 1, 0, 0, {0, 0}, {10, 20}, {1, 0}, {10, 19}},
        {"scale", 0, 2, 3, 0, 0, {0, 0}, {0, 0}, {1, 1}, {2, 3}},
        {"anchor with scale", 0, 2, 2, 0, 0, {0.5f, 0.5f}, {0, 0}, {5, 5}, {0, 0}},
        {"anchor with rotation", 180, 1, 1, 0, 0, {0.5f, 0.5f}, {0, 0}, {10, 10}, {-5, -5}},
        {"skew x 45", 0, 1, 1, 45, 0, {0, 0}, {0, 0}, {0, 1}, {1, 1}},
        {"skew y 45 with anchor", 0, 1, 1, 0, 45, {0.5f, 0.5f}, {0, 0}, {5, 5}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSNode* node = TSNode::create();
        node->setContentSize(TSSize(10, 10));
        node->setAnchorPoint(c.anchor);
        node->setRotation(c.rotation);
        node->setScale(c.scaleX, c.scaleY);
        node->setSkewX(c.skewX);
        node->setSkewY(c.skewY);
        node->setPosition(c.position);
        expectPoint(tsPointApplyAffineTransform(c.in, node->nodeToParentTransform()), c.out.x, c.out.y);
        // The same pair of points run backwards checks the inverse without a second table.
        expectPoint(tsPointApplyAffineTransform(c.out, node->parentToNodeTransform()), c.in.x, c.in.y);
    }

    TSNode* node = TSNode::create();
    node->setRotationX(10);
    node->setRotationY(20);
    // With different rotations on the two axes, getRotation reports the one for x.
    EXPECT_EQ(node->getRotation(), 10.0f);
}

TEST_F(NodeTest, WorldAndNodeSpaceRoundTrip)
{
    TSNode* a = TSNode::create();
    TSNode* b = TSNode::create();
    a->setPosition(50, 60);
    a->setRotation(30);
    a->setScale(1.5f);
    b->setPosition(-7, 3);
    b->setSkewX(10);
    b->setContentSize(TSSize(20, 8));
    // An anchor off the centre, together with the skew and the parent's rotation and scale, keeps
    // errors in the order of the steps from cancelling out.
    b->setAnchorPoint(TSPoint(0.25f, 0.75f));
    m_root->addChild(a);
    a->addChild(b);

    const TSPoint p(3, 4);
    const TSPoint world = b->convertToWorldSpace(p);
    // The way back goes through inverted float matrices, so the tolerance is ten times wider than
    // the default.
    expectPoint(b->convertToNodeSpace(world), p.x, p.y, 1e-3f);
    // World = parent chain applied innermost first.
    const TSPoint viaParent = a->convertToWorldSpace(tsPointApplyAffineTransform(p, b->nodeToParentTransform()));
    expectPoint(world, viaParent.x, viaParent.y, 1e-3f);

    // The bounding box is in the parent's space: the untransformed 20 by 8 rectangle is put
    // through the node's own transform, without that of a.
    const Rect box = b->boundingBox();
    const Rect expected = tsRectApplyAffineTransform(Rect(0, 0, 20, 8), b->nodeToParentTransform());
    EXPECT_TRUE(box.equals(expected));
}

TEST_F(NodeTest, TransformIsCachedUntilDirty)
{
    LogNode* node = LogNode::make("n");
    node->setPosition(1, 0);
    EXPECT_EQ(node->nodeToParentTransform().tx, 1.0f);
    node->sneakPosition(5); // not marked dirty: the cache is still used
    EXPECT_EQ(node->nodeToParentTransform().tx, 1.0f);
    // The inverse comes from the cached transform and not from the fields, so it is -1 and not -5.
    EXPECT_EQ(node->parentToNodeTransform().tx, -1.0f);
    // y is 0 already; setting an unchanged value still discards the cache, and the recomputation
    // then picks up x = 5.
    node->setPositionY(0); // any setter marks it dirty
    EXPECT_EQ(node->nodeToParentTransform().tx, 5.0f);
    EXPECT_EQ(node->parentToNodeTransform().tx, -5.0f);
}

TEST_F(NodeTest, AdditionalTransformStaysUntilReplaced)
{
    TSNode* node = TSNode::create();
    node->setAdditionalTransform(tsAffineTransformMake(2, 0, 0, 2, 0, 0));
    node->setPosition(10, 0);
    // The additional transform is applied after the node's own: (1 + 10) * 2 = 22. The other order
    // would give 1 * 2 + 10 = 12.
    expectPoint(tsPointApplyAffineTransform(TSPoint(1, 0), node->nodeToParentTransform()), 22, 0);
    // A later recomputation keeps it, and the inverse follows it.
    node->setPosition(20, 0);
    expectPoint(tsPointApplyAffineTransform(TSPoint(1, 0), node->nodeToParentTransform()), 42, 0);
    expectPoint(tsPointApplyAffineTransform(TSPoint(42, 0), node->parentToNodeTransform()), 1, 0);
    node->setAdditionalTransform(tsAffineTransformMake(1, 0, 0, 1, 5, 0));
    // The new transform replaces the scale instead of being combined with it: 1 + 20 + 5 = 26.
    expectPoint(tsPointApplyAffineTransform(TSPoint(1, 0), node->nodeToParentTransform()), 26, 0);
    expectPoint(tsPointApplyAffineTransform(TSPoint(26, 0), node->parentToNodeTransform()), 1, 0);
    // Setting the identity is how the extra transform is taken away again, leaving 1 + 20 = 21.
    node->setAdditionalTransform(AffineTransformIdentity);
    expectPoint(tsPointApplyAffineTransform(TSPoint(1, 0), node->nodeToParentTransform()), 21, 0);
}

TEST_F(NodeTest, ChildrenLookupAndRemoval)
{
    LogNode* a = LogNode::make("a");
    LogNode* b = LogNode::make("b");
    // The child array does not exist before the first child is added, so code that walks it has to
    // allow for null.
    EXPECT_EQ(m_root->getChildren(), nullptr);
    EXPECT_EQ(m_root->getChildByTag(1), nullptr);
    m_root->addChild(a, 0, 7);
    m_root->addChild(b, 0, 8);
    EXPECT_EQ(m_root->getChildByTag(8), b);
    EXPECT_EQ(b->getParent(), m_root);
    EXPECT_EQ(m_root->getChildrenCount(), 2u);

    m_root->removeChildByTag(42); // unknown tag: nothing
    TSNode* stranger = TSNode::create();
    m_root->removeChild(stranger); // not a child: nothing
    stranger->removeFromParent();  // detached: nothing
    EXPECT_EQ(m_root->getChildrenCount(), 2u);

    // The extra reference keeps b readable after its parent has let go of it.
    b->retain();
    m_root->removeChildByTag(8);
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(m_root->getChildrenCount(), 1u);
    b->release();
    a->removeFromParent();
    EXPECT_EQ(m_root->getChildrenCount(), 0u);
}

TEST_F(NodeTest, EnterExitCleanupOrder)
{
    LogNode* a = LogNode::make("a");
    LogNode* b = LogNode::make("b");
    a->addChild(b);
    EXPECT_TRUE(g_log.empty()); // nothing runs outside a running tree

    // The root is first brought to the state of a fully shown scene, entered and with its
    // transition finished, so that a child added now gets both calls at once.
    m_root->onEnter();
    m_root->onEnterTransitionFinished();
    g_log.clear();
    m_root->addChild(a);
    // The whole subtree is entered before its first node is told that the transition has finished.
    EXPECT_EQ(g_log, (std::vector<std::string>{"enter a", "enter b", "entered a", "entered b"}));
    EXPECT_TRUE(b->isRunning());

    g_log.clear();
    m_root->removeChild(a, true);
    // Removal makes three passes over the subtree, each from parent to child, so cleanup starts
    // only after b has exited too.
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"exiting a", "exiting b", "exit a", "exit b", "cleanup a", "cleanup b"}));
    EXPECT_FALSE(b->isRunning());

    LogNode* c = LogNode::make("c");
    m_root->addChild(c);
    g_log.clear();
    // Without cleanup the child is only taken off the running tree, so no cleanup line follows.
    m_root->removeAllChildrenWithCleanup(false);
    EXPECT_EQ(g_log, (std::vector<std::string>{"exiting c", "exit c"}));
    m_root->onExit();
}

TEST_F(NodeTest, ActionsAndTimersFollowRunningState)
{
    LogNode* node = LogNode::make("n");
    // The delay of 10 seconds is far longer than the seven frames of 0.1 below, so the action
    // cannot end by itself and change the counts.
    node->runAction(TSDelayTime::create(10));
    // The cast turns a LogNode method into the scheduler's selector type. That is valid only
    // because the object it is called on really is a LogNode.
    node->schedule(static_cast<ScheduleSelector>(&LogNode::tick));
    frame(0.1f);
    frame(0.1f);
    EXPECT_EQ(node->m_ticks, 0); // paused until the node runs
    // Paused actions are counted as well.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);

    m_root->onEnter();
    m_root->addChild(node);
    frame(0.1f); // the timer's first step only starts it
    frame(0.1f);
    EXPECT_EQ(node->m_ticks, 1);

    // Removal without cleanup pauses; re-adding resumes.
    node->retain();
    m_root->removeChild(node, false);
    frame(0.1f);
    EXPECT_EQ(node->m_ticks, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    m_root->addChild(node);
    frame(0.1f);
    // The resumed timer carries on without a new starting step, so this single frame already gives
    // a tick.
    EXPECT_EQ(node->m_ticks, 2);

    // Removal with cleanup stops actions and timers for good.
    m_root->removeChild(node, true);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    // Entering again resumes only what is still registered, and the cleanup left nothing.
    m_root->addChild(node);
    frame(0.1f);
    EXPECT_EQ(node->m_ticks, 2);
    node->release();
    m_root->onExit();
}

TEST_F(NodeTest, CascadingOpacityAndColor)
{
    TSNodeRGBA* root = TSNodeRGBA::create();
    TSNodeRGBA* full = TSNodeRGBA::create();
    TSNodeRGBA* half = TSNodeRGBA::create();
    root->addChild(full);
    root->addChild(half);
    half->setOpacity(128);

    root->setCascadeOpacityEnabled(false);
    root->setOpacity(128);
    // With cascading off, the root's 128 stays with the root and each child shows its own opacity.
    EXPECT_EQ(full->getDisplayedOpacity(), 255);
    EXPECT_EQ(half->getDisplayedOpacity(), 128);

    root->setCascadeOpacityEnabled(true);
    // Sets the same value again, now with cascading on, so that it is passed down to both
    // children.
    root->setOpacity(128);
    EXPECT_EQ(full->getDisplayedOpacity(), 128);
    EXPECT_EQ(half->getDisplayedOpacity(), 64); // 128 * 128 / 255.0 truncated

    root->setCascadeColorEnabled(true);
    full->setColor(tsColorRGB8{255, 100, 0});
    root->setColor(tsColorRGB8{128, 255, 255});
    // Each channel is scaled on its own: red gives 255 * 128 / 255 = 128 and green 100 * 255 / 255
    // = 100.
    EXPECT_EQ(full->getDisplayedColor().r, 128);
    EXPECT_EQ(full->getDisplayedColor().g, 100);
    // Only the displayed colour changes; the child's own stays as it was set.
    EXPECT_EQ(full->getColor().r, 255);
}

TEST_F(NodeTest, RemoveAllChildrenReachesEveryChildWhenACallbackRemovesAnother)
{
    // c's exit takes an earlier sibling out of the array while the removal walks it.
    struct ExitHookNode : LogNode {
        using LogNode::LogNode;
        void onExit() override
        {
            // The hook runs after the node's own exit is complete, so it changes the tree when
            // this node is no longer running.
            LogNode::onExit();
            if (hook)
                hook();
        }
        std::function<void()> hook;
    };
    LogNode* a = LogNode::make("a");
    LogNode* b = LogNode::make("b");
    auto* c = new ExitHookNode("c");
    c->autorelease();
    LogNode* d = LogNode::make("d");
    // The elements of a braced list must share one type, hence the cast of c.
    for (LogNode* child : {a, b, static_cast<LogNode*>(c), d})
        m_root->addChild(child);
    // Nodes exit only when they were running, so without this call the hook would never fire.
    m_root->onEnter();
    // Taking a out moves c from index 2 to 1 and d from 3 to 2. A walk by index over the live
    // array would then step to 3 and miss d.
    c->hook = [&] { m_root->removeChild(a, true); };
    // d is inspected after the removal, so it needs a reference of its own.
    d->retain();
    g_log.clear();

    m_root->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(0u, m_root->getChildrenCount());
    EXPECT_FALSE(d->isRunning());
    EXPECT_EQ(nullptr, d->getParent());
    // Being detached is not enough: the log shows that the cleanup reached d as well.
    EXPECT_NE(std::find(g_log.begin(), g_log.end(), "cleanup d"), g_log.end());
    d->release();
    m_root->onExit();
}
