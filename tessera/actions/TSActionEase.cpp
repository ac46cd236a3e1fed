/*
 * Runs an interval action on bent time: each update puts the ease's own t through a curve and
 * passes the result to the update of m_inner, which is never stepped itself. The creators all lead
 * to makeEase, which ties the inner action to a new autoreleased ease. Copies wrap a copy of the
 * inner action and reverses wrap its reverse. Rates and periods are set after creation, so each
 * copy and reverse has to carry them over itself.
 */
#include "actions/TSActionEase.h"

#include <cmath>

#include "actions/internal/tsActionSupport.h"
#include "actions/tsEaseCurves.h"

namespace tessera {

namespace {

/** The in-out elastic's period when it was given none (1.5 times the default, 0.45000002). */
constexpr float kElasticInOutPeriod = TSEaseElastic::kDefaultPeriod * 1.5f;

// A new ease of class T around `action`, autoreleased; null for a null action.
template <class T>
T* makeEase(TSActionInterval* action)
{
    auto* ease = new T();
    if (!ease->initWithAction(action)) {
        ease->release();
        return nullptr;
    }
    ease->autorelease();
    return ease;
}

// The copy of a concrete ease: the zone's object or a new T around a copy of
// the inner action. No parent copy step runs, so the tag is not carried.
template <class T>
T* copyEase(TSActionInterval* inner, CopyZone* zone)
{
    // The static_cast relies on a zone object being a T, which holds when T or a subclass of it
    // started the copy.
    T* copy = zone && zone->m_copyObject ? static_cast<T*>(zone->m_copyObject) : new T();
    // The inner copy is autoreleased, so the ease's own reference is what keeps it. The duration
    // is taken from it too, which makes up for the skipped parent step.
    copy->initWithAction(tsAutoreleasedCopy(inner));
    return copy;
}

// An elastic ease of class T with a period.
template <class T>
T* makeElastic(TSActionInterval* action, float period)
{
    T* ease = makeEase<T>(action);
    if (ease)
        ease->setPeriod(period);
    return ease;
}

} // namespace

// ---------------------------------------------------------------------------
// TSActionEase

TSActionEase::TSActionEase() : m_inner(nullptr) {}

TSActionEase::~TSActionEase()
{
    TS_SAFE_RELEASE(m_inner);
}

TSActionEase* TSActionEase::create(TSActionInterval* action)
{
    return makeEase<TSActionEase>(action);
}

// Takes over the duration so that both actions span the same seconds: with an inner action of 2 s,
// 1 s in gives t = 0.5, which an ease-in of rate 2 hands on as 0.25. A null action changes
// nothing.
bool TSActionEase::initWithAction(TSActionInterval* action)
{
    if (!action)
        return false;
    initWithDuration(action->getDuration());
    tsAssignRetained(m_inner, action);
    return true;
}

TSObject* TSActionEase::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSActionEase* copy = tsActionCopyTarget<TSActionEase>(zone, scratch);
    // By now zone points at the object being filled, so the parent steps write into the same copy;
    // the inner action follows and sets the duration last.
    TSActionInterval::copyWithZone(zone);
    copy->initWithAction(tsAutoreleasedCopy(m_inner));
    return copy;
}

// The inner action needs the target as well, since it is the one that changes the node. m_inner is
// used unchecked here and in stop and update, so a successful initWithAction must come first.
void TSActionEase::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

// Stops the inner action while the ease still has its target, then lets the parent forget it.
void TSActionEase::stop()
{
    m_inner->stop();
    TSActionInterval::stop();
}

void TSActionEase::update(float t)
{
    m_inner->update(t);
}

// Gives null when the inner action has no reverse, because create turns a null action into null;
// the subclasses' reverses do the same.
TSFiniteTimeAction* TSActionEase::reverse()
{
    return create(reverseOfInner());
}

TSActionInterval* TSActionEase::getInnerAction()
{
    return m_inner;
}

TSActionInterval* TSActionEase::reverseOfInner()
{
    // The cast keeps null as null and also gives null for a reverse that is not an interval
    // action.
    return dynamic_cast<TSActionInterval*>(m_inner->reverse());
}

// ---------------------------------------------------------------------------
// Rate eases

TSEaseRateAction::TSEaseRateAction() : m_rate(0.0f) {}

TSEaseIn* TSEaseIn::create(TSActionInterval* action, float rate)
{
    TSEaseIn* ease = makeEase<TSEaseIn>(action);
    if (ease)
        ease->setRate(rate);
    return ease;
}

TSObject* TSEaseIn::copyWithZone(CopyZone* zone)
{
    TSEaseIn* copy = copyEase<TSEaseIn>(m_inner, zone);
    copy->setRate(m_rate);
    return copy;
}

// With a positive rate 0 and 1 stay fixed, and rate 2 turns t = 0.5 into 0.25, a slow start. Set
// the rate before running: the constructor's 0 would give 1 for every t.
void TSEaseIn::update(float t)
{
    m_inner->update(std::pow(t, m_rate));
}

TSFiniteTimeAction* TSEaseIn::reverse()
{
    // The class stays and the rate is inverted: 2 becomes 0.5, and reversing once more gives 2
    // again.
    return create(reverseOfInner(), 1 / m_rate);
}

TSEaseOut* TSEaseOut::create(TSActionInterval* action, float rate)
{
    TSEaseOut* ease = makeEase<TSEaseOut>(action);
    if (ease)
        ease->setRate(rate);
    return ease;
}

TSObject* TSEaseOut::copyWithZone(CopyZone* zone)
{
    TSEaseOut* copy = copyEase<TSEaseOut>(m_inner, zone);
    copy->setRate(m_rate);
    return copy;
}

// The root makes a fast start: rate 2 turns t = 0.25 into 0.5. The rate is a divisor here, so it
// must not be 0.
void TSEaseOut::update(float t)
{
    m_inner->update(std::pow(t, 1 / m_rate));
}

TSFiniteTimeAction* TSEaseOut::reverse()
{
    return create(reverseOfInner(), 1 / m_rate);
}

// ---------------------------------------------------------------------------
// Exponential eases

TSEaseExponentialIn* TSEaseExponentialIn::create(TSActionInterval* action)
{
    return makeEase<TSEaseExponentialIn>(action);
}

TSObject* TSEaseExponentialIn::copyWithZone(CopyZone* zone)
{
    return copyEase<TSEaseExponentialIn>(m_inner, zone);
}

void TSEaseExponentialIn::update(float t)
{
    m_inner->update(tsEaseExponentialIn(t));
}

// In and out swap on reversal, since a slow start played backwards is a slow end.
TSFiniteTimeAction* TSEaseExponentialIn::reverse()
{
    return TSEaseExponentialOut::create(reverseOfInner());
}

TSEaseExponentialOut* TSEaseExponentialOut::create(TSActionInterval* action)
{
    return makeEase<TSEaseExponentialOut>(action);
}

TSObject* TSEaseExponentialOut::copyWithZone(CopyZone* zone)
{
    return copyEase<TSEaseExponentialOut>(m_inner, zone);
}

void TSEaseExponentialOut::update(float t)
{
    m_inner->update(tsEaseExponentialOut(t));
}

TSFiniteTimeAction* TSEaseExponentialOut::reverse()
{
    return TSEaseExponentialIn::create(reverseOfInner());
}

TSEaseExponentialInOut* TSEaseExponentialInOut::create(TSActionInterval* action)
{
    return makeEase<TSEaseExponentialInOut>(action);
}

TSObject* TSEaseExponentialInOut::copyWithZone(CopyZone* zone)
{
    return copyEase<TSEaseExponentialInOut>(m_inner, zone);
}

void TSEaseExponentialInOut::update(float t)
{
    m_inner->update(tsEaseExponentialInOut(t));
}

// The in-out curve eases both ends, so its reverse keeps the class and only the inner action is
// turned round.
TSFiniteTimeAction* TSEaseExponentialInOut::reverse()
{
    return create(reverseOfInner());
}

// ---------------------------------------------------------------------------
// Sine eases

TSEaseSineIn* TSEaseSineIn::create(TSActionInterval* action)
{
    return makeEase<TSEaseSineIn>(action);
}

TSObject* TSEaseSineIn::copyWithZone(CopyZone* zone)
{
    return copyEase<TSEaseSineIn>(m_inner, zone);
}

void TSEaseSineIn::update(float t)
{
    m_inner->update(tsEaseSineIn(t));
}

// Sine out is the exact mirror of sine in, 1 - f(1 - t): at t = 0.5 in gives about 0.293 and out
// about 0.707, which add up to 1.
TSFiniteTimeAction* TSEaseSineIn::reverse()
{
    return TSEaseSineOut::create(reverseOfInner());
}

TSEaseSineOut* TSEaseSineOut::create(TSActionInterval* action)
{
    return makeEase<TSEaseSineOut>(action);
}

TSObject* TSEaseSineOut::copyWithZone(CopyZone* zone)
{
    return copyEase<TSEaseSineOut>(m_inner, zone);
}

void TSEaseSineOut::update(float t)
{
    m_inner->update(tsEaseSineOut(t));
}

TSFiniteTimeAction* TSEaseSineOut::reverse()
{
    return TSEaseSineIn::create(reverseOfInner());
}

TSEaseSineInOut* TSEaseSineInOut::create(TSActionInterval* action)
{
    return makeEase<TSEaseSineInOut>(action);
}

TSObject* TSEaseSineInOut::copyWithZone(CopyZone* zone)
{
    return copyEase<TSEaseSineInOut>(m_inner, zone);
}

void TSEaseSineInOut::update(float t)
{
    m_inner->update(tsEaseSineInOut(t));
}

// The curve is symmetric about the middle: t = 0.25 gives about 0.146 and t = 0.75 about 0.854, so
// it serves both directions.
TSFiniteTimeAction* TSEaseSineInOut::reverse()
{
    return create(reverseOfInner());
}

// ---------------------------------------------------------------------------
// Elastic eases

TSEaseElastic::TSEaseElastic() : m_period(kDefaultPeriod) {}

TSEaseElasticIn* TSEaseElasticIn::create(TSActionInterval* action)
{
    return makeElastic<TSEaseElasticIn>(action, kDefaultPeriod);
}

TSEaseElasticIn* TSEaseElasticIn::create(TSActionInterval* action, float period)
{
    return makeElastic<TSEaseElasticIn>(action, period);
}

TSObject* TSEaseElasticIn::copyWithZone(CopyZone* zone)
{
    TSEaseElasticIn* copy = copyEase<TSEaseElasticIn>(m_inner, zone);
    // A new object starts with the default period, so a custom one would be lost without this.
    copy->setPeriod(m_period);
    return copy;
}

void TSEaseElasticIn::update(float t)
{
    m_inner->update(tsEaseElasticIn(t, m_period));
}

TSFiniteTimeAction* TSEaseElasticIn::reverse()
{
    // The period goes along so that the reversed spring keeps the same swing.
    return TSEaseElasticOut::create(reverseOfInner(), m_period);
}

TSEaseElasticOut* TSEaseElasticOut::create(TSActionInterval* action)
{
    return makeElastic<TSEaseElasticOut>(action, kDefaultPeriod);
}

TSEaseElasticOut* TSEaseElasticOut::create(TSActionInterval* action, float period)
{
    return makeElastic<TSEaseElasticOut>(action, period);
}

TSObject* TSEaseElasticOut::copyWithZone(CopyZone* zone)
{
    TSEaseElasticOut* copy = copyEase<TSEaseElasticOut>(m_inner, zone);
    copy->setPeriod(m_period);
    return copy;
}

void TSEaseElasticOut::update(float t)
{
    m_inner->update(tsEaseElasticOut(t, m_period));
}

TSFiniteTimeAction* TSEaseElasticOut::reverse()
{
    return TSEaseElasticIn::create(reverseOfInner(), m_period);
}

TSEaseElasticInOut* TSEaseElasticInOut::create(TSActionInterval* action)
{
    return makeElastic<TSEaseElasticInOut>(action, kDefaultPeriod);
}

TSEaseElasticInOut* TSEaseElasticInOut::create(TSActionInterval* action, float period)
{
    return makeElastic<TSEaseElasticInOut>(action, period);
}

TSObject* TSEaseElasticInOut::copyWithZone(CopyZone* zone)
{
    TSEaseElasticInOut* copy = copyEase<TSEaseElasticInOut>(m_inner, zone);
    copy->setPeriod(m_period);
    return copy;
}

void TSEaseElasticInOut::update(float t)
{
    // A zero period is filled in at the first update between the ends.
    if (t != 0 && t != 1 && m_period == 0)
        m_period = kElasticInOutPeriod;
    m_inner->update(tsEaseElasticInOut(t, m_period));
}

TSFiniteTimeAction* TSEaseElasticInOut::reverse()
{
    return create(reverseOfInner(), m_period);
}

// ---------------------------------------------------------------------------
// Bounce eases

float TSEaseBounce::bounceTime(float x)
{
    // The bounce updates below call their own curve functions and not this method, which only
    // offers the bare curve to callers.
    return tsEaseBounceTime(x);
}

TSEaseBounceIn* TSEaseBounceIn::create(TSActionInterval* action)
{
    return makeEase<TSEaseBounceIn>(action);
}

TSObject* TSEaseBounceIn::copyWithZone(CopyZone* zone)
{
    return copyEase<TSEaseBounceIn>(m_inner, zone);
}

void TSEaseBounceIn::update(float t)
{
    m_inner->update(tsEaseBounceIn(t));
}

TSFiniteTimeAction* TSEaseBounceIn::reverse()
{
    return TSEaseBounceOut::create(reverseOfInner());
}

TSEaseBounceOut* TSEaseBounceOut::create(TSActionInterval* action)
{
    return makeEase<TSEaseBounceOut>(action);
}

TSObject* TSEaseBounceOut::copyWithZone(CopyZone* zone)
{
    return copyEase<TSEaseBounceOut>(m_inner, zone);
}

void TSEaseBounceOut::update(float t)
{
    m_inner->update(tsEaseBounceOut(t));
}

TSFiniteTimeAction* TSEaseBounceOut::reverse()
{
    return TSEaseBounceIn::create(reverseOfInner());
}

TSEaseBounceInOut* TSEaseBounceInOut::create(TSActionInterval* action)
{
    return makeEase<TSEaseBounceInOut>(action);
}

TSObject* TSEaseBounceInOut::copyWithZone(CopyZone* zone)
{
    return copyEase<TSEaseBounceInOut>(m_inner, zone);
}

void TSEaseBounceInOut::update(float t)
{
    m_inner->update(tsEaseBounceInOut(t));
}

TSFiniteTimeAction* TSEaseBounceInOut::reverse()
{
    return create(reverseOfInner());
}

// ---------------------------------------------------------------------------
// Back eases

TSEaseBackIn* TSEaseBackIn::create(TSActionInterval* action)
{
    return makeEase<TSEaseBackIn>(action);
}

TSObject* TSEaseBackIn::copyWithZone(CopyZone* zone)
{
    return copyEase<TSEaseBackIn>(m_inner, zone);
}

// The curve dips below 0 early on, so the inner action must cope with a time outside 0 to 1.
void TSEaseBackIn::update(float t)
{
    m_inner->update(tsEaseBackIn(t));
}

TSFiniteTimeAction* TSEaseBackIn::reverse()
{
    return TSEaseBackOut::create(reverseOfInner());
}

TSEaseBackOut* TSEaseBackOut::create(TSActionInterval* action)
{
    return makeEase<TSEaseBackOut>(action);
}

TSObject* TSEaseBackOut::copyWithZone(CopyZone* zone)
{
    return copyEase<TSEaseBackOut>(m_inner, zone);
}

void TSEaseBackOut::update(float t)
{
    m_inner->update(tsEaseBackOut(t));
}

TSFiniteTimeAction* TSEaseBackOut::reverse()
{
    return TSEaseBackIn::create(reverseOfInner());
}

TSEaseBackInOut* TSEaseBackInOut::create(TSActionInterval* action)
{
    return makeEase<TSEaseBackInOut>(action);
}

TSObject* TSEaseBackInOut::copyWithZone(CopyZone* zone)
{
    return copyEase<TSEaseBackInOut>(m_inner, zone);
}

void TSEaseBackInOut::update(float t)
{
    m_inner->update(tsEaseBackInOut(t));
}

// Backing off at the start and overshooting at the end mirror each other, so the class is its own
// reverse.
TSFiniteTimeAction* TSEaseBackInOut::reverse()
{
    return create(reverseOfInner());
}

} // namespace tessera
