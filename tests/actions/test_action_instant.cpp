/*
 * Checks how plain, instant and call-back actions start, step, stop, copy and reverse, and how
 * long a call-back action keeps its object alive. Each test runs inside its own autorelease pool,
 * so results of create are left to the pool while objects made with new or copy are released by
 * hand. Call-backs write to a shared log, and reference counts show who still owns what.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>

#include "ActionProbe.h"
#include "core/TSAutoreleasePool.h"
#include "scene/TSNode.h"

using namespace tessera;

namespace {

class InstantActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        AutoreleasePoolManager::sharedPoolManager()->push();
        node = TSNode::create();
    }
    void TearDown() override { AutoreleasePoolManager::sharedPoolManager()->pop(); }

    EventLog log;
    TSNode* node = nullptr;
};

/** Records the times its update receives. */
class RecordingInstant : public TSActionInstant {
public:
    // step is not overridden, so this records the value the base class passes on and not the
    // frame's delta.
    void update(float time) override { times.push_back(time); }
    std::vector<float> times;
};

} // namespace

TEST_F(InstantActions, NewActionsHaveNoTagNoTargetAndAreDone)
{
    TSAction* plain = new TSAction();
    TSActionInstant* instant = new TSActionInstant();
    EXPECT_EQ(kActionTagInvalid, plain->m_tag);
    EXPECT_EQ(nullptr, plain->getTarget());
    EXPECT_EQ(nullptr, plain->getOriginalTarget());
    EXPECT_TRUE(plain->isDone());
    EXPECT_TRUE(instant->isDone());
    EXPECT_TRUE(ExtraAction::create()->isDone());
    EXPECT_EQ(0.0f, instant->getDuration());
    // The qualified name bypasses virtual dispatch and reaches the base class's own reverse, which
    // gives null.
    EXPECT_EQ(nullptr, static_cast<TSFiniteTimeAction*>(ExtraAction::create())->TSFiniteTimeAction::reverse());

    // stop forgets the target but keeps the original one.
    plain->startWithTarget(node);
    plain->stop();
    EXPECT_EQ(nullptr, plain->getTarget());
    EXPECT_EQ(node, plain->getOriginalTarget());
    plain->release();
    instant->release();
}

TEST_F(InstantActions, CopiesCarryTheTagButNoTarget)
{
    TSAction* originals[] = {new TSAction(), new TSActionInstant(), TSDelayTime::create(2.0f)};
    // The first two actions carry a reference from new, while the third belongs to the pool. This
    // retain evens that out, so the loop can release all three alike.
    originals[2]->retain();
    for (TSAction* original : originals) {
        original->m_tag = 7;
        original->startWithTarget(node);
        TSObject* object = original->copy();
        auto* copy = static_cast<TSAction*>(object);
        // typeid of a dereferenced pointer gives the dynamic type, so a copy made by a base
        // class's copy would fail here.
        EXPECT_EQ(typeid(*original), typeid(*copy));
        EXPECT_EQ(7, copy->m_tag);
        EXPECT_EQ(nullptr, copy->getTarget());
        EXPECT_EQ(nullptr, copy->getOriginalTarget());
        EXPECT_EQ(1u, copy->retainCount());
        copy->release();
        original->release();
    }

    // ExtraAction copies are brand new: no tag.
    ExtraAction* extra = ExtraAction::create();
    extra->m_tag = 7;
    TSObject* copy = extra->copy();
    ASSERT_NE(nullptr, dynamic_cast<ExtraAction*>(copy));
    EXPECT_EQ(kActionTagInvalid, static_cast<ExtraAction*>(copy)->m_tag);
    copy->release();
}

TEST_F(InstantActions, EachStepUpdatesWithOne)
{
    auto* instant = new RecordingInstant();
    instant->startWithTarget(node);
    instant->step(0.5f);
    instant->step(0.0f);
    EXPECT_EQ((std::vector<float>{1.0f, 1.0f}), instant->times);
    instant->release();

    auto* target = new CallbackTarget(&log);
    TSCallFunc* call = callFunc(target);
    call->step(0.5f);
    call->step(0.5f);
    EXPECT_EQ((EventLog{"cb called", "cb called"}), log);

    // No callback: nothing happens.
    TSCallFunc::create(target, nullptr)->step(0.0f);
    TSCallFuncN::create(target, nullptr)->step(0.0f);
    EXPECT_EQ(2u, log.size());
    target->release();
}

TEST_F(InstantActions, CallFuncKeepsItsObjectAliveAndReversesToACopy)
{
    auto* target = new CallbackTarget(&log);
    TSCallFunc* call = callFunc(target);
    call->retain();
    EXPECT_EQ(2u, target->retainCount());

    TSFiniteTimeAction* reversed = call->reverse();
    ASSERT_NE(nullptr, reversed);
    EXPECT_NE(static_cast<TSFiniteTimeAction*>(call), reversed);
    EXPECT_EQ(1u, reversed->m_autoreleaseCount);
    // One reference each for the test, the action and its reverse, which holds the object on its
    // own account.
    EXPECT_EQ(3u, target->retainCount());
    reversed->step(0.0f);
    EXPECT_EQ((EventLog{"cb called"}), log);

    // Every other owner lets go: the object lives on until the action goes.
    target->release();
    // Popping releases everything autoreleased since SetUp, so the fixture's node must not be used
    // after this. The push that follows gives TearDown a pool to pop.
    AutoreleasePoolManager::sharedPoolManager()->pop(); // the reverse goes
    AutoreleasePoolManager::sharedPoolManager()->push();
    EXPECT_EQ(1u, target->retainCount());
    call->step(0.0f);
    EXPECT_EQ((EventLog{"cb called", "cb called"}), log);
    call->release();
    EXPECT_EQ((EventLog{"cb called", "cb called", "cb deleted"}), log);
}

TEST_F(InstantActions, CallFuncNReceivesTheNodeTheSequenceRunsOn)
{
    auto* target = new CallbackTarget(&log);
    TSCallFuncN* call = TSCallFuncN::create(target, static_cast<CallFuncNSelector>(&CallbackTarget::callWithNode));
    TSSequence* sequence = TSSequence::create(TSDelayTime::create(0.5f), call, nullptr);
    // The first step counts as time 0 and the second completes the delay, so the call comes in
    // that step. The node is given only to the sequence, which has to hand it on to the call.
    runSteps(sequence, {0.0f, 0.5f}, node);
    EXPECT_EQ((EventLog{"cb called"}), log);
    EXPECT_EQ(node, target->lastNode);

    // A copy calls the same object with the same callback.
    target->lastNode = nullptr;
    auto* copy = static_cast<TSCallFuncN*>(call->copy());
    // The test, the original action and the copy hold one reference each.
    EXPECT_EQ(3u, target->retainCount());
    copy->startWithTarget(node);
    copy->step(0.0f);
    EXPECT_EQ(node, target->lastNode);
    copy->release();
    target->release();
}

TEST_F(InstantActions, CallFuncNClassIdIsThatOfCallFunc)
{
    // Recomputes a class id from a type name: multiply, then mix in the next character in upper
    // case, starting from 0. The names are in mangled form, where 10 and 11 are the lengths of the
    // class names.
    auto hash = [](const char* name) {
        uint32_t h = 0;
        for (const char* c = name; *c; ++c)
            h = (h * 16777619u) ^ (static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(*c))) & 0xffu);
        return h;
    };
    auto* target = new CallbackTarget(&log);
    TSCallFuncN* call = TSCallFuncN::create(target, nullptr);
    TypeInfo* info = call;
    // The id is made from the parent's name, so the id alone does not show that an object is a
    // TSCallFuncN.
    EXPECT_EQ(hash("N7tessera10TSCallFuncE"), call->getClassTypeInfo());
    EXPECT_NE(hash("N7tessera11TSCallFuncNE"), call->getClassTypeInfo());
    EXPECT_EQ(call->getClassTypeInfo(), info->getClassTypeInfo());
    target->release();
}
