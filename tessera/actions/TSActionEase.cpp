#include "actions/TSActionEase.h"

#include <cmath>

#include "actions/internal/tsActionSupport.h"

namespace tessera {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 2 * kPi;
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackOvershootPlusOne = 2.70158f;
constexpr float kBackOvershootInOut = 2.5949094f; // 1.70158 * 1.525
constexpr float kBackOvershootInOutPlusOne = 3.5949094f;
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
    T* copy = zone && zone->m_copyObject ? static_cast<T*>(zone->m_copyObject) : new T();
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

// One swing of the elastic eases: 2^exponent sin(2 pi (phase - p / 4) / p).
float elasticSwing(float exponent, float phase, float period)
{
    return std::exp2(exponent) * std::sin(kTwoPi * (phase - period / 4) / period);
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
    TSActionInterval::copyWithZone(zone);
    copy->initWithAction(tsAutoreleasedCopy(m_inner));
    return copy;
}

void TSActionEase::startWithTarget(TSNode* target)
{
    TSActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

void TSActionEase::stop()
{
    m_inner->stop();
    TSActionInterval::stop();
}

void TSActionEase::update(float t)
{
    m_inner->update(t);
}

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

void TSEaseIn::update(float t)
{
    m_inner->update(std::pow(t, m_rate));
}

TSFiniteTimeAction* TSEaseIn::reverse()
{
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
    m_inner->update(t == 0 ? 0 : std::exp2(10 * (t - 1)) - 0.001f);
}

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
    m_inner->update(t == 1 ? 1 : 1 - std::exp2(-10 * t));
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
    const float u = 2 * t;
    m_inner->update(u < 1 ? 0.5f * std::exp2(10 * (u - 1)) : 0.5f * (2 - std::exp2(-10 * (u - 1))));
}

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
    m_inner->update(1 - std::cos(t * kHalfPi));
}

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
    m_inner->update(std::sin(t * kHalfPi));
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
    m_inner->update((std::cos(kPi * t) - 1) * -0.5f);
}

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
    copy->setPeriod(m_period);
    return copy;
}

void TSEaseElasticIn::update(float t)
{
    if (t == 0 || t == 1) {
        m_inner->update(t);
        return;
    }
    const float u = t - 1;
    m_inner->update(-elasticSwing(10 * u, u, m_period));
}

TSFiniteTimeAction* TSEaseElasticIn::reverse()
{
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
    m_inner->update(t == 0 || t == 1 ? t : elasticSwing(-10 * t, t, m_period) + 1);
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
    if (t == 0 || t == 1) {
        m_inner->update(t);
        return;
    }
    if (m_period == 0)
        m_period = kElasticInOutPeriod;
    const float u = 2 * t - 1;
    m_inner->update(u < 0 ? -0.5f * elasticSwing(10 * u, u, m_period)
                          : elasticSwing(-10 * u, u, m_period) * 0.5f + 1);
}

TSFiniteTimeAction* TSEaseElasticInOut::reverse()
{
    return create(reverseOfInner(), m_period);
}

// ---------------------------------------------------------------------------
// Bounce eases

float TSEaseBounce::bounceTime(float x)
{
    // The ranges are told apart in double precision, the arcs computed in single.
    const double time = x;
    if (time < 1 / 2.75) {
        return 7.5625f * x * x;
    }
    if (time < 2 / 2.75) {
        const float y = x - 0.54545456f;
        return 7.5625f * y * y + 0.75f;
    }
    if (time < 2.5 / 2.75) {
        const float y = x - 0.8181818f;
        return 7.5625f * y * y + 0.9375f;
    }
    const float y = x - 0.95454544f;
    return 7.5625f * y * y + 0.984375f;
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
    m_inner->update(1 - bounceTime(1 - t));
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
    m_inner->update(bounceTime(t));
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
    m_inner->update(t < 0.5f ? (1 - bounceTime(1 - 2 * t)) * 0.5f : bounceTime(2 * t - 1) * 0.5f + 0.5f);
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

void TSEaseBackIn::update(float t)
{
    m_inner->update(t * t * (kBackOvershootPlusOne * t - kBackOvershoot));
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
    const float u = t - 1;
    m_inner->update(u * u * (kBackOvershootPlusOne * u + kBackOvershoot) + 1);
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
    const float u = 2 * t;
    if (u < 1) {
        m_inner->update(u * u * (kBackOvershootInOutPlusOne * u - kBackOvershootInOut) * 0.5f);
        return;
    }
    const float v = u - 2;
    m_inner->update(v * v * (kBackOvershootInOutPlusOne * v + kBackOvershootInOut) * 0.5f + 1);
}

TSFiniteTimeAction* TSEaseBackInOut::reverse()
{
    return create(reverseOfInner());
}

} // namespace tessera
