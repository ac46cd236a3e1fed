/*
 * Turns frame time into moves, turns, fades, tints and frame animation, and combines actions into
 * larger ones. TSActionInterval::step converts elapsed seconds into a time from 0 to 1 and hands
 * it to the virtual update, where property actions compute the target's state from values recorded
 * in startWithTarget, so the start has to come before the first step. Composites retain their
 * inner actions and call start, update and stop on them with rescaled time; TSRepeatForever
 * instead steps its inner action in seconds. Copies are set up through the same initialisers as
 * new actions and begin with fresh run state.
 */
#include "actions/TSActionInterval.h"

#include <cfloat>
#include <cmath>

#include <climits>

#include "actions/TSActionInstant.h"
#include "actions/internal/tsActionSupport.h"
#include "core/TSArray.h"
#include "scene/TSNode.h"
#include "sprites/TSAnimation.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteFrame.h"

namespace tessera {

namespace {

// The elements of an array folded from the left into nested pairs made by
// T::createWithTwoActions; one element is paired with an ExtraAction; null
// for a missing or empty array.
template <class T>
T* foldIntoPairs(TSArray* actions)
{
    if (!actions || actions->count() == 0)
        return nullptr;
    const unsigned int count = actions->count();
    auto* first = static_cast<TSFiniteTimeAction*>(actions->objectAtIndex(0));
    if (count == 1)
        return T::createWithTwoActions(first, ExtraAction::create());
    // Three actions A, B and C become ((A, B), C), so the nesting grows by one level for each
    // further action.
    TSFiniteTimeAction* result = first;
    for (unsigned int i = 1; i < count; ++i)
        result = T::createWithTwoActions(result, static_cast<TSFiniteTimeAction*>(actions->objectAtIndex(i)));
    // The downcast is valid because with two or more elements the loop has run, and its result
    // comes from T::createWithTwoActions.
    return static_cast<T*>(result);
}

// A new action set up by the initialiser overload that takes `args`,
// owned by the current autorelease pool.
template <class T, class... Args>
T* createWithDuration(Args... args)
{
    auto* action = new T();
    // The return value is not checked because the overloads called through this helper do nothing
    // but store their values and return true.
    action->initWithDuration(args...);
    action->autorelease();
    return action;
}

// A float converted toward zero; values out of the int range (and NaN) are
// brought to its nearest end (NaN to 0) instead of being undefined.
int truncToInt(float value)
{
    // NaN is the one value that differs from itself.
    if (!(value == value))
        return 0;
    if (value <= static_cast<float>(INT_MIN))
        return INT_MIN;
    // INT_MAX has no exact float: it rounds up to 2147483648, which is already out of range. The
    // test with >= keeps that value away from the cast.
    if (value >= static_cast<float>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

// A colour or opacity channel on its way from `from` to `to` at time t:
// the difference taken in signed integers, the result truncated, and held
// to 0..255 when an ease carries t beyond 0..1.
unsigned char channelAt(unsigned char from, unsigned char to, float t)
{
    // Both channels are promoted to int, so a falling channel gives a negative difference. From
    // 200 to 100 at 0.5 the result is 150; from 200 to 250 at 1.2 it is 260, which is held to 255.
    const int value = truncToInt(static_cast<float>(from) + static_cast<float>(to - from) * t);
    return static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// The target's colour and opacity interface, or null.
TSRGBAProtocol* rgbaOf(TSNode* target)
{
    // A null target also gives null, so callers can pass m_target without testing it first.
    return dynamic_cast<TSRGBAProtocol*>(target);
}

// One step of an additive move: whatever moved the node since the last
// update is added to the start, then the node goes to start + offset.
void moveAdditively(TSNode* target, TSPoint& startPosition, TSPoint& previousPosition, const TSPoint& offset)
{
    // If the start is 10, the last update left the node at 20 and something else moved it to 25,
    // the start becomes 15, and an offset of 12 puts the node at 27. This lets several moves on
    // one node add up. Both points are references, so the correction is kept for the next update.
    const TSPoint current = target->getPosition();
    startPosition = startPosition + (current - previousPosition);
    const TSPoint position = startPosition + offset;
    target->setPosition(position);
    previousPosition = position;
}

// The start angle modulo 360 (keeping its sign) and the turn to the
// destination brought into [-180, 180], one turn removed at the most.
void shortestTurn(float current, float destination, float& start, float& diff)
{
    // From 350 to 10 the difference is -340, which becomes 20, so the node turns on to 370 and not
    // back through 180. After the first correction the difference lies above -180, so the second
    // test cannot undo it. The destination is not reduced: from 0 to 720 a difference of 360
    // remains.
    start = current > 0 ? std::fmod(current, 360.0f) : std::fmod(current, -360.0f);
    diff = destination - start;
    if (diff > 180)
        diff -= 360;
    if (diff < -180)
        diff += 360;
}

// A cubic Bézier coordinate at t.
float bezierAt(float a, float b, float c, float d, float t)
{
    // The four weights add up to 1; at 0.5 they are 0.125, 0.375, 0.375 and 0.125. The curve
    // begins at a and ends at d. The middle points pull on it without being passed in general.
    return std::pow(1 - t, 3.0f) * a + 3 * t * (1 - t) * (1 - t) * b + 3 * t * t * (1 - t) * c +
           std::pow(t, 3.0f) * d;
}

} // namespace

// ---------------------------------------------------------------------------
// TSActionInterval

TSActionInterval::TSActionInterval() : m_elapsed(0.0f), m_firstTick(true) {}

bool TSActionInterval::initWithDuration(float duration)
{
    // m_duration serves as a divisor without a further test, for example in
    // TSSequence::startWithTarget, so the value goes through tsNonZeroDuration before it is
    // stored.
    m_duration = tsNonZeroDuration(duration);
    m_elapsed = 0.0f;
    m_firstTick = true;
    return true;
}

TSObject* TSActionInterval::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSActionInterval* copy = tsActionCopyTarget<TSActionInterval>(zone, scratch);
    TSFiniteTimeAction::copyWithZone(zone);
    // The initialiser also resets the clock, so a copy taken in the middle of a run starts from
    // the beginning.
    copy->initWithDuration(m_duration);
    return copy;
}

bool TSActionInterval::isDone()
{
    // The answer depends on step having advanced m_elapsed. An action that a composite drives
    // through update alone keeps m_elapsed at 0 and, with a positive duration, does not report
    // itself done.
    return m_elapsed >= m_duration;
}

void TSActionInterval::startWithTarget(TSNode* target)
{
    TSFiniteTimeAction::startWithTarget(target);
    m_elapsed = 0.0f;
    m_firstTick = true;
}

void TSActionInterval::step(float dt)
{
    // The first step drops its dt, because that frame's time passed before the action began. The
    // target therefore gets an update at time 0 first: with a duration of 1 and steps of 0.1 the
    // times are 0, 0.1, 0.2 and so on.
    if (m_firstTick) {
        m_firstTick = false;
        m_elapsed = 0.0f;
    } else {
        m_elapsed += dt;
    }
    // The lower bound on the divisor keeps a tiny duration from causing a division by zero. With
    // 0.5 seconds elapsed out of 2 the time is 0.25.
    float t = m_elapsed / (m_duration > FLT_EPSILON ? m_duration : FLT_EPSILON);
    if (!(t < 1.0f))
        t = 1.0f; // also catches NaN
    else if (t <= 0.0f)
        t = 0.0f;
    update(t);
}

TSFiniteTimeAction* TSActionInterval::reverse()
{
    // Null means that there is no reverse. Composites read the durations of the reversed parts at
    // once, so they can be reversed only if their parts override this.
    return nullptr;
}

// ---------------------------------------------------------------------------
// TSSequence

TSSequence::TSSequence() : m_actions{nullptr, nullptr}, m_split(0.0f), m_last(-1) {}

TSSequence::~TSSequence()
{
    TS_SAFE_RELEASE(m_actions[0]);
    TS_SAFE_RELEASE(m_actions[1]);
}

TSSequence* TSSequence::createWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two)
{
    return tsCreateAutoreleased<TSSequence>(&TSSequence::initWithTwoActions, one, two);
}

TSSequence* TSSequence::createWithList(TSFiniteTimeAction* const* actions, unsigned int count)
{
    // The list ends at count or at its first null, whichever comes first. The order of the tests
    // below keeps actions[1] from being read when count is 1.
    if (count == 0 || !actions[0])
        return nullptr;
    if (count == 1 || !actions[1])
        return createWithTwoActions(actions[0], ExtraAction::create());
    TSFiniteTimeAction* result = actions[0];
    for (unsigned int i = 1; i < count && actions[i]; ++i)
        result = createWithTwoActions(result, actions[i]);
    return static_cast<TSSequence*>(result);
}

TSSequence* TSSequence::create(TSArray* actions)
{
    return foldIntoPairs<TSSequence>(actions);
}

bool TSSequence::initWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two)
{
    // Neither part may be null, since both durations are read here. Parts of 1 and 3 seconds make
    // a sequence of 4.
    initWithDuration(one->getDuration() + two->getDuration());
    tsAssignRetained(m_actions[0], one);
    tsAssignRetained(m_actions[1], two);
    return true;
}

TSObject* TSSequence::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSSequence* copy = tsActionCopyTarget<TSSequence>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    // The parts are copied as well, so the two sequences share no run state. The copies are
    // autoreleased because the initialiser takes its own references.
    copy->initWithTwoActions(tsAutoreleasedCopy(m_actions[0]), tsAutoreleasedCopy(m_actions[1]));
    return copy;
}

void TSSequence::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    // The split is the share of the first part: 1 second out of 4 gives 0.25. No part is started
    // here. Each is started when update first reaches it, so the second records its start values
    // where the first has left the target.
    m_split = m_actions[0]->getDuration() / m_duration;
    m_last = -1;
}

void TSSequence::stop()
{
    // At most one part is running, the one update chose last, because the first is stopped when
    // the second takes over.
    if (m_last != -1)
        m_actions[m_last]->stop();
    TSActionInterval::stop();
}

void TSSequence::update(float t)
{
    int found = 0;
    float localTime = 0.0f;

    if (t < m_split) {
        // With a split of 0.25, a time of 0.1 becomes 0.4 in the first part. A split of 0 gets
        // here only with a negative time, which an ease can produce.
        localTime = m_split != 0.0f ? t / m_split : 1.0f;
        if (m_last == 1) {
            // Time went backwards (a reversed sequence): undo the second part.
            m_actions[1]->update(0.0f);
            m_actions[1]->stop();
        }
    } else {
        found = 1;
        // With a split of 0.25, a time of 0.625 becomes 0.5 in the second part. A split of 1 means
        // that the second part has no length; it gets its final time at once, and a division by
        // zero is avoided.
        localTime = m_split == 1.0f ? 1.0f : (t - m_split) / (1.0f - m_split);
        // This also happens when the first part has zero duration, since time 0 is not below a
        // split of 0, and when the sequence runs backwards and its first update is at 1. Finishing
        // the first part now lets the second record the right start values.
        if (m_last == -1) {
            // The first part was jumped over: run it to its end all the same.
            m_actions[0]->startWithTarget(m_target);
            m_actions[0]->update(1.0f);
            m_actions[0]->stop();
        } else if (m_last == 0) {
            m_actions[0]->update(1.0f);
            m_actions[0]->stop();
        }
    }

    // A finished part (an instant one is finished at once) runs only once.
    if (found == m_last && m_actions[found]->isDone())
        return;
    // A part is started whenever the choice changes. After a step backwards the first part starts
    // anew and records the target as the undone second part has left it.
    if (found != m_last)
        m_actions[found]->startWithTarget(m_target);
    m_actions[found]->update(localTime);
    m_last = found;
}

TSFiniteTimeAction* TSSequence::reverse()
{
    // The order is swapped along with the parts: A then B becomes the reverse of B followed by the
    // reverse of A.
    return createWithTwoActions(m_actions[1]->reverse(), m_actions[0]->reverse());
}

// ---------------------------------------------------------------------------
// TSRepeat

TSRepeat::TSRepeat() : m_times(0), m_total(0), m_actionInstant(false), m_innerAction(nullptr) {}

TSRepeat::~TSRepeat()
{
    TS_SAFE_RELEASE(m_innerAction);
}

TSRepeat* TSRepeat::create(TSFiniteTimeAction* action, unsigned int times)
{
    return tsCreateAutoreleased<TSRepeat>(&TSRepeat::initWithAction, action, times);
}

bool TSRepeat::initWithAction(TSFiniteTimeAction* action, unsigned int times)
{
    initWithDuration(static_cast<float>(times) * action->getDuration());
    m_times = times;
    tsAssignRetained(m_innerAction, action);
    // The flag covers an instant action passed in directly. A sequence made of instant actions is
    // an interval action and is driven like any other.
    m_actionInstant = dynamic_cast<TSActionInstant*>(action) != nullptr;
    m_total = 0;
    return true;
}

TSObject* TSRepeat::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSRepeat* copy = tsActionCopyTarget<TSRepeat>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithAction(tsAutoreleasedCopy(m_innerAction), m_times);
    return copy;
}

void TSRepeat::startWithTarget(TSNode* target)
{
    m_total = 0;
    TSActionInterval::startWithTarget(target);
    // With zero repetitions the inner action is not started, and isDone is true at once because
    // both counts are 0.
    if (m_times > 0)
        m_innerAction->startWithTarget(target);
}

void TSRepeat::stop()
{
    // After the last repetition the inner action has been stopped already.
    if (m_total < m_times)
        m_innerAction->stop();
    TSActionInterval::stop();
}

void TSRepeat::update(float t)
{
    // Repetition k (0-based) ends at t = (k + 1) / times. Which repetitions have
    // ended is decided from the count, so the last one always ends at t = 1.
    double progress = static_cast<double>(m_times);
    // This default covers a time of 1 or more, and NaN as well, since neither passes the test
    // below.
    unsigned int reached = m_times;
    if (t < 1.0f) {
        // With 4 repetitions and a time of 0.6 the progress is 2.4: two repetitions have ended and
        // the third is at 0.4. Double precision keeps large counts exact that a float could not
        // hold.
        progress = t > 0.0f ? static_cast<double>(t) * m_times : 0.0;
        const double whole = std::floor(progress);
        // For very large counts the product can round up to m_times. In that case reached keeps
        // its default, which is the same number, so it cannot exceed the count.
        if (whole < static_cast<double>(m_times))
            reached = static_cast<unsigned int>(whole);
    }

    // A long frame may end several repetitions.
    while (m_total < reached) {
        // Each repetition is brought to its end before the next one starts, so a relative move
        // begins where the previous one finished. The count goes up before the test, so the last
        // repetition is not followed by another start.
        m_innerAction->update(1.0f);
        m_innerAction->stop();
        ++m_total;
        if (m_total < m_times)
            m_innerAction->startWithTarget(m_target);
    }

    // An instant action acts only when its repetition ends; a finished repeat
    // has nothing left to drive.
    if (m_actionInstant || m_total >= m_times)
        return;
    // The fraction is the time inside the current repetition, 0.4 for a progress of 2.4.
    m_innerAction->update(static_cast<float>(progress - std::floor(progress)));
}

bool TSRepeat::isDone()
{
    // The answer comes from the count and not from m_elapsed, so it is also right when a composite
    // drives the repeat through update alone.
    return m_total == m_times;
}

TSFiniteTimeAction* TSRepeat::reverse()
{
    return create(m_innerAction->reverse(), m_times);
}

// ---------------------------------------------------------------------------
// TSRepeatForever

TSRepeatForever::TSRepeatForever() : m_innerAction(nullptr) {}

TSRepeatForever::~TSRepeatForever()
{
    TS_SAFE_RELEASE(m_innerAction);
}

TSRepeatForever* TSRepeatForever::create(TSActionInterval* action)
{
    return tsCreateAutoreleased<TSRepeatForever>(&TSRepeatForever::initWithAction, action);
}

// An interval action is required because step reads its elapsed time to find the overshoot. This
// action's own duration is not set from it, as the repetition has no end.
bool TSRepeatForever::initWithAction(TSActionInterval* action)
{
    tsAssignRetained(m_innerAction, action);
    return true;
}

TSObject* TSRepeatForever::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSRepeatForever* copy = tsActionCopyTarget<TSRepeatForever>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithAction(tsAutoreleasedCopy(m_innerAction));
    return copy;
}

void TSRepeatForever::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    m_innerAction->startWithTarget(target);
}

void TSRepeatForever::step(float dt)
{
    // The inner action gets the frame time in seconds and keeps its own clock; m_elapsed of this
    // object does not advance.
    m_innerAction->step(dt);
    if (m_innerAction->isDone()) {
        // Carry the time past the end into the next run.
        const float overshoot = m_innerAction->getElapsed() - m_innerAction->getDuration();
        m_innerAction->startWithTarget(m_target);
        // The first step after a start throws its dt away, so an empty step uses that up before
        // the overshoot is passed on. With a duration of 1 and 1.05 seconds elapsed, the new run
        // continues at 0.05. If the overshoot is longer than a whole run, the next call carries
        // the remainder on.
        m_innerAction->step(0.0f);
        m_innerAction->step(overshoot);
    }
}

bool TSRepeatForever::isDone()
{
    return false;
}

TSFiniteTimeAction* TSRepeatForever::reverse()
{
    // The cast requires the reverse of the inner action to be an interval action too.
    return create(static_cast<TSActionInterval*>(m_innerAction->reverse()));
}

// ---------------------------------------------------------------------------
// TSSpawn

TSSpawn::TSSpawn() : m_one(nullptr), m_two(nullptr) {}

TSSpawn::~TSSpawn()
{
    TS_SAFE_RELEASE(m_one);
    TS_SAFE_RELEASE(m_two);
}

TSSpawn* TSSpawn::createWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two)
{
    return tsCreateAutoreleased<TSSpawn>(&TSSpawn::initWithTwoActions, one, two);
}

TSSpawn* TSSpawn::create(TSArray* actions)
{
    return foldIntoPairs<TSSpawn>(actions);
}

bool TSSpawn::initWithTwoActions(TSFiniteTimeAction* one, TSFiniteTimeAction* two)
{
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    // The longer part sets the length. For 2 and 0.5 seconds the spawn takes 2, and the second
    // part becomes a sequence with a delay of 1.5, so its work is over at time 0.25.
    initWithDuration(d1 > d2 ? d1 : d2);

    // Both parts share the spawn's normalised time: pad the shorter one.
    if (d1 > d2)
        two = TSSequence::createWithTwoActions(two, TSDelayTime::create(d1 - d2));
    else if (d1 < d2)
        one = TSSequence::createWithTwoActions(one, TSDelayTime::create(d2 - d1));

    tsAssignRetained(m_one, one);
    tsAssignRetained(m_two, two);
    return true;
}

TSObject* TSSpawn::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSSpawn* copy = tsActionCopyTarget<TSSpawn>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    // The stored parts were padded when this spawn was set up, so their durations already agree up
    // to rounding.
    copy->initWithTwoActions(tsAutoreleasedCopy(m_one), tsAutoreleasedCopy(m_two));
    return copy;
}

void TSSpawn::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    // Both parts start before either is updated, so they record the same state of the target. Two
    // moves still add up, because moveAdditively takes in what the other one did.
    m_one->startWithTarget(target);
    m_two->startWithTarget(target);
}

void TSSpawn::stop()
{
    m_one->stop();
    m_two->stop();
    TSActionInterval::stop();
}

void TSSpawn::update(float t)
{
    // The second part is updated last, so its value stays when both set the same property, such as
    // the opacity.
    if (m_one)
        m_one->update(t);
    if (m_two)
        m_two->update(t);
}

TSFiniteTimeAction* TSSpawn::reverse()
{
    // The padding is reversed with its part: an action followed by a delay becomes a delay
    // followed by the reversed action. A short part that ended early now begins late, which
    // mirrors the spawn in time.
    return createWithTwoActions(m_one->reverse(), m_two->reverse());
}

// ---------------------------------------------------------------------------
// TSDelayTime

TSDelayTime* TSDelayTime::create(float duration)
{
    return tsCreateAutoreleased<TSDelayTime>(&TSDelayTime::initWithDuration, duration);
}

TSObject* TSDelayTime::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSDelayTime* copy = tsActionCopyTarget<TSDelayTime>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    return copy;
}

void TSDelayTime::update(float) {}

TSFiniteTimeAction* TSDelayTime::reverse()
{
    return create(m_duration);
}

// ---------------------------------------------------------------------------
// TSReverseTime

TSReverseTime::TSReverseTime() : m_other(nullptr) {}

TSReverseTime::~TSReverseTime()
{
    TS_SAFE_RELEASE(m_other);
}

TSReverseTime* TSReverseTime::create(TSFiniteTimeAction* action)
{
    return tsCreateAutoreleased<TSReverseTime>(&TSReverseTime::initWithAction, action);
}

bool TSReverseTime::initWithAction(TSFiniteTimeAction* action)
{
    initWithDuration(action->getDuration());
    // The action itself is retained and not copied, so it must not be run on its own while this
    // wrapper is running.
    tsAssignRetained(m_other, action);
    return true;
}

TSObject* TSReverseTime::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSReverseTime* copy = tsActionCopyTarget<TSReverseTime>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithAction(tsAutoreleasedCopy(m_other));
    return copy;
}

void TSReverseTime::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    m_other->startWithTarget(target);
}

void TSReverseTime::stop()
{
    m_other->stop();
    TSActionInterval::stop();
}

// The first step passes 0, so the inner action receives 1 first. The target goes straight to the
// end state and then runs back to the start.
void TSReverseTime::update(float t)
{
    if (m_other)
        m_other->update(1.0f - t);
}

TSFiniteTimeAction* TSReverseTime::reverse()
{
    // Undoing the reversal gives the wrapped action again, as a copy that shares no run state with
    // this wrapper.
    return tsAutoreleasedCopy(m_other);
}

// ---------------------------------------------------------------------------
// TSRotateTo

TSRotateTo::TSRotateTo()
    : m_dstAngleX(0), m_startAngleX(0), m_diffAngleX(0), m_dstAngleY(0), m_startAngleY(0), m_diffAngleY(0)
{
}

TSRotateTo* TSRotateTo::create(float duration, float angle)
{
    return createWithDuration<TSRotateTo>(duration, angle, angle);
}

bool TSRotateTo::initWithDuration(float duration, float angleX, float angleY)
{
    TSActionInterval::initWithDuration(duration);
    m_dstAngleX = angleX;
    m_dstAngleY = angleY;
    return true;
}

TSObject* TSRotateTo::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSRotateTo* copy = tsActionCopyTarget<TSRotateTo>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_dstAngleX, m_dstAngleY);
    return copy;
}

void TSRotateTo::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    if (!target)
        return;
    // The axes are measured separately, so they may turn in opposite directions.
    shortestTurn(target->getRotationX(), m_dstAngleX, m_startAngleX, m_diffAngleX);
    shortestTurn(target->getRotationY(), m_dstAngleY, m_startAngleY, m_diffAngleY);
}

void TSRotateTo::update(float t)
{
    if (!m_target)
        return;
    // The final angle can differ from the requested one by a full turn: from 350 to 10 the node
    // ends at 370, which looks the same.
    m_target->setRotationX(m_startAngleX + m_diffAngleX * t);
    m_target->setRotationY(m_startAngleY + m_diffAngleY * t);
}

// ---------------------------------------------------------------------------
// TSRotateBy

TSRotateBy::TSRotateBy() : m_angleX(0), m_startAngleX(0), m_angleY(0), m_startAngleY(0) {}

TSRotateBy* TSRotateBy::create(float duration, float angle)
{
    return createWithDuration<TSRotateBy>(duration, angle, angle);
}

TSRotateBy* TSRotateBy::create(float duration, float angleX, float angleY)
{
    return createWithDuration<TSRotateBy>(duration, angleX, angleY);
}

bool TSRotateBy::initWithDuration(float duration, float angleX, float angleY)
{
    TSActionInterval::initWithDuration(duration);
    m_angleX = angleX;
    m_angleY = angleY;
    return true;
}

TSObject* TSRotateBy::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSRotateBy* copy = tsActionCopyTarget<TSRotateBy>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_angleX, m_angleY);
    return copy;
}

void TSRotateBy::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    if (!target)
        return;
    // The start angle is taken as it is, without reduction, and the turn is not shortened: an
    // angle of 720 makes two full turns.
    m_startAngleX = target->getRotationX();
    m_startAngleY = target->getRotationY();
}

void TSRotateBy::update(float t)
{
    if (!m_target)
        return;
    m_target->setRotationX(m_startAngleX + m_angleX * t);
    m_target->setRotationY(m_startAngleY + m_angleY * t);
}

TSFiniteTimeAction* TSRotateBy::reverse()
{
    return create(m_duration, -m_angleX, -m_angleY);
}

// ---------------------------------------------------------------------------
// TSMoveBy and TSMoveTo

TSMoveBy::TSMoveBy() = default;

TSMoveBy* TSMoveBy::create(float duration, const TSPoint& delta)
{
    return createWithDuration<TSMoveBy>(duration, delta);
}

bool TSMoveBy::initWithDuration(float duration, const TSPoint& delta)
{
    TSActionInterval::initWithDuration(duration);
    m_positionDelta = delta;
    return true;
}

TSObject* TSMoveBy::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSMoveBy* copy = tsActionCopyTarget<TSMoveBy>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    // The qualified name keeps the call in this class when the copy is a TSMoveTo, whose
    // initialiser with the same parameters would store the delta as an end position.
    copy->TSMoveBy::initWithDuration(m_duration, m_positionDelta);
    return copy;
}

void TSMoveBy::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    // Both points start out equal to the node's position, so the first update counts only what
    // moved the node after the start.
    if (target)
        m_startPosition = m_previousPosition = target->getPosition();
}

void TSMoveBy::update(float t)
{
    if (m_target)
        moveAdditively(m_target, m_startPosition, m_previousPosition, m_positionDelta * t);
}

TSFiniteTimeAction* TSMoveBy::reverse()
{
    return TSMoveBy::create(m_duration, -m_positionDelta);
}

TSMoveTo* TSMoveTo::create(float duration, const TSPoint& position)
{
    return createWithDuration<TSMoveTo>(duration, position);
}

bool TSMoveTo::initWithDuration(float duration, const TSPoint& position)
{
    // The distance stays as it is until the start measures it.
    TSActionInterval::initWithDuration(duration);
    m_endPosition = position;
    return true;
}

TSObject* TSMoveTo::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSMoveTo* copy = tsActionCopyTarget<TSMoveTo>(zone, scratch);
    TSMoveBy::copyWithZone(zone);
    // The base copy has brought the distance over; this adds the destination, from which the next
    // start measures the distance again.
    copy->initWithDuration(m_duration, m_endPosition);
    return copy;
}

void TSMoveTo::startWithTarget(TSNode* target)
{
    TSMoveBy::startWithTarget(target);
    // Measuring at the start lets the same action run again from another place. From (10, 0) to
    // (50, 20) the delta is (40, 20). A move by something else during the run is added on top and
    // shifts the final position.
    if (target)
        m_positionDelta = m_endPosition - target->getPosition();
}

// ---------------------------------------------------------------------------
// TSJumpBy and TSJumpTo

TSJumpBy::TSJumpBy() : m_height(0), m_jumps(0) {}

TSJumpBy* TSJumpBy::create(float duration, const TSPoint& delta, float height, unsigned int jumps)
{
    return createWithDuration<TSJumpBy>(duration, delta, height, jumps);
}

bool TSJumpBy::initWithDuration(float duration, const TSPoint& delta, float height, unsigned int jumps)
{
    TSActionInterval::initWithDuration(duration);
    m_delta = delta;
    m_height = height;
    m_jumps = jumps;
    return true;
}

TSObject* TSJumpBy::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSJumpBy* copy = tsActionCopyTarget<TSJumpBy>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_delta, m_height, m_jumps);
    return copy;
}

void TSJumpBy::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    if (target)
        m_startPosition = m_previousPosition = target->getPosition();
}

void TSJumpBy::update(float t)
{
    if (!m_target)
        return;
    // The fraction is the progress inside the current jump. With 2 jumps, a time of 0.25 gives
    // 0.5, the top of the first arc, and a time of 0.5 gives 0, back on the ground line.
    const float frac = std::fmod(t * static_cast<float>(m_jumps), 1.0f);
    // The factor 4 scales the parabola so that its peak at 0.5 is exactly m_height, since 4 x 0.5
    // x 0.5 is 1. The vertical part of the delta is added evenly, so the arcs ride on a sloping
    // line.
    const float y = m_height * 4 * frac * (1 - frac) + m_delta.y * t;
    moveAdditively(m_target, m_startPosition, m_previousPosition, TSPoint(m_delta.x * t, y));
}

TSFiniteTimeAction* TSJumpBy::reverse()
{
    // The height keeps its sign, because the arcs of the way back rise as well.
    return TSJumpBy::create(m_duration, -m_delta, m_height, m_jumps);
}

TSJumpTo* TSJumpTo::create(float duration, const TSPoint& position, float height, unsigned int jumps)
{
    return createWithDuration<TSJumpTo>(duration, position, height, jumps);
}

TSObject* TSJumpTo::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSJumpTo* copy = tsActionCopyTarget<TSJumpTo>(zone, scratch);
    TSJumpBy::copyWithZone(zone);
    return copy;
}

void TSJumpTo::startWithTarget(TSNode* target)
{
    TSJumpBy::startWithTarget(target);
    if (target)
        m_delta = m_delta - m_startPosition;
}

// ---------------------------------------------------------------------------
// TSBezierBy

TSBezierBy* TSBezierBy::create(float duration, const _tsBezierConfig& config)
{
    return createWithDuration<TSBezierBy>(duration, config);
}

bool TSBezierBy::initWithDuration(float duration, const _tsBezierConfig& config)
{
    TSActionInterval::initWithDuration(duration);
    m_config = config;
    return true;
}

TSObject* TSBezierBy::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSBezierBy* copy = tsActionCopyTarget<TSBezierBy>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_config);
    return copy;
}

void TSBezierBy::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    if (target)
        m_startPosition = m_previousPosition = target->getPosition();
}

void TSBezierBy::update(float t)
{
    if (!m_target)
        return;
    const _tsBezierConfig& c = m_config;
    // The control points and the end are offsets from the node's position at the start, hence the
    // 0 as first point. With x values of 0, 100 and 100, a time of 0.5 gives 37.5 + 12.5 = 50.
    const TSPoint offset(bezierAt(0, c.controlPoint1.x, c.controlPoint2.x, c.endPosition.x, t),
                         bezierAt(0, c.controlPoint1.y, c.controlPoint2.y, c.endPosition.y, t));
    moveAdditively(m_target, m_startPosition, m_previousPosition, offset);
}

TSFiniteTimeAction* TSBezierBy::reverse()
{
    // The way back starts at the old end, so the points swap places and are measured from there.
    // In one dimension, controls 30 and 80 with end 100 become -20 and -70 with end -100, which
    // passes the same places in the opposite order.
    _tsBezierConfig r;
    r.endPosition = -m_config.endPosition;
    r.controlPoint1 = m_config.controlPoint2 - m_config.endPosition;
    r.controlPoint2 = m_config.controlPoint1 - m_config.endPosition;
    return create(m_duration, r);
}

// ---------------------------------------------------------------------------
// TSScaleTo

TSScaleTo::TSScaleTo()
    : m_startScaleX(0), m_startScaleY(0), m_endScaleX(0), m_endScaleY(0), m_deltaX(0), m_deltaY(0)
{
}

TSScaleTo* TSScaleTo::create(float duration, float scale)
{
    return createWithDuration<TSScaleTo>(duration, scale, scale);
}

TSScaleTo* TSScaleTo::create(float duration, float scaleX, float scaleY)
{
    return createWithDuration<TSScaleTo>(duration, scaleX, scaleY);
}

bool TSScaleTo::initWithDuration(float duration, float scaleX, float scaleY)
{
    TSActionInterval::initWithDuration(duration);
    m_endScaleX = scaleX;
    m_endScaleY = scaleY;
    return true;
}

TSObject* TSScaleTo::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSScaleTo* copy = tsActionCopyTarget<TSScaleTo>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_endScaleX, m_endScaleY);
    return copy;
}

void TSScaleTo::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    if (!target)
        return;
    m_startScaleX = target->getScaleX();
    m_startScaleY = target->getScaleY();
    // The differences are taken at the start, so the action reaches its end scale from any initial
    // scale. From 1 to 3 at time 0.25 the scale is 1.5.
    m_deltaX = m_endScaleX - m_startScaleX;
    m_deltaY = m_endScaleY - m_startScaleY;
}

void TSScaleTo::update(float t)
{
    if (!m_target)
        return;
    m_target->setScaleX(m_startScaleX + m_deltaX * t);
    m_target->setScaleY(m_startScaleY + m_deltaY * t);
}

// ---------------------------------------------------------------------------
// TSBlink

TSBlink::TSBlink() : m_times(0), m_originalState(true) {}

TSBlink* TSBlink::create(float duration, unsigned int times)
{
    return createWithDuration<TSBlink>(duration, times);
}

bool TSBlink::initWithDuration(float duration, unsigned int times)
{
    TSActionInterval::initWithDuration(duration);
    m_times = times;
    return true;
}

TSObject* TSBlink::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSBlink* copy = tsActionCopyTarget<TSBlink>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_times);
    return copy;
}

void TSBlink::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    // The visibility is recorded here so that stop can put it back, whichever phase the blink is
    // in by then.
    if (target)
        m_originalState = target->isVisible();
}

void TSBlink::update(float t)
{
    // Once the time is up the node is left alone, and stop restores its recorded visibility.
    if (!m_target || isDone())
        return;
    // Each blink takes an equal slice of the time and is hidden in its first half. With 4 blinks a
    // slice is 0.25: the node is hidden up to 0.125 and visible from there to 0.25.
    const float slice = 1.0f / static_cast<float>(m_times);
    const float m = std::fmod(t, slice);
    m_target->setVisible(m > slice / 2);
}

void TSBlink::stop()
{
    // Without this, a blink stopped in a hidden phase would leave the node invisible.
    if (m_target)
        m_target->setVisible(m_originalState);
    TSActionInterval::stop();
}

TSFiniteTimeAction* TSBlink::reverse()
{
    return create(m_duration, m_times);
}

// ---------------------------------------------------------------------------
// TSFadeIn, TSFadeOut, TSFadeTo

TSFadeIn* TSFadeIn::create(float duration)
{
    return createWithDuration<TSFadeIn>(duration);
}

TSObject* TSFadeIn::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSFadeIn* copy = tsActionCopyTarget<TSFadeIn>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    return copy;
}

void TSFadeIn::update(float t)
{
    // The fade runs from 0 to 255 whatever opacity the node had before, so a half transparent node
    // drops to 0 first. At time 0.5 the opacity is 127, truncated from 127.5.
    if (TSRGBAProtocol* rgba = rgbaOf(m_target))
        rgba->setOpacity(channelAt(0, 255, t));
}

TSFiniteTimeAction* TSFadeIn::reverse()
{
    return TSFadeOut::create(m_duration);
}

TSFadeOut* TSFadeOut::create(float duration)
{
    return createWithDuration<TSFadeOut>(duration);
}

TSObject* TSFadeOut::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSFadeOut* copy = tsActionCopyTarget<TSFadeOut>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    return copy;
}

void TSFadeOut::update(float t)
{
    // The time is mirrored over the same range: at 0.25 the opacity is 191, truncated from 191.25.
    if (TSRGBAProtocol* rgba = rgbaOf(m_target))
        rgba->setOpacity(channelAt(0, 255, 1 - t));
}

TSFiniteTimeAction* TSFadeOut::reverse()
{
    return TSFadeIn::create(m_duration);
}

TSFadeTo::TSFadeTo() : m_toOpacity(0), m_fromOpacity(0) {}

TSFadeTo* TSFadeTo::create(float duration, unsigned char opacity)
{
    return createWithDuration<TSFadeTo>(duration, opacity);
}

bool TSFadeTo::initWithDuration(float duration, unsigned char opacity)
{
    TSActionInterval::initWithDuration(duration);
    m_toOpacity = opacity;
    return true;
}

TSObject* TSFadeTo::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSFadeTo* copy = tsActionCopyTarget<TSFadeTo>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_toOpacity);
    return copy;
}

void TSFadeTo::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    // The fade begins at the current opacity, so there is no jump. A target without the colour
    // interface is ignored here and in update.
    if (TSRGBAProtocol* rgba = rgbaOf(target))
        m_fromOpacity = rgba->getOpacity();
}

void TSFadeTo::update(float t)
{
    // From 255 to 55 the opacity at time 0.5 is 155.
    if (TSRGBAProtocol* rgba = rgbaOf(m_target))
        rgba->setOpacity(channelAt(m_fromOpacity, m_toOpacity, t));
}

// ---------------------------------------------------------------------------
// TSTintTo

TSTintTo::TSTintTo() : m_to{0, 0, 0}, m_from{0, 0, 0} {}

TSTintTo* TSTintTo::create(float duration, unsigned char red, unsigned char green, unsigned char blue)
{
    return createWithDuration<TSTintTo>(duration, red, green, blue);
}

bool TSTintTo::initWithDuration(float duration, unsigned char red, unsigned char green, unsigned char blue)
{
    TSActionInterval::initWithDuration(duration);
    m_to = tsColorRGB8{red, green, blue};
    return true;
}

TSObject* TSTintTo::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSTintTo* copy = tsActionCopyTarget<TSTintTo>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    // The starting colour is not passed on, because the copy reads it from its own target when it
    // starts.
    copy->initWithDuration(m_duration, m_to.r, m_to.g, m_to.b);
    return copy;
}

void TSTintTo::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    if (TSRGBAProtocol* rgba = rgbaOf(target))
        m_from = rgba->getColor();
}

void TSTintTo::update(float t)
{
    // The three channels move independently and reach their ends together. Each is clamped
    // separately when an ease overshoots.
    if (TSRGBAProtocol* rgba = rgbaOf(m_target))
        rgba->setColor(tsColorRGB8{channelAt(m_from.r, m_to.r, t), channelAt(m_from.g, m_to.g, t),
                                   channelAt(m_from.b, m_to.b, t)});
}

// ---------------------------------------------------------------------------
// TSAnimate

TSAnimate::TSAnimate() : m_animation(nullptr), m_nextFrame(0), m_origFrame(nullptr), m_executedLoops(0) {}

TSAnimate::~TSAnimate()
{
    TS_SAFE_RELEASE(m_animation);
    TS_SAFE_RELEASE(m_origFrame);
}

TSAnimate* TSAnimate::create(TSAnimation* animation)
{
    if (!animation)
        return nullptr;
    return tsCreateAutoreleased<TSAnimate>(&TSAnimate::initWithAnimation, animation);
}

bool TSAnimate::initWithAnimation(TSAnimation* animation)
{
    if (!animation)
        return false;
    // This is the length of one loop. The action lasts that long times the number of loops, while
    // the split times below are fractions of a single loop.
    const float single = animation->getDuration();
    TSActionInterval::initWithDuration(single * static_cast<float>(animation->getLoops()));
    m_nextFrame = 0;
    setAnimation(animation);
    // A frame saved in an earlier run belongs to the old animation's target and must not be
    // restored later.
    TS_SAFE_RELEASE_NULL(m_origFrame);
    m_executedLoops = 0;

    TSArray* frames = animation->getFrames();
    m_splitTimes.clear();
    m_splitTimes.reserve(frames ? frames->count() : 0);
    // One unit is the seconds per delay unit. For frames of 1, 2 and 1 units in a loop of 0.4
    // seconds it is 0.1, and the split times are 0, 0.25 and 0.75. An entry is the moment its
    // frame appears, so it is stored before the frame's own delay is added.
    const float unit = single / animation->getTotalDelayUnits();
    float accumulated = 0;
    if (frames) {
        for (TSObject* object : *frames) {
            // A loop without length shows every frame at once (the last one stays).
            m_splitTimes.push_back(single > 0 ? accumulated * unit / single : 0.0f);
            accumulated += static_cast<TSAnimationFrame*>(object)->getDelayUnits();
        }
    }
    return true;
}

void TSAnimate::setAnimation(TSAnimation* animation)
{
    if (animation != m_animation)
        tsAssignRetained(m_animation, animation);
}

TSObject* TSAnimate::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSAnimate* copy = tsActionCopyTarget<TSAnimate>(zone, scratch);
    TSActionInterval::copyWithZone(zone);
    // The copy gets its own animation and builds its split times from that.
    copy->initWithAnimation(tsAutoreleasedCopy(m_animation));
    return copy;
}

void TSAnimate::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    // A frame left over from an earlier start is released first, or its reference would leak when
    // the pointer is overwritten.
    TS_SAFE_RELEASE_NULL(m_origFrame);
    auto* sprite = dynamic_cast<TSSprite*>(target);
    if (sprite && m_animation->getRestoreOriginalFrame()) {
        // The frame on show is retained because the sprite will exchange it for others before stop
        // needs it again.
        m_origFrame = sprite->displayFrame();
        m_origFrame->retain();
    }
    m_nextFrame = 0;
    m_executedLoops = 0;
}

void TSAnimate::update(float t)
{
    auto* sprite = dynamic_cast<TSSprite*>(m_target);
    if (!sprite)
        return;
    // A time of 1 or more skips the loop arithmetic. It passes all split times, so the remaining
    // frames are shown in turn and the last one stays.
    if (t < 1.0f) {
        // With 3 loops, a time of 0.5 becomes 1.5: one loop is complete and the second is halfway.
        t *= static_cast<float>(m_animation->getLoops());
        const unsigned int loop = t > 0 ? static_cast<unsigned int>(truncToInt(t)) : 0;
        if (loop > m_executedLoops) {
            // A new loop starts again from the first frame.
            m_nextFrame = 0;
            ++m_executedLoops;
        }
        t = std::fmod(t, 1.0f);
    }
    TSArray* frames = m_animation->getFrames();
    const unsigned int count = frames ? frames->count() : 0;
    const unsigned int split = static_cast<unsigned int>(m_splitTimes.size());
    // The search resumes at m_nextFrame, so a frame is not set again within the same loop. Both
    // limits are needed because the split times were built earlier and the frame array belongs to
    // the animation, which may have changed since.
    for (unsigned int i = static_cast<unsigned int>(m_nextFrame); i < count && i < split; ++i) {
        // With split times of 0, 0.25 and 0.75 and frame 1 next, a time of 0.8 sets frames 1 and 2
        // in one update. Written this way, the test also stops the loop on NaN.
        if (!(m_splitTimes[i] <= t))
            break;
        sprite->setDisplayFrame(static_cast<TSAnimationFrame*>(frames->objectAtIndex(i))->getSpriteFrame());
        m_nextFrame = static_cast<int>(i) + 1;
    }
}

void TSAnimate::stop()
{
    // The frame saved at the start is put back when the animation asks for it. Otherwise the last
    // frame shown stays on the sprite.
    if (m_target && m_animation->getRestoreOriginalFrame()) {
        if (auto* sprite = dynamic_cast<TSSprite*>(m_target))
            sprite->setDisplayFrame(m_origFrame);
    }
    TSActionInterval::stop();
}

TSFiniteTimeAction* TSAnimate::reverse()
{
    TSArray* frames = m_animation->getFrames();
    const unsigned int count = frames ? frames->count() : 0;
    TSArray* reversed = TSArray::createWithCapacity(count);
    // The index is unsigned and could not fall below 0 to end a loop, so it runs from count down
    // to 1 and 1 is subtracted for the access. The frames are copied, which leaves the original
    // animation untouched.
    for (unsigned int i = count; i > 0; --i)
        reversed->addObject(tsAutoreleasedCopy(frames->objectAtIndex(i - 1)));
    TSAnimation* animation =
        TSAnimation::create(reversed, m_animation->getDelayPerUnit(), m_animation->getLoops());
    // The create call takes only the frames, the delay and the loops, so the restore setting is
    // carried over separately.
    animation->setRestoreOriginalFrame(m_animation->getRestoreOriginalFrame());
    return create(animation);
}

} // namespace tessera
