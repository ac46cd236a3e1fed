#ifndef TESSERA_GUI_TIMELINEEASE_H
#define TESSERA_GUI_TIMELINEEASE_H

#include "actions/TSActionEase.h"

namespace tessera {
namespace extension {

/**
 * The polynomial, circular and Bezier eases of UI animations. Each wraps an
 * inner interval action, takes over its duration and hands it f(t) in place
 * of t on every update, never clamped. Reversing keeps the curve (an
 * ease-in stays an ease-in) around the inner action's reverse.
 *
 * `Curve` is the concrete class; it supplies `static float curve(float t)`.
 */
template <class Curve>
class TSTimelineEase : public TSActionEase {
public:
    /** A new ease around `action`, autoreleased; null for a null action. */
    static Curve* create(TSActionInterval* action)
    {
        auto* ease = new Curve();
        if (!ease->initWithAction(action)) {
            ease->release();
            return nullptr;
        }
        ease->autorelease();
        return ease;
    }

    /** The zone's object, or a new ease of the same curve, around a copy of the inner action. */
    TSObject* copyWithZone(CopyZone* zone) override
    {
        Curve* copy = zone && zone->m_copyObject ? static_cast<Curve*>(zone->m_copyObject) : new Curve();
        copy->initWithAction(m_inner ? static_cast<TSActionInterval*>(m_inner->copy()->autorelease()) : nullptr);
        return copy;
    }

    void update(float time) override { m_inner->update(Curve::curve(time)); }

    TSFiniteTimeAction* reverse() override { return Curve::create(reverseOfInner()); }
};

#define TESSERA_TIMELINE_EASE(Name)                                                                               \
    class Name : public TSTimelineEase<Name> {                                                                    \
    public:                                                                                                       \
        static float curve(float t);                                                                              \
    }

/** t². */
TESSERA_TIMELINE_EASE(TSEaseQuadraticActionIn);
/** −t (t − 2). */
TESSERA_TIMELINE_EASE(TSEaseQuadraticActionOut);
/** Quadratic in over the first half, out over the second. */
TESSERA_TIMELINE_EASE(TSEaseQuadraticActionInOut);
/** t³. */
TESSERA_TIMELINE_EASE(TSEaseCubicActionIn);
/** (t − 1)³ + 1. */
TESSERA_TIMELINE_EASE(TSEaseCubicActionOut);
/** Cubic in over the first half, out over the second. */
TESSERA_TIMELINE_EASE(TSEaseCubicActionInOut);
/** t⁴. */
TESSERA_TIMELINE_EASE(TSEaseQuarticActionIn);
/** 1 − (t − 1)⁴. */
TESSERA_TIMELINE_EASE(TSEaseQuarticActionOut);
/** Quartic in over the first half, out over the second. */
TESSERA_TIMELINE_EASE(TSEaseQuarticActionInOut);
/** t⁵. */
TESSERA_TIMELINE_EASE(TSEaseQuinticActionIn);
/** (t − 1)⁵ + 1. */
TESSERA_TIMELINE_EASE(TSEaseQuinticActionOut);
/** Quintic in over the first half, out over the second. */
TESSERA_TIMELINE_EASE(TSEaseQuinticActionInOut);
/** 1 − √(1 − t²). */
TESSERA_TIMELINE_EASE(TSEaseCircleActionIn);
/** √(1 − (t − 1)²). */
TESSERA_TIMELINE_EASE(TSEaseCircleActionOut);
/** Circular in over the first half, out over the second. */
TESSERA_TIMELINE_EASE(TSEaseCircleActionInOut);

#undef TESSERA_TIMELINE_EASE

/**
 * A cubic Bezier of the time: p0 (1 − t)³ + 3 p1 t (1 − t)² + 3 p2 (1 − t) t²
 * + p3 t³. The four values are 0 until setBezierParameters, so a new ease
 * holds its inner action at its start. Copies keep the four values; the
 * reverse takes them in reverse order.
 */
class TSEaseBezierAction : public TSTimelineEase<TSEaseBezierAction> {
public:
    TSEaseBezierAction();

    TSObject* copyWithZone(CopyZone* zone) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;

    virtual void setBezierParameters(float p0, float p1, float p2, float p3);

    /** The curve of the current four values at t. */
    float bezierAt(float t) const;

    static float curve(float t) { return t; }

private:
    float m_p0;
    float m_p1;
    float m_p2;
    float m_p3;
};

} // namespace extension
} // namespace tessera

#endif
