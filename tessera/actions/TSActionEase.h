#ifndef TESSERA_ACTIONS_TSACTIONEASE_H
#define TESSERA_ACTIONS_TSACTIONEASE_H

#include "actions/TSActionInterval.h"

namespace tessera {

/**
 * Wraps an interval action and reshapes its time: the ease runs its own
 * clock over the inner action's duration and hands the inner action f(t)
 * instead of t. The inner action is started and stopped with the ease but
 * never stepped. f(t) may leave [0, 1] (back and elastic eases): the inner
 * action then goes beyond its start or end values.
 *
 * The plain ease passes t through; subclasses replace `update` with their
 * curve. Creators return null for a null inner action.
 */
class TSActionEase : public TSActionInterval {
public:
    TSActionEase();
    ~TSActionEase() override;

    static TSActionEase* create(TSActionInterval* action);
    /** Takes the inner action's duration; false for a null action. */
    bool initWithAction(TSActionInterval* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void startWithTarget(TSNode* target) override;
    void stop() override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;

    virtual TSActionInterval* getInnerAction();

protected:
    /** The inner action's reverse as an interval action, or null. */
    TSActionInterval* reverseOfInner();

    TSActionInterval* m_inner;
};

/** An ease with a rate: the base of TSEaseIn and TSEaseOut. */
class TSEaseRateAction : public TSActionEase {
public:
    TSEaseRateAction();

    float getRate() const { return m_rate; }
    void setRate(float rate) { m_rate = rate; }

protected:
    float m_rate;
};

/** f(t) = t^rate. */
class TSEaseIn : public TSEaseRateAction {
public:
    static TSEaseIn* create(TSActionInterval* action, float rate);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** f(t) = t^(1 / rate). */
class TSEaseOut : public TSEaseRateAction {
public:
    static TSEaseOut* create(TSActionInterval* action, float rate);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** f(t) = 2^(10 (t - 1)) - 0.001, and 0 at t = 0. */
class TSEaseExponentialIn : public TSActionEase {
public:
    static TSEaseExponentialIn* create(TSActionInterval* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** f(t) = 1 - 2^(-10 t), and 1 at t = 1. */
class TSEaseExponentialOut : public TSActionEase {
public:
    static TSEaseExponentialOut* create(TSActionInterval* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** The exponential in over the first half, out over the second. */
class TSEaseExponentialInOut : public TSActionEase {
public:
    static TSEaseExponentialInOut* create(TSActionInterval* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** f(t) = 1 - cos(t pi / 2). */
class TSEaseSineIn : public TSActionEase {
public:
    static TSEaseSineIn* create(TSActionInterval* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** f(t) = sin(t pi / 2). */
class TSEaseSineOut : public TSActionEase {
public:
    static TSEaseSineOut* create(TSActionInterval* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** f(t) = (1 - cos(pi t)) / 2. */
class TSEaseSineInOut : public TSActionEase {
public:
    static TSEaseSineInOut* create(TSActionInterval* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** An elastic ease with its period (0.3 unless given). */
class TSEaseElastic : public TSActionEase {
public:
    static constexpr float kDefaultPeriod = 0.3f;

    TSEaseElastic();

    float getPeriod() const { return m_period; }
    void setPeriod(float period) { m_period = period; }

protected:
    float m_period;
};

/** A spring that winds up before it goes: exactly 0 and 1 at the ends. */
class TSEaseElasticIn : public TSEaseElastic {
public:
    static TSEaseElasticIn* create(TSActionInterval* action);
    static TSEaseElasticIn* create(TSActionInterval* action, float period);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** A spring that overshoots and settles: exactly 0 and 1 at the ends. */
class TSEaseElasticOut : public TSEaseElastic {
public:
    static TSEaseElasticOut* create(TSActionInterval* action);
    static TSEaseElasticOut* create(TSActionInterval* action, float period);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** Elastic in over the first half, out over the second; a period of 0 becomes 0.45. */
class TSEaseElasticInOut : public TSEaseElastic {
public:
    static TSEaseElasticInOut* create(TSActionInterval* action);
    static TSEaseElasticInOut* create(TSActionInterval* action, float period);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** The bounce curve shared by the bounce eases. */
class TSEaseBounce : public TSActionEase {
public:
    /** Four falling arcs reaching 1 at x = 1. */
    float bounceTime(float x);
};

/** Bounces at the start. */
class TSEaseBounceIn : public TSEaseBounce {
public:
    static TSEaseBounceIn* create(TSActionInterval* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** Bounces at the end. */
class TSEaseBounceOut : public TSEaseBounce {
public:
    static TSEaseBounceOut* create(TSActionInterval* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** Bounces at both ends. */
class TSEaseBounceInOut : public TSEaseBounce {
public:
    static TSEaseBounceInOut* create(TSActionInterval* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** Backs off first, then goes. */
class TSEaseBackIn : public TSActionEase {
public:
    static TSEaseBackIn* create(TSActionInterval* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** Overshoots, then comes back. */
class TSEaseBackOut : public TSActionEase {
public:
    static TSEaseBackOut* create(TSActionInterval* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** Backs off at the start and overshoots at the end. */
class TSEaseBackInOut : public TSActionEase {
public:
    static TSEaseBackInOut* create(TSActionInterval* action);

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

} // namespace tessera

#endif
