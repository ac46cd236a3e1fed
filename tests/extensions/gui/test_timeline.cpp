/*
 * Checks timeline animations from the easing curves alone, through the frames that build actions,
 * to whole animations read from JSON and applied to widgets. Curves are measured by wrapping a
 * Probe in an ease and reading the time the ease hands on. For whole animations, load parses the
 * JSON, gives it to the shared ActionManager together with m_root and returns the file's first
 * ActionObject, whose nodes are tied to widgets by action tag. A node is then played with step or
 * set directly with updateActionToTimeLine. clearPool drops the references that the autorelease
 * pool still holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SceneTestFixture.h"
#include "actions/TSActionEase.h"
#include "actions/TSActionManager.h"
#include "core/TSAutoreleasePool.h"
#include "gui/JsonValueHelper.h"
#include "gui/Timeline.h"
#include "gui/TimelineEase.h"
#include "gui/TimelineNode.h"
#include "gui/UIWidget.h"
#include "scene/TSLayer.h"

using namespace tessera;
using namespace tessera::extension;
using tessera::ui::Widget;
using namespace tessera_test;

namespace {

/** An interval action that only records the time it was last given. */
class Probe : public TSActionInterval {
public:
    static Probe* create()
    {
        auto* probe = new Probe();
        probe->initWithDuration(1.0f);
        probe->autorelease();
        return probe;
    }
    TSObject* copyWithZone(CopyZone*) override
    {
        // The caller owns the copy, which is why the tests autorelease what copy() returns. Its
        // m_time starts afresh and is not taken over.
        auto* copy = new Probe();
        copy->initWithDuration(getDuration());
        return copy;
    }
    // The result is a new probe with no link to this one, so a reversed ease reports its time to a
    // different object.
    TSFiniteTimeAction* reverse() override { return create(); }
    void update(float time) override { m_time = time; }
    // Starts far outside the values the curves give, so an ease that never updates its inner
    // action cannot pass for one that does.
    float m_time = -100.0f;
};

/** f(t) of an ease: the time its inner probe is handed. */
float through(TSActionInterval* ease, Probe* probe, float t)
{
    // Calls update directly, with no target and no action manager, so t is exactly the time the
    // ease is given.
    ease->update(t);
    return probe->m_time;
}

float easedBy(int easingType, float t, std::vector<float> parameters = {})
{
    ActionFrame frame;
    frame.setEasingType(easingType);
    frame.setEasingParameter(std::move(parameters));
    // The pool keeps the probe alive after the ease is built, so its m_time can still be read;
    // clearPool ends that.
    Probe* probe = Probe::create();
    return through(frame.getEasingAction(probe), probe, t);
}

template <class Ease>
float engineEase(float t)
{
    Probe* probe = Probe::create();
    return through(Ease::create(probe), probe, t);
}

template <class Ease>
float engineElastic(float t)
{
    Probe* probe = Probe::create();
    // These eases are created with a second argument, so they need a template of their own beside
    // engineEase.
    return through(Ease::create(probe, 0.3f), probe, t);
}

float power(float t, int n)
{
    // The base can be negative, as with t - 1; pow accepts that because the exponent is a whole
    // number.
    return float(std::pow(double(t), n));
}

void clearPool()
{
    AutoreleasePoolManager::sharedPoolManager()->getCurrentPool()->clear();
}

} // namespace

TEST(TimelineEase, EveryEasingTypeFollowsItsCurve)
{
    // The studio curves written out; the engine's own eases are compared with the engine's classes.
    typedef std::function<float(float)> Curve;
    // Joins two half curves, each written in u = 2t. For type 6 at t = 0.7, u is 1.4 and the high
    // half gives -0.5 * (0.4 * -1.6 - 1) = 0.82. At t = 0.5 the high half is used, with u = 1.
    auto inOut = [](std::function<float(float)> low, std::function<float(float)> high) {
        return [low, high](float t) { return 2 * t < 1 ? low(2 * t) : high(2 * t); };
    };
    // The types -2 and 31, just outside the range of the other entries, are expected to leave the
    // time as it is. Type -1 takes parameters and has its own test.
    const std::vector<std::pair<int, Curve>> curves = {
        {-2, [](float t) { return t; }},
        {0, [](float t) { return t; }},
        {1, engineEase<TSEaseSineIn>},
        {2, engineEase<TSEaseSineOut>},
        {3, engineEase<TSEaseSineInOut>},
        {4, [](float t) { return t * t; }},
        {5, [](float t) { return -t * (t - 2); }},
        {6, inOut([](float u) { return 0.5f * u * u; }, [](float u) { return -0.5f * ((u - 1) * (u - 3) - 1); })},
        {7, [](float t) { return power(t, 3); }},
        {8, [](float t) { return power(t - 1, 3) + 1; }},
        {9, inOut([](float u) { return 0.5f * power(u, 3); }, [](float u) { return 0.5f * power(u - 2, 3) + 1; })},
        {10, [](float t) { return power(t, 4); }},
        // The quartic ease-out, between the quartic in (10) and in-out (12).
        {11, [](float t) { return 1 - power(t - 1, 4); }},
        {12,
         inOut([](float u) { return 0.5f * power(u, 4); }, [](float u) { return 1 - 0.5f * power(u - 2, 4); })},
        {13, [](float t) { return power(t, 5); }},
        {14, [](float t) { return power(t - 1, 5) + 1; }},
        {15,
         inOut([](float u) { return 0.5f * power(u, 5); }, [](float u) { return 1 + 0.5f * power(u - 2, 5); })},
        {16, engineEase<TSEaseExponentialIn>},
        {17, engineEase<TSEaseExponentialOut>},
        {18, engineEase<TSEaseExponentialInOut>},
        {19, [](float t) { return float(1 - std::sqrt(1 - t * t)); }},
        {20, [](float t) { return float(std::sqrt(1 - (t - 1) * (t - 1))); }},
        {21, inOut([](float u) { return float(0.5 * (1 - std::sqrt(1 - u * u))); },
                   [](float u) { return float(0.5 * (std::sqrt(1 - (u - 2) * (u - 2)) + 1)); })},
        {22, engineElastic<TSEaseElasticIn>},
        {23, engineElastic<TSEaseElasticOut>},
        {24, engineElastic<TSEaseElasticInOut>},
        {25, engineEase<TSEaseBackIn>},
        {26, engineEase<TSEaseBackOut>},
        {27, engineEase<TSEaseBackInOut>},
        {28, engineEase<TSEaseBounceIn>},
        {29, engineEase<TSEaseBounceOut>},
        {30, engineEase<TSEaseBounceInOut>},
        {31, [](float t) { return t; }},
    };
    for (const auto& entry : curves) {
        // Takes both ends, a point inside each half, and the middle, where the in-out curves
        // change from one half to the other.
        for (float t : {0.0f, 0.2f, 0.5f, 0.7f, 1.0f}) {
            SCOPED_TRACE("easing " + std::to_string(entry.first) + " at " + std::to_string(t));
            EXPECT_NEAR(entry.second(t), easedBy(entry.first, t), 1e-5f);
        }
    }
    // The ends and the middle of the in-out curves.
    for (int type : {6, 9, 12, 15, 21})
        EXPECT_NEAR(0.5f, easedBy(type, 0.5f), 1e-6f) << type;
    clearPool();
}

TEST(TimelineEase, BezierParametersAreReadCopiedAndReversed)
{
    // Four parameters: the curve through them.
    EXPECT_FLOAT_EQ(0.2f, easedBy(-1, 0.0f, {0.2f, 0.0f, 1.0f, 0.9f}));
    // The first and last parameters are the curve's values at 0 and 1, so an eased time need not
    // start at 0 or end at 1.
    EXPECT_FLOAT_EQ(0.9f, easedBy(-1, 1.0f, {0.2f, 0.0f, 1.0f, 0.9f}));
    EXPECT_NEAR(0.5f, easedBy(-1, 0.5f, {0.0f, 0.0f, 1.0f, 1.0f}), 1e-6f);
    // Fewer than four: the missing ones come from the straight line (0, 1/3, 2/3, 1).
    EXPECT_NEAR(0.3f, easedBy(-1, 0.3f, {}), 1e-6f);
    EXPECT_NEAR(0.3f, easedBy(-1, 0.3f, {0.0f, 1.0f / 3}), 1e-6f);
    EXPECT_NEAR(1.0f, easedBy(-1, 1.0f, {0.5f}), 1e-6f);
    // One parameter is completed to (0.5, 1/3, 2/3, 1), so the curve starts at 0.5 and still ends
    // at 1.
    EXPECT_NEAR(0.5f, easedBy(-1, 0.0f, {0.5f}), 1e-6f);

    Probe* probe = Probe::create();
    TSEaseBezierAction* bezier = TSEaseBezierAction::create(probe);
    EXPECT_FLOAT_EQ(0.0f, through(bezier, probe, 0.6f)) << "no parameters yet";
    bezier->setBezierParameters(0.1f, 0.2f, 0.3f, 0.4f);

    auto* copy = static_cast<TSEaseBezierAction*>(bezier->copy()->autorelease());
    auto* copiedProbe = static_cast<Probe*>(copy->getInnerAction());
    // The copy must wrap its own probe; with a shared one, the loop below would not show which
    // ease had written the time.
    EXPECT_NE(probe, copiedProbe);
    for (float t : {0.0f, 0.4f, 1.0f})
        EXPECT_FLOAT_EQ(bezier->bezierAt(t), through(copy, copiedProbe, t)) << "the copy keeps the curve at " << t;

    // Reversing turns the parameters round to (0.4, 0.3, 0.2, 0.1), so the reversed curve at 0.75
    // equals the first one at 0.25.
    auto* reversed = static_cast<TSEaseBezierAction*>(bezier->reverse());
    EXPECT_FLOAT_EQ(0.4f, reversed->bezierAt(0.0f));
    EXPECT_FLOAT_EQ(0.1f, reversed->bezierAt(1.0f));
    EXPECT_FLOAT_EQ(bezier->bezierAt(0.25f), reversed->bezierAt(0.75f));
    clearPool();
}

TEST(TimelineEase, OtherEasesCopyAndReverseWithTheirCurve)
{
    Probe* probe = Probe::create();
    TSEaseCubicActionOut* out = TSEaseCubicActionOut::create(probe);
    auto* copy = static_cast<TSEaseCubicActionOut*>(out->copy()->autorelease());
    // The cubic ease-out at the half is (0.5 - 1)^3 + 1 = 0.875, so the copy has kept the curve as
    // well as the class.
    EXPECT_NEAR(0.875f, through(copy, static_cast<Probe*>(copy->getInnerAction()), 0.5f), 1e-6f);
    // The reverse is again an ease-out: the class stays the same and does not change to an
    // ease-in.
    EXPECT_NE(nullptr, dynamic_cast<TSEaseCubicActionOut*>(out->reverse()));
    EXPECT_EQ(nullptr, TSEaseCircleActionIn::create(nullptr));
    clearPool();
}

TEST(TimelineFrames, KindsMakeTheirActionsWithDefaultsAndByteValues)
{
    TSNode* node = TSNodeRGBA::create();
    // Runs an action straight to its end without an action manager. The failing assertion leaves
    // only this lambda, not the whole test.
    auto apply = [node](ActionFrame& frame, ActionFrame* previous = nullptr) {
        TSActionInterval* action = frame.getAction(1.0f, previous);
        ASSERT_NE(nullptr, action);
        action->startWithTarget(node);
        action->update(1.0f);
    };
    ActionScaleFrame scale;
    // Begins away from the frame's default scale of 1, so the check shows that the frame really
    // set it.
    node->setScale(3.0f);
    apply(scale);
    EXPECT_FLOAT_EQ(1.0f, node->getScaleX());
    EXPECT_FLOAT_EQ(1.0f, node->getScaleY());

    auto* rgba = dynamic_cast<TSRGBAProtocol*>(node);
    rgba->setColor(tsColorRGB8{1, 2, 3});
    ActionTintFrame tint;
    apply(tint);
    EXPECT_EQ(255, rgba->getColor().g);

    struct {
        int opacity;
        int shown;
    } const fades[] = {{300, 44}, {-1, 255}, {-200, 56}, {128, 128}};
    // Opacities are reduced to a byte: 300 - 256 = 44, -1 + 256 = 255 and -200 + 256 = 56.
    // Starting from 7 each time keeps one case from passing on the result of another.
    for (const auto& fade : fades) {
        rgba->setOpacity(7);
        ActionFadeFrame frame;
        frame.setOpacity(fade.opacity);
        apply(frame);
        EXPECT_EQ(fade.shown, rgba->getOpacity()) << fade.opacity;
    }
    rgba->setOpacity(7);
    ActionFadeFrame untouched;
    apply(untouched);
    EXPECT_EQ(255, rgba->getOpacity());

    // A rotation after another turns by the difference.
    ActionRotationFrame from, to;
    from.setRotation(30);
    to.setRotation(90);
    node->setRotation(0);
    // With a previous frame the turn is 90 - 30 = 60, added to the node's 0. Without one, in the
    // next call, the node turns to 90 itself, wherever it stands.
    apply(to, &from);
    EXPECT_FLOAT_EQ(60.0f, node->getRotation());
    apply(to);
    EXPECT_FLOAT_EQ(90.0f, node->getRotation());

    // Keeps whatever the base frame's getAction prints out of the test's output.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ActionFrame base;
    EXPECT_EQ(nullptr, base.getAction(1.0f));
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    clearPool();
}

namespace {

// One animated widget (action tag 7) with a frame of every kind at 0 and
// later frames of each, eased differently; one node whose widget is missing.
const char* const kAnimation = R"({
  "actionlist": [
    {"name": "intro", "loop": true, "unittime": 0.1, "actionnodelist": [
      {"ActionTag": 7, "actionframelist": [
        {"frameid": 0, "positionx": 0, "positiony": 0, "scalex": 1, "scaley": 1, "rotation": 0,
         "opacity": 255, "colorr": 255, "colorg": 255, "colorb": 255},
        {"frameid": 10, "positionx": 100, "positiony": 50, "scalex": 2, "scaley": 3},
        {"frameid": 10, "tweenType": 2, "rotation": 90},
        {"frameid": 10, "colorr": 255, "colorg": 0, "colorb": 55},
        {"frameid": 20, "tweenType": 4, "positionx": 100, "positiony": 250},
        {"frameid": 20, "tweenType": 7, "tweenParameter": [1, null, 2], "opacity": 55}
      ]},
      {"ActionTag": 99, "actionframelist": [{"frameid": 5, "positionx": 1}, {"frameid": 25, "positionx": 2}]}
    ]},
    {"name": "empty"}
  ]
})";

// The expected values follow from kAnimation. At frame 5 the rotation is 90 * sin(45°) = 63.64 by
// the sine ease-out. At frame 15 y is 50 + 200 * 0.5^2 = 100, and the opacity, which fades over
// all 20 frames by the cubic ease-in, is 255 - 200 * 0.75^3, about 170.
struct State {
    int frame;
    float x, y, scaleX, scaleY, rotation;
    int opacity, green, blue;
};

// frame -> state, at 0.1 s a frame.
const State kStates[] = {
    {0, 0, 0, 1, 1, 0, 255, 255, 255},   {5, 50, 25, 1.5f, 2, 63.63961f, 251, 127, 155},
    {10, 100, 50, 2, 3, 90, 230, 0, 55}, {15, 100, 100, 2, 3, 90, 170, 0, 55},
    {20, 100, 250, 2, 3, 90, 55, 0, 55},
};

class TimelineTest : public SceneTestFixture {
protected:
    void SetUp() override
    {
        SceneTestFixture::SetUp();
        m_root = Widget::create();
        m_widget = Widget::create();
        // The tag ties this widget to the "ActionTag": 7 entries of the JSON; it has to be set
        // before load.
        m_widget->setActionTag(7);
        m_root->addChild(m_widget);
        m_scene->addChild(m_root);
    }

    void TearDown() override
    {
        // Runs before the base class's TearDown, so pooled actions and widgets are released while
        // the fixture is still set up.
        clearPool();
        SceneTestFixture::TearDown();
    }

    // Returns the first animation of the file, or null if the file gave none. The pointer is
    // borrowed from the manager, and reading the same file name again replaces what it points to.
    ActionObject* load(const char* json, const char* fileName = "ui/screens/intro.json")
    {
        rapidjson::Document document;
        // An EXPECT, since gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(JsonValueHelper::parse(document, json, std::strlen(json)));
        ActionManager::sharedManager()->initWithDictionary(fileName, document, m_root);
        TSArray* actions = ActionManager::sharedManager()->getActionObjects(fileName);
        return actions && actions->count() ? static_cast<ActionObject*>(actions->objectAtIndex(0)) : nullptr;
    }

    ActionNode* nodeOf(ActionObject* action, unsigned int i)
    {
        return static_cast<ActionNode*>(action->getActionNodes()->objectAtIndex(i));
    }

    // Advances the director's running actions by dt seconds without drawing. This is not the
    // ActionManager that stores the animations.
    void step(float dt) { m_director->getActionManager()->update(dt); }

    void expectState(const State& want)
    {
        SCOPED_TRACE("frame " + std::to_string(want.frame));
        EXPECT_NEAR(want.x, m_widget->getPosition().x, 0.01f);
        EXPECT_NEAR(want.y, m_widget->getPosition().y, 0.01f);
        EXPECT_NEAR(want.scaleX, m_widget->getScaleX(), 1e-4f);
        EXPECT_NEAR(want.scaleY, m_widget->getScaleY(), 1e-4f);
        EXPECT_NEAR(want.rotation, m_widget->getRotation(), 0.01f);
        // Opacity and colour are whole bytes, so a step of 1 either way is allowed for rounding.
        EXPECT_NEAR(want.opacity, m_widget->getOpacity(), 1);
        EXPECT_EQ(255, m_widget->getColor().r);
        EXPECT_NEAR(want.green, m_widget->getColor().g, 1);
        EXPECT_NEAR(want.blue, m_widget->getColor().b, 1);
    }

    Widget* m_root = nullptr;
    Widget* m_widget = nullptr;
};

} // namespace

TEST_F(TimelineTest, TheManagerKeepsEachFilesAnimationsUnderItsLastName)
{
    ActionObject* intro = load(kAnimation);
    ASSERT_NE(nullptr, intro);
    // Loaded as "ui/screens/intro.json" but found by the last part of the path alone.
    TSArray* kept = ActionManager::sharedManager()->getActionObjects("intro.json");
    ASSERT_NE(nullptr, kept);
    ASSERT_EQ(2u, kept->count());
    EXPECT_EQ("intro", intro->getName());
    EXPECT_TRUE(intro->getLoop());
    EXPECT_FLOAT_EQ(0.1f, intro->getUnitTime());
    // Spans 0..20 and 5..25: the longest is 20 frames.
    EXPECT_FLOAT_EQ(2.0f, intro->getTotalTime());
    ASSERT_EQ(2u, intro->getActionNodes()->count());
    EXPECT_EQ(m_widget, nodeOf(intro, 0)->getObject());
    // No widget has the tag 99. The node is still listed and its frames still count for the total
    // time, but it has no object and builds no action.
    EXPECT_EQ(nullptr, nodeOf(intro, 1)->getObject());
    EXPECT_EQ(nullptr, nodeOf(intro, 1)->refreshActionProperty());

    auto* empty = static_cast<ActionObject*>(kept->objectAtIndex(1));
    EXPECT_EQ("empty", empty->getName());
    EXPECT_FLOAT_EQ(0.0f, empty->getUnitTime());
    EXPECT_FLOAT_EQ(0.0f, empty->getTotalTime());

    // Frames per kind, in file order; one entry makes a frame of each kind it holds.
    ActionNode* node = nodeOf(intro, 0);
    // Only the position has three frames, at 0, 10 and 20. The entry at frame 0 gives one frame to
    // every kind.
    const unsigned int perKind[] = {3, 2, 2, 2, 2};
    for (int kind = 0; kind < kKeyframeMax; ++kind)
        EXPECT_EQ(perKind[kind], node->getFrames(kind)->count()) << kind;
    auto* fade = static_cast<ActionFrame*>(node->getFrames(kKeyframeFade)->objectAtIndex(1));
    EXPECT_EQ(7, fade->getEasingType());
    // The null in the JSON's tweenParameter is read as 0 and keeps its place between the other
    // two.
    EXPECT_EQ((std::vector<float>{1, 0, 2}), fade->getEasingParameter());
    EXPECT_EQ(0, node->getFirstFrameIndex());
    EXPECT_EQ(20, node->getLastFrameIndex());

    // A second read of the file replaces its animations; no animation part leaves none.
    load(R"({"actionlist": [{"name": "other"}]})", "intro.json");
    // The list is fetched again because the second read replaced it. A different folder leads to
    // the same entry, so two files with the same last name share one.
    kept = ActionManager::sharedManager()->getActionObjects("elsewhere/intro.json");
    ASSERT_EQ(1u, kept->count());
    EXPECT_EQ("other", static_cast<ActionObject*>(kept->objectAtIndex(0))->getName());
    EXPECT_EQ(nullptr, load("{}", "plain.json"));
    // A file read without animations has an empty list, while one never read has none at all, so
    // callers must check for null before they count.
    ASSERT_NE(nullptr, ActionManager::sharedManager()->getActionObjects("plain.json"));
    EXPECT_EQ(0u, ActionManager::sharedManager()->getActionObjects("plain.json")->count());
    EXPECT_EQ(nullptr, ActionManager::sharedManager()->getActionObjects("never.json"));

    // A node with no frames and no widget: its indices are 0, it counts as done, and playing it
    // does nothing.
    ActionNode bare;
    EXPECT_EQ(0, bare.getFirstFrameIndex());
    EXPECT_EQ(0, bare.getLastFrameIndex());
    EXPECT_TRUE(bare.isActionDoneOnce());
    bare.playAction();
    EXPECT_FALSE(bare.updateActionToTimeLine(0.0f));
}

TEST_F(TimelineTest, PlayingReachesEveryFramesValueWithItsEasing)
{
    ActionObject* intro = load(kAnimation);
    ASSERT_NE(nullptr, intro);
    ActionNode* node = nodeOf(intro, 0);
    nodeOf(intro, 1)->playAction(); // no widget: nothing happens
    node->playAction();
    EXPECT_FALSE(node->isActionDoneOnce());
    // A step of no time starts the actions, so that the steps after it add up to exactly the
    // frames counted.
    step(0.0f);
    int frame = 0;
    for (const State& state : kStates) {
        // The count carries on from state to state: five steps lead from one entry of kStates to
        // the next.
        for (; frame < state.frame; ++frame)
            step(0.1f);
        expectState(state);
    }
    // Twenty float steps of 0.1 may add up to slightly less than 2 seconds; one more makes sure
    // the end is passed.
    step(0.1f);
    EXPECT_TRUE(node->isActionDoneOnce());
    expectState(kStates[4]);

    // Played again from the start, then stopped half way: it stays there.
    node->playAction();
    step(0.0f);
    for (int i = 0; i < 5; ++i)
        step(0.1f);
    node->stopAction();
    // Ten more steps would reach frame 15 if the stop had left the actions running; the state must
    // still be that of frame 5.
    for (int i = 0; i < 10; ++i)
        step(0.1f);
    expectState(kStates[1]);
}

TEST_F(TimelineTest, JumpingToATimeSetsThatTimesState)
{
    ActionNode* node = nodeOf(load(kAnimation), 0);
    // The times jump back and forth (15, 0, 20, 5, 10), so a state that depended on the jump
    // before it would show.
    for (const State& state : {kStates[3], kStates[0], kStates[4], kStates[1], kStates[2]}) {
        EXPECT_TRUE(node->updateActionToTimeLine(float(state.frame) * 0.1f));
        expectState(state);
    }
    // Past every frame each kind holds its last value; no frame is reached.
    EXPECT_FALSE(node->updateActionToTimeLine(5.0f));
    expectState(kStates[4]);

    // Before a kind's first frame: that frame's value, and no frame reached.
    const char* late = R"({"actionlist": [{"name": "late", "unittime": 0.1, "actionnodelist": [
        {"ActionTag": 7, "actionframelist": [{"frameid": 10, "positionx": 40, "positiony": 30}]}]}]})";
    ActionNode* lateNode = nodeOf(load(late, "late.json"), 0);
    // Time 0.3 is frame 3, before the only frame at 10, yet the widget already takes that frame's
    // position.
    EXPECT_FALSE(lateNode->updateActionToTimeLine(0.3f));
    EXPECT_FLOAT_EQ(40.0f, m_widget->getPosition().x);
}

TEST_F(TimelineTest, ANodeReleasesItsActionsWhenItGoes)
{
    ActionNode* node = nodeOf(load(kAnimation), 0);
    // Keeps the node alive when the manager drops the file's animations further down.
    node->retain();
    TSSpawn* spawn = node->refreshActionProperty();
    // The test's own reference keeps the spawn readable, so its count can be checked once the node
    // has let go.
    spawn->retain();
    node->playAction();
    step(0.0f);
    node->stopAction();
    // Rebuilding while played drops the old spawn too.
    node->setUnitTime(0.2f);
    // References waiting in the pool count too, so it is emptied first; the 1 that remains is the
    // test's own.
    clearPool();
    EXPECT_EQ(1u, spawn->retainCount());
    TSSpawn* second = node->refreshActionProperty();
    second->retain();
    node->playAction();
    step(0.0f);
    node->stopAction();
    // An empty JSON value replaces the stored animations with none, so the node no longer depends
    // on the manager, and the release below gives up the test's hold on it.
    ActionManager::sharedManager()->initWithDictionary("intro.json", rapidjson::Value(), m_root);
    node->release();
    clearPool();
    EXPECT_EQ(1u, second->retainCount());
    spawn->release();
    second->release();
}

TEST_F(TimelineTest, AStoredAnimationPlaysNothingOnceItsWidgetIsGone)
{
    // Takes away the screen from SetUp, so that each round has only its own widget with the tag 7.
    m_root->removeFromParent();
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "gone while playing" : "gone before playing");
        m_root = Widget::create(); // a new screen
        m_widget = Widget::create();
        m_widget->setActionTag(7);
        m_root->addChild(m_widget);
        m_scene->addChild(m_root);
        ActionObject* intro = load(kAnimation);
        ASSERT_NE(nullptr, intro);
        ActionNode* node = nodeOf(intro, 0);
        if (playing) {
            node->playAction();
            step(0.5f);
        }
        m_root->removeFromParent();
        // Removing the root is not enough while the pool still refers to new widgets. The manager
        // keeps the animation, so node stays valid although its widget is gone.
        clearPool(); // the screen goes, and its widgets with it

        // The node must answer null here instead of keeping a pointer to the freed widget; the
        // calls that follow rely on that.
        EXPECT_EQ(nullptr, node->getObject());
        EXPECT_EQ(nullptr, node->getActionNode());
        node->stopAction();
        node->playAction();
        EXPECT_TRUE(node->isActionDoneOnce());
        EXPECT_FALSE(node->updateActionToTimeLine(1.0f));
        intro->setUnitTime(0.2f); // builds every node's actions again
        EXPECT_EQ(nullptr, node->refreshActionProperty());
        step(0.5f);
    }
}

namespace {

/** A widget drawn as a white square, its renderer following its colour and opacity. */
class Swatch : public Widget {
public:
    static Swatch* create()
    {
        auto* swatch = new Swatch();
        swatch->init();
        swatch->autorelease();
        return swatch;
    }

protected:
    void initRenderer() override
    {
        m_square = new TSLayerColor();
        m_square->initWithColor(tsColorRGBA8{255, 255, 255, 255}, 50, 50);
        // The parent's child list holds the square from the next line on, so m_square is a
        // borrowed pointer that lasts as long as the swatch keeps the child.
        m_square->autorelease();
        // Calls TSNode's addChild by name, so the square is added as a plain node and not through
        // the widget's own version.
        TSNode::addChild(m_square, 0, -1);
    }
    // Hands the widget's colour on to the square, as the next method does for the opacity; this is
    // how tint and fade frames become visible.
    void updateTextureColor() override { updateColorToRenderer(m_square); }
    void updateTextureOpacity() override { updateOpacityToRenderer(m_square); }

    TSLayerColor* m_square = nullptr;
};

} // namespace

TEST_F(TimelineTest, TintAndFadeFramesShowOnScreen)
{
    Swatch* swatch = Swatch::create();
    swatch->setActionTag(8);
    swatch->setPosition(TSPoint(100, 100));
    m_root->addChild(swatch);
    const char* json = R"({"actionlist": [{"name": "glow", "unittime": 0.1, "actionnodelist": [
        {"ActionTag": 8, "actionframelist": [
          {"frameid": 0, "colorr": 255, "colorg": 255, "colorb": 255, "opacity": 255},
          {"frameid": 10, "colorr": 255, "colorg": 0, "colorb": 0, "opacity": 255},
          {"frameid": 20, "opacity": 0}]}]}]})";
    // The tag 8 belongs to the swatch, so it must be in the tree under m_root before the file is
    // loaded.
    ActionNode* node = nodeOf(load(json, "glow.json"), 0);
    struct {
        float time;
        Pixel shown;
    } const pictures[] = {
        {0.0f, {255, 255, 255, 255}}, {0.5f, {255, 128, 128, 255}}, {1.0f, {255, 0, 0, 255}},
        {1.5f, {128, 0, 0, 255}},     {2.0f, {0, 0, 0, 255}},
    };
    // Halfway to red, green and blue are 255 / 2, about 128. At 1.5 seconds the fade from frame 10
    // to 20 is half done, so red over black is 128 too. The point read is the middle of the
    // square, which covers 100 to 150 both ways.
    for (const auto& picture : pictures) {
        node->updateActionToTimeLine(picture.time);
        drawScene();
        EXPECT_TRUE(rgbNear(125, 125, picture.shown)) << picture.time;
    }

    // Played: red, half faded, at frame 15.
    node->playAction();
    step(0.0f);
    for (int i = 0; i < 15; ++i)
        step(0.1f);
    drawScene();
    EXPECT_TRUE(rgbNear(125, 125, Pixel{128, 0, 0, 255}));
    // Lies to the right of the square's edge at 150, so it shows the black background and proves
    // that the red comes from the swatch.
    EXPECT_TRUE(rgbNear(160, 125, Pixel{0, 0, 0, 255}));
}
