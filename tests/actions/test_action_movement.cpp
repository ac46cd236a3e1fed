/*
 * Runs interval actions on one node and compares its rotation, position, scale, visibility,
 * opacity and colour with values worked out by hand. Each test sets the node's state, creates an
 * action, starts it so that it reads that state, then feeds it normalised times through update().
 * Blinking and the node without colour go through step times instead, so elapsed time is tested
 * too. Node and actions belong to the autorelease pool that the fixture opens before each test and
 * closes after it, so no pointer may be kept past TearDown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ActionProbe.h"
#include "actions/TSActionEase.h"
#include "core/TSAutoreleasePool.h"
#include "scene/TSNode.h"

using namespace tessera;

namespace {

class MovementActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pool has to be open before the node is created, so that the pop in TearDown releases
        // the node along with the test's actions.
        AutoreleasePoolManager::sharedPoolManager()->push();
        node = TSNodeRGBA::create();
    }
    void TearDown() override { AutoreleasePoolManager::sharedPoolManager()->pop(); }

    /** Starts the action on the node and applies the normalised time t. */
    void at(TSActionInterval* action, float t)
    {
        // Starting again on each call makes the action measure from the node's present state. A
        // second at() on the same node therefore continues from where the first one left it.
        action->startWithTarget(node);
        action->update(t);
    }

    TSNodeRGBA* node = nullptr;
};

::testing::AssertionResult pointNear(const TSPoint& want, const TSPoint& got, float tolerance = 1e-4f)
{
    // Each axis is compared on its own, and a NaN coordinate fails because its comparison is
    // false.
    if (std::fabs(want.x - got.x) <= tolerance && std::fabs(want.y - got.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.x << ", " << got.y << "), expected (" << want.x << ", " << want.y << ")";
}

} // namespace

// The final angle may differ from the requested one by full turns: a node at 350 sent to 90 ends
// at 450, the same direction reached by turning 100 forwards.
TEST_F(MovementActions, RotateToTakesTheShortestTurn)
{
    struct Case {
        float from, to;
        float halfway, end;
    };
    const Case cases[] = {
        {350, 90, 400, 450},    // start stays 350, -260 becomes +100
        {-30, 180, -105, -180}, // 210 becomes -150
        {0, 720, 180, 360},     // only one turn is removed: a full spin
        {720, 10, 5, 10},       // 720 reduces to 0
        {-400, 0, -20, 0},      // -400 keeps its sign: -40
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // The rotation must be set before at(), because the turn is worked out from it when the
        // action starts.
        node->setRotation(c.from);
        TSRotateTo* rotate = TSRotateTo::create(1, c.to);
        at(rotate, 0.5f);
        EXPECT_FLOAT_EQ(c.halfway, node->getRotationX());
        EXPECT_FLOAT_EQ(c.halfway, node->getRotationY());
        rotate->update(1);
        EXPECT_FLOAT_EQ(c.end, node->getRotationX());
    }
    // An absolute turn has no reverse, so callers must be ready for null.
    EXPECT_EQ(nullptr, TSRotateTo::create(1, 90)->reverse());

    node->setRotation(10);
    // The axes turn independently: halfway, X is 10 + 30 / 2 = 25 and Y is 10 - 60 / 2 = -20. The
    // reverse starts from there and ends at 25 - 30 = -5 and -20 + 60 = 40.
    TSRotateBy* by = TSRotateBy::create(2, 30, -60);
    at(by, 0.5f);
    EXPECT_FLOAT_EQ(25, node->getRotationX());
    EXPECT_FLOAT_EQ(-20, node->getRotationY());
    at(static_cast<TSActionInterval*>(by->reverse()), 1);
    EXPECT_FLOAT_EQ(-5, node->getRotationX());
    EXPECT_FLOAT_EQ(40, node->getRotationY());
}

TEST_F(MovementActions, MovesAddUpAndKeepOutsideChanges)
{
    // Two moves over the same second end at the sum of both.
    node->setPosition(TSPoint(10, 20));
    TSMoveBy* right = TSMoveBy::create(1, TSPoint(100, 0));
    TSMoveBy* up = TSMoveBy::create(1, TSPoint(0, 50));
    right->startWithTarget(node);
    up->startWithTarget(node);
    // The updates are interleaved on purpose. A move that wrote only its own start plus its share
    // would wipe out what the other had just added.
    for (float t : {0.25f, 0.5f, 1.0f}) {
        right->update(t);
        up->update(t);
    }
    EXPECT_TRUE(pointNear(TSPoint(110, 70), node->getPosition()));

    // A position set by other code halfway stays as an offset.
    node->setPosition(TSPoint(0, 0));
    TSMoveBy* move = TSMoveBy::create(1, TSPoint(100, 0));
    at(move, 0.5f);
    // The node stands at (50, 0) and is pushed to (60, 0). The last update adds the remaining 50
    // to that, giving 110 instead of 100.
    node->setPosition(node->getPosition() + TSPoint(10, 0));
    move->update(1);
    EXPECT_TRUE(pointNear(TSPoint(110, 0), node->getPosition()));

    // MoveTo measures its distance when it starts; its reverse goes back by it.
    TSMoveTo* to = TSMoveTo::create(1, TSPoint(200, 100));
    // Taken before the start, while the distance is still zero. It must stay a move by nothing
    // even after the original has started.
    TSMoveBy* early = static_cast<TSMoveBy*>(to->reverse());
    node->setPosition(TSPoint(50, 50));
    // The distance measured here is (150, 50), so halfway adds (75, 25) to (50, 50). The reverse
    // taken after the start carries the same distance negated.
    at(to, 0.5f);
    EXPECT_TRUE(pointNear(TSPoint(125, 75), node->getPosition()));
    to->update(1);
    at(static_cast<TSMoveBy*>(to->reverse()), 1);
    EXPECT_TRUE(pointNear(TSPoint(50, 50), node->getPosition()));
    at(early, 1); // taken before any start: by (0, 0)
    EXPECT_TRUE(pointNear(TSPoint(50, 50), node->getPosition()));
}

TEST_F(MovementActions, JumpsAndCurvesFollowTheirPaths)
{
    struct Case {
        const char* name;
        // A factory, so that the action is created inside the loop for its own case.
        std::function<TSActionInterval*()> make;
        std::vector<std::pair<float, TSPoint>> points; // t, offset from the start
    };
    // With both control points at (0, 100), the cubic weights at t = 0.5 are 1/8, 3/8, 3/8 and
    // 1/8. That gives x = 100 / 8 = 12.5 and y = 2 * 3/8 * 100 = 75.
    _tsBezierConfig curve;
    curve.endPosition = TSPoint(100, 0);
    curve.controlPoint1 = TSPoint(0, 100);
    curve.controlPoint2 = TSPoint(0, 100);
    // A jump adds its arc to the straight path: the forward jump is at 20 / 2 + 10 = 20 halfway.
    // Two jumps in one second peak at 0.25 and 0.75 and touch the ground at 0.5. The reversed
    // curve retraces the same shape from its end, so its halfway point is 12.5 - 100 = -87.5.
    const Case cases[] = {
        {"two jumps in place",
         [] { return TSJumpBy::create(1, TSPoint(0, 0), 40, 2); },
         {{0.25f, TSPoint(0, 40)}, {0.5f, TSPoint(0, 0)}, {0.75f, TSPoint(0, 40)}, {1, TSPoint(0, 0)}}},
        {"one jump forward",
         [] { return TSJumpBy::create(1, TSPoint(100, 20), 10, 1); },
         {{0.5f, TSPoint(50, 20)}, {1, TSPoint(100, 20)}}},
        {"jump to (130, 40) from (30, 40)",
         [] { return TSJumpTo::create(1, TSPoint(130, 40), 10, 1); },
         {{0.5f, TSPoint(50, 10)}, {1, TSPoint(100, 0)}}},
        {"Bezier",
         [&] { return TSBezierBy::create(1, curve); },
         {{0.5f, TSPoint(12.5f, 75)}, {1, TSPoint(100, 0)}}},
        {"reversed Bezier",
         [&] { return static_cast<TSActionInterval*>(TSBezierBy::create(1, curve)->reverse()); },
         {{0.5f, TSPoint(-87.5f, 75)}, {1, TSPoint(-100, 0)}}},
    };
    for (const Case& c : cases) {
        // Starting away from the origin tells an offset from an absolute position.
        const TSPoint start(30, 40);
        node->setPosition(start);
        TSActionInterval* action = c.make();
        // Started once for all the points. Calling at() for each one would measure the start again
        // from a node already on its way.
        action->startWithTarget(node);
        for (const auto& point : c.points) {
            SCOPED_TRACE(testing::Message() << c.name << " at t = " << point.first);
            action->update(point.first);
            EXPECT_TRUE(pointNear(start + point.second, node->getPosition()));
        }
    }

    // A JumpTo copied after its start carries the distance its start measured
    // (100, 0), not its destination; its reverse jumps that distance back.
    node->setPosition(TSPoint(30, 40));
    TSJumpTo* jump = TSJumpTo::create(1, TSPoint(130, 40), 10, 1);
    jump->startWithTarget(node);
    // copy() hands over a reference, which autorelease() passes to the pool.
    auto* copy = static_cast<TSJumpTo*>(jump->copy()->autorelease());
    node->setPosition(TSPoint(0, 0));
    at(copy, 1);
    EXPECT_TRUE(pointNear(TSPoint(100, 0), node->getPosition()));
    // Starts at (100, 0), where the copy ended, and goes back by (100, 0).
    at(static_cast<TSActionInterval*>(jump->reverse()), 1);
    EXPECT_TRUE(pointNear(TSPoint(0, 0), node->getPosition()));
}

TEST_F(MovementActions, ScaleAndBlink)
{
    node->setScaleX(2);
    node->setScaleY(4);
    // The axes run from their own start values: after a quarter, X is 2 - 1 / 4 = 1.75 and Y is 4
    // - 4 / 4 = 3.
    TSScaleTo* scale = TSScaleTo::create(1, 1, 0);
    at(scale, 0.25f);
    EXPECT_FLOAT_EQ(1.75f, node->getScaleX());
    EXPECT_FLOAT_EQ(3.0f, node->getScaleY());
    EXPECT_EQ(nullptr, scale->reverse());
    // A single factor applies to both axes, which start here from the unequal 1.75 and 3.
    at(TSScaleTo::create(1, 3), 1);
    EXPECT_FLOAT_EQ(3, node->getScaleX());
    EXPECT_FLOAT_EQ(3, node->getScaleY());

    // Two blinks over a second: each half starts hidden and ends shown.
    struct Step {
        float dt;
        bool visible;
    };
    // Each blink lasts 0.5 and shows the node after its first 0.25. The elapsed times are 0, 0.2,
    // 0.3, 0.45, 0.5, 0.7 and 0.8, so 0.5 begins the second blink and hides the node again.
    const Step steps[] = {{0, false},     {0.2f, false}, {0.1f, true}, {0.15f, true},
                          {0.05f, false}, {0.2f, false}, {0.1f, true}};
    TSBlink* blink = TSBlink::create(1, 2);
    // Must come before the start, which remembers this visibility for stop() to restore.
    node->setVisible(true);
    blink->startWithTarget(node);
    for (const Step& s : steps) {
        blink->step(s.dt);
        EXPECT_EQ(s.visible, node->isVisible()) << "elapsed " << blink->getElapsed();
    }
    node->setVisible(false); // the finishing step sets nothing; stopping restores the start
    blink->step(0.3f);
    EXPECT_TRUE(blink->isDone());
    EXPECT_FALSE(node->isVisible());
    blink->stop();
    EXPECT_TRUE(node->isVisible());
}

TEST_F(MovementActions, FadesAndTintsOnNodesWithColour)
{
    struct Case {
        const char* name;
        std::function<TSActionInterval*()> make;
        float t;
        unsigned char opacity;
        tsColorRGB8 color;
    };
    // Fractions are cut off, not rounded: half of 255 is 127.5 and gives 127, and blue halfway
    // from 30 to 31 stays 30. Fading in and out ignore the starting opacity of 200, whereas a fade
    // to a value begins from it. In the last case green at 209 means an eased time near -0.046,
    // which would take red to 10 - 245 * 0.046, below zero, so it is held at 0.
    const Case cases[] = {
        {"fade in halfway", [] { return TSFadeIn::create(1); }, 0.5f, 127, {10, 200, 30}},
        {"fade out halfway", [] { return TSFadeOut::create(1); }, 0.5f, 127, {10, 200, 30}},
        {"fade from 200 to 100", [] { return TSFadeTo::create(1, 100); }, 0.5f, 150, {10, 200, 30}},
        {"tint halfway", [] { return TSTintTo::create(1, 110, 0, 31); }, 0.5f, 200, {60, 100, 30}},
        {"tint to the end", [] { return TSTintTo::create(1, 110, 0, 31); }, 1, 200, {110, 0, 31}},
        // An ease that overshoots holds the channels to their range.
        {"fade past full",
         [] { return TSEaseBackOut::create(TSFadeTo::create(1, 255)); },
         0.5f,
         255,
         {10, 200, 30}},
        {"fade below none", [] { return TSEaseBackIn::create(TSFadeOut::create(1)); }, 0.1f, 255, {10, 200, 30}},
        {"tint below black",
         [] { return TSEaseBackIn::create(TSTintTo::create(1, 255, 0, 30)); },
         0.2f,
         200,
         {0, 209, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes the node, so both values are put back before the action starts.
        node->setOpacity(200);
        node->setColor(tsColorRGB8{10, 200, 30});
        at(c.make(), c.t);
        EXPECT_EQ(c.opacity, node->getOpacity());
        EXPECT_EQ(c.color.r, node->getColor().r);
        EXPECT_EQ(c.color.g, node->getColor().g);
        EXPECT_EQ(c.color.b, node->getColor().b);
    }

    // A node without colour is left alone for the whole duration.
    TSNode* plain = TSNode::create();
    TSTintTo* tint = TSTintTo::create(0.5f, 1, 2, 3);
    // The elapsed times are 0, 0.25 and 0.5, so only the third step reaches the duration.
    EXPECT_EQ((std::vector<bool>{false, false, true}), runSteps(tint, {0, 0.25f, 0.25f}, plain));
    EXPECT_EQ(nullptr, tint->reverse());
    EXPECT_EQ(nullptr, TSFadeTo::create(1, 5)->reverse());
}

TEST_F(MovementActions, ReversesAndCopiesKeepTheParameters)
{
    struct Case {
        const char* name;
        TSObject* action;
        TSPoint from;
        TSPoint end; // where the action's reverse (or copy) ends from (0, 0), 2 seconds
    };
    // These are built before the loop and have never been started. The copied move must keep its
    // destination: from (1, 1) it ends at (7, 8), where an offset would give (8, 9).
    const Case reverses[] = {
        {"move by", TSMoveBy::create(2, TSPoint(5, 6))->reverse(), TSPoint(), TSPoint(-5, -6)},
        {"jump by", TSJumpBy::create(2, TSPoint(5, 6), 3, 2)->reverse(), TSPoint(), TSPoint(-5, -6)},
        {"copy of a move to", TSMoveTo::create(2, TSPoint(7, 8))->copy()->autorelease(), TSPoint(1, 1),
         TSPoint(7, 8)},
        {"copy of a Bezier",
         TSBezierBy::create(2, _tsBezierConfig{TSPoint(4, 4), TSPoint(), TSPoint()})->copy()->autorelease(),
         TSPoint(), TSPoint(4, 4)},
    };
    for (const Case& c : reverses) {
        SCOPED_TRACE(c.name);
        auto* action = static_cast<TSActionInterval*>(c.action);
        EXPECT_FLOAT_EQ(2.0f, action->getDuration());
        node->setPosition(c.from);
        at(action, 1);
        EXPECT_TRUE(pointNear(c.end, node->getPosition()));
    }

    TSBlink* blink = TSBlink::create(3, 4);
    blink->setTag(9);
    auto* blinkCopy = static_cast<TSBlink*>(blink->copy()->autorelease());
    EXPECT_EQ(9, blinkCopy->getTag());
    EXPECT_FLOAT_EQ(3.0f, static_cast<TSBlink*>(blink->reverse())->getDuration());
    // The reverse of a fade in is a fade out: a quarter of the way, 255 * 0.75 = 191.25 is cut to
    // 191.
    auto* fade = static_cast<TSActionInterval*>(TSFadeIn::create(2)->reverse());
    node->setOpacity(255);
    at(fade, 0.25f);
    EXPECT_EQ(191, node->getOpacity());
}
