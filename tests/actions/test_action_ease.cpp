/*
 * Checks the eases, actions that wrap another interval action and hand it reshaped time. A
 * recorder serves as the inner action where the bare curve value matters, while a real move and a
 * logging probe show how starting, stepping and stopping reach the inner action. Reverses and
 * copies must wrap a new inner action, not share the old one. The objects belong to the
 * autorelease pool that the fixture pushes before each test and pops after it, so raw pointers
 * stay valid throughout a test body.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <typeinfo>

#include "ActionProbe.h"
#include "actions/TSActionEase.h"
#include "core/TSAutoreleasePool.h"
#include "scene/TSNode.h"

using namespace tessera;

namespace {

/** An interval action that keeps the last time it was given; its reverse is another recorder. */
class TimeRecorder : public TSActionInterval {
public:
    static TimeRecorder* create(float duration)
    {
        auto* recorder = new TimeRecorder();
        recorder->initWithDuration(duration);
        recorder->autorelease();
        return recorder;
    }
    void update(float t) override { last = t; }
    // Returns a new object of the same duration, so a test can tell the reversed inner action from
    // the original by its address.
    TSFiniteTimeAction* reverse() override { return create(m_duration); }
    TSObject* copyWithZone(CopyZone* zone) override
    {
        CopyZone scratch;
        auto* copy = tsActionCopyTarget<TimeRecorder>(zone, scratch);
        TSActionInterval::copyWithZone(zone);
        return copy;
    }
    // No curve point comes near -100, so an ease that fails to call update shows up as a failed
    // comparison.
    float last = -100.0f;
};

class Eases : public ::testing::Test {
protected:
    void SetUp() override { AutoreleasePoolManager::sharedPoolManager()->push(); }
    void TearDown() override { AutoreleasePoolManager::sharedPoolManager()->pop(); }

    // TearDown pops the pool while this member still exists, so a probe deleted there can write
    // its last entry.
    EventLog log;
};

using EaseMaker = std::function<TSActionEase*(TSActionInterval*)>;

/** What the inner action receives when the ease is updated with t. */
float curve(const EaseMaker& make, float t)
{
    // The ease is updated without being started, as the curve itself needs no target. The pool
    // keeps the recorder alive for the read afterwards.
    TimeRecorder* inner = TimeRecorder::create(1.0f);
    make(inner)->update(t);
    return inner->last;
}

} // namespace

TEST_F(Eases, CurvesHandTheInnerActionReshapedTime)
{
    struct Case {
        const char* name;
        EaseMaker make;
        std::vector<std::pair<float, float>> points; // t, f(t)
        // 0 demands the exact float, which holds where the result is t itself or built from powers
        // of two.
        float tolerance;
    };
    // The rate is an exponent: in gives 0.5^2 = 0.25, out gives 0.25^(1/2) = 0.5. Exponential in
    // follows 2^(10(t - 1)) - 0.001 and so ends at 0.999, but hands on 0 as 0; the in-out form
    // starts at 2^-11 instead. Bounce out has four arcs, split at 4/11, 8/11 and 10/11, and 0.2,
    // 0.5, 0.8 and 0.95 test one each. Bounce in mirrors it: 1 - 0.765625 = 0.234375. Elastic and
    // back curves run outside 0 to 1, so the inner action must accept such times.
    const Case cases[] = {
        {"plain", [](TSActionInterval* a) { return TSActionEase::create(a); }, {{0.3f, 0.3f}}, 0},
        {"in, rate 2", [](TSActionInterval* a) { return TSEaseIn::create(a, 2); }, {{0.5f, 0.25f}, {1, 1}}, 1e-6f},
        {"out, rate 2", [](TSActionInterval* a) { return TSEaseOut::create(a, 2); }, {{0.25f, 0.5f}}, 1e-6f},
        {"exponential in",
         [](TSActionInterval* a) { return TSEaseExponentialIn::create(a); },
         {{0, 0}, {0.5f, 0.03025f}, {1, 0.999f}},
         1e-6f},
        {"exponential out",
         [](TSActionInterval* a) { return TSEaseExponentialOut::create(a); },
         {{0, 0}, {0.5f, 0.96875f}, {1, 1}},
         0},
        {"exponential in-out",
         [](TSActionInterval* a) { return TSEaseExponentialInOut::create(a); },
         {{0, 0.00048828125f}, {0.5f, 0.5f}, {1, 0.99951171875f}},
         0},
        {"sine in",
         [](TSActionInterval* a) { return TSEaseSineIn::create(a); },
         {{0, 0}, {0.5f, 0.29289323f}, {1, 1}},
         1e-6f},
        {"sine out",
         [](TSActionInterval* a) { return TSEaseSineOut::create(a); },
         {{0, 0}, {0.5f, 0.70710677f}, {1, 1}},
         1e-6f},
        {"sine in-out",
         [](TSActionInterval* a) { return TSEaseSineInOut::create(a); },
         {{0, 0}, {0.5f, 0.5f}, {1, 1}},
         1e-6f},
        {"elastic in",
         [](TSActionInterval* a) { return TSEaseElasticIn::create(a); },
         {{0, 0}, {0.5f, -0.015625f}, {1, 1}},
         1e-6f},
        {"elastic out",
         [](TSActionInterval* a) { return TSEaseElasticOut::create(a); },
         {{0, 0}, {0.1f, 1.25f}, {0.5f, 1.015625f}, {1, 1}},
         1e-5f},
        {"elastic in-out",
         [](TSActionInterval* a) { return TSEaseElasticInOut::create(a); },
         {{0, 0}, {0.25f, -0.0078125f}, {0.75f, 1.0078125f}, {1, 1}},
         1e-5f},
        {"bounce in",
         [](TSActionInterval* a) { return TSEaseBounceIn::create(a); },
         {{0, 0}, {0.5f, 0.234375f}, {1, 1}},
         1e-6f},
        {"bounce out",
         [](TSActionInterval* a) { return TSEaseBounceOut::create(a); },
         {{0, 0}, {0.2f, 0.3025f}, {0.5f, 0.765625f}, {0.8f, 0.94f}, {0.95f, 0.9845312f}, {1, 1}},
         1e-5f},
        {"bounce in-out",
         [](TSActionInterval* a) { return TSEaseBounceInOut::create(a); },
         {{0, 0}, {0.25f, 0.1171875f}, {0.75f, 0.8828125f}, {1, 1}},
         1e-6f},
        {"back in",
         [](TSActionInterval* a) { return TSEaseBackIn::create(a); },
         {{0, 0}, {0.5f, -0.0876975f}, {1, 1}},
         1e-6f},
        {"back out",
         [](TSActionInterval* a) { return TSEaseBackOut::create(a); },
         {{0, 0}, {0.5f, 1.0876975f}, {1, 1}},
         1e-6f},
        {"back in-out",
         [](TSActionInterval* a) { return TSEaseBackInOut::create(a); },
         {{0, 0}, {0.25f, -0.0996818f}, {0.75f, 1.0996818f}, {1, 1}},
         1e-6f},
    };
    for (const Case& c : cases) {
        for (const auto& point : c.points) {
            SCOPED_TRACE(testing::Message() << c.name << " at t = " << point.first);
            EXPECT_NEAR(point.second, curve(c.make, point.first), c.tolerance);
        }
    }
}

TEST_F(Eases, ReversesPairInWithOutAndKeepTheirParameters)
{
    struct Case {
        const char* name;
        TSActionEase* ease;
        const std::type_info& reverse;
    };
    TimeRecorder* inner = TimeRecorder::create(2.0f);
    // Exponential, sine, elastic, bounce and back eases swap in for out, and their in-out forms
    // keep their type. The two rate eases also keep their type and invert the rate instead.
    const Case cases[] = {
        {"plain", TSActionEase::create(inner), typeid(TSActionEase)},
        {"in", TSEaseIn::create(inner, 2), typeid(TSEaseIn)},
        {"out", TSEaseOut::create(inner, 4), typeid(TSEaseOut)},
        {"exponential in", TSEaseExponentialIn::create(inner), typeid(TSEaseExponentialOut)},
        {"exponential out", TSEaseExponentialOut::create(inner), typeid(TSEaseExponentialIn)},
        {"exponential in-out", TSEaseExponentialInOut::create(inner), typeid(TSEaseExponentialInOut)},
        {"sine in", TSEaseSineIn::create(inner), typeid(TSEaseSineOut)},
        {"sine out", TSEaseSineOut::create(inner), typeid(TSEaseSineIn)},
        {"sine in-out", TSEaseSineInOut::create(inner), typeid(TSEaseSineInOut)},
        {"elastic in", TSEaseElasticIn::create(inner, 0.5f), typeid(TSEaseElasticOut)},
        {"elastic out", TSEaseElasticOut::create(inner, 0.5f), typeid(TSEaseElasticIn)},
        {"elastic in-out", TSEaseElasticInOut::create(inner, 0.5f), typeid(TSEaseElasticInOut)},
        {"bounce in", TSEaseBounceIn::create(inner), typeid(TSEaseBounceOut)},
        {"bounce out", TSEaseBounceOut::create(inner), typeid(TSEaseBounceIn)},
        {"bounce in-out", TSEaseBounceInOut::create(inner), typeid(TSEaseBounceInOut)},
        {"back in", TSEaseBackIn::create(inner), typeid(TSEaseBackOut)},
        {"back out", TSEaseBackOut::create(inner), typeid(TSEaseBackIn)},
        {"back in-out", TSEaseBackInOut::create(inner), typeid(TSEaseBackInOut)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSFiniteTimeAction* reverse = c.ease->reverse();
        // Ends the test here on null, since typeid on a dereferenced null pointer throws.
        ASSERT_NE(nullptr, reverse);
        EXPECT_EQ(c.reverse, typeid(*reverse));
        EXPECT_FLOAT_EQ(2.0f, reverse->getDuration());
        auto* reversed = static_cast<TSActionEase*>(reverse);
        EXPECT_NE(inner, reversed->getInnerAction()); // the inner action's reverse
        // Null for eases without a period. The 0.5 differs from the default 0.3, so it shows that
        // the parameter was handed over.
        if (auto* elastic = dynamic_cast<TSEaseElastic*>(reverse)) {
            EXPECT_FLOAT_EQ(0.5f, elastic->getPeriod());
        }
    }
    // The reversed rate is the reciprocal: 1 / 2 = 0.5 here and 1 / 4 = 0.25 for the ease out.
    EXPECT_FLOAT_EQ(0.5f, static_cast<TSEaseIn*>(TSEaseIn::create(inner, 2)->reverse())->getRate());
    EXPECT_FLOAT_EQ(0.25f, static_cast<TSEaseOut*>(TSEaseOut::create(inner, 4)->reverse())->getRate());

    // Without an inner action, or with one that has no reverse, there is no ease.
    EXPECT_EQ(nullptr, TSEaseSineIn::create(nullptr));
    EXPECT_EQ(nullptr, TSEaseBackOut::create(TSScaleTo::create(1, 2))->reverse());
}

TEST_F(Eases, ElasticDefaultsAndTheInOutZeroPeriod)
{
    TimeRecorder* inner = TimeRecorder::create(1.0f);
    EXPECT_FLOAT_EQ(0.3f, TSEaseElasticIn::create(inner)->getPeriod());
    // A period of 0 is kept by create and replaced by 0.45 in the first update between the ends.
    // The curve divides by the period, so a 0 left in place would spoil the time handed on.
    TSEaseElasticInOut* ease = TSEaseElasticInOut::create(inner, 0);
    ease->update(0);
    EXPECT_EQ(0.0f, ease->getPeriod()); // the ends pass through untouched
    ease->update(0.4f);
    EXPECT_EQ(0.3f * 1.5f, ease->getPeriod());
    EXPECT_TRUE(std::isfinite(inner->last));
}

TEST_F(Eases, EaseOwnsTheClockAndStartsAndStopsItsInnerAction)
{
    TSNode* node = TSNode::create();
    node->setPosition(TSPoint(10, 0));
    TSEaseIn* ease = TSEaseIn::create(TSMoveBy::create(2.0f, TSPoint(100, 0)), 2);
    EXPECT_FLOAT_EQ(2.0f, ease->getDuration());
    // Elapsed time runs 0, 1, 2 of 2 seconds, so the third step reports done and runSteps stops
    // the ease. The null target below shows that the stop was passed on.
    const std::vector<bool> done = runSteps(ease, {0.0f, 1.0f, 1.0f}, node);
    EXPECT_EQ((std::vector<bool>{false, false, true}), done);
    EXPECT_FLOAT_EQ(110.0f, node->getPosition().x); // f(1) in the step that finishes
    EXPECT_EQ(nullptr, ease->getInnerAction()->getTarget());

    // The move starts again from where the node now stands: 110 + 100 * 0.5^2 = 135.
    ease->startWithTarget(node);
    ease->step(0);
    ease->step(1.0f); // t = 0.5 gives the move 0.25
    EXPECT_FLOAT_EQ(135.0f, node->getPosition().x);
    // The ease calls the inner action's update and not its step, so the inner clock stays at 0.
    EXPECT_EQ(0.0f, ease->getInnerAction()->getElapsed());

    ProbeInterval* probe = ProbeInterval::create("p", 1.0f, &log);
    TSActionEase* plain = TSActionEase::create(probe);
    plain->startWithTarget(node);
    plain->stop();
    // Compared while the pool still holds the probe; its deletion in TearDown adds another entry.
    EXPECT_EQ((EventLog{"p start", "p stop"}), log);
}

TEST_F(Eases, CopiesHoldACopyOfTheInnerActionAndTheirParameters)
{
    ProbeInterval* inner = ProbeInterval::create("p", 1.5f, nullptr);
    TSEaseIn* rate = TSEaseIn::create(inner, 3);
    rate->setTag(5);
    // The caller owns what copy returns, so autorelease hands that reference to the pool; without
    // it the copy would leak.
    auto* rateCopy = static_cast<TSEaseIn*>(rate->copy()->autorelease());
    EXPECT_FLOAT_EQ(3.0f, rateCopy->getRate());
    EXPECT_EQ(-1, rateCopy->getTag()); // concrete eases do not carry the tag
    EXPECT_NE(inner, rateCopy->getInnerAction());
    EXPECT_EQ("p'", static_cast<ProbeInterval*>(rateCopy->getInnerAction())->name());
    EXPECT_FLOAT_EQ(1.5f, rateCopy->getDuration());

    TSActionEase* plain = TSActionEase::create(inner);
    plain->setTag(5);
    // The plain ease does carry its tag over, so looking up a copy by tag works here but not for
    // the rate ease above.
    EXPECT_EQ(5, static_cast<TSActionEase*>(plain->copy()->autorelease())->getTag());

    // The 0.7 is not the default 0.3, so a copy made without the parameter would fail.
    auto* elastic = static_cast<TSEaseElasticOut*>(TSEaseElasticOut::create(inner, 0.7f)->copy()->autorelease());
    EXPECT_FLOAT_EQ(0.7f, elastic->getPeriod());
    EXPECT_EQ(typeid(TSEaseElasticOut), typeid(*elastic));
}
