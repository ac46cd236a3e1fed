/*
 * Reshapes the progress of UI animations: the template's update passes the time through a class's
 * static curve and hands the result to the inner action. The in and in-out classes share the
 * helper functions, while the out classes use closed forms. The Bezier ease overrides update, copy
 * and reverse because its shape lives in four values per object, out of reach of a static
 * function.
 */
#include "gui/TimelineEase.h"

#include <cmath>

namespace tessera {
namespace extension {

namespace {

// The in-out curves: the in curve `in` squeezed into the first half and
// mirrored into the second, switching at t = 0.5 (which takes the second).
template <float (*In)(float)>
float inOut(float t)
{
    // With the quadratic curve, t = 0.25 gives u = 0.5 and 0.5 * 0.25 = 0.125; t = 0.75 gives u =
    // 1.5 and 1 - 0.5 * 0.25 = 0.875.
    float u = 2 * t;
    if (u < 1)
        return 0.5f * In(u);
    return 1 - 0.5f * In(2 - u);
}

float quadratic(float t)
{
    return t * t;
}

float cubic(float t)
{
    return std::pow(t, 3.0f);
}

float quartic(float t)
{
    return std::pow(t, 4.0f);
}

float quintic(float t)
{
    return std::pow(t, 5.0f);
}

float circle(float t)
{
    // Needs t within -1 to 1, as the root of a negative number is NaN.
    return float(1 - std::sqrt(1 - double(t) * double(t)));
}

} // namespace

float TSEaseQuadraticActionIn::curve(float t)
{
    return quadratic(t);
}

float TSEaseQuadraticActionOut::curve(float t)
{
    return -t * (t - 2);
}

float TSEaseQuadraticActionInOut::curve(float t)
{
    return inOut<quadratic>(t);
}

float TSEaseCubicActionIn::curve(float t)
{
    return cubic(t);
}

float TSEaseCubicActionOut::curve(float t)
{
    // The odd power keeps the negative sign of t - 1, hence the + 1: t = 0.5 gives -0.125 + 1 =
    // 0.875.
    return std::pow(t - 1, 3.0f) + 1;
}

float TSEaseCubicActionInOut::curve(float t)
{
    return inOut<cubic>(t);
}

float TSEaseQuarticActionIn::curve(float t)
{
    return quartic(t);
}

float TSEaseQuarticActionOut::curve(float t)
{
    // The even power loses the sign, so it is subtracted: t = 0.5 gives 1 - 0.0625 = 0.9375.
    return 1 - std::pow(t - 1, 4.0f);
}

float TSEaseQuarticActionInOut::curve(float t)
{
    return inOut<quartic>(t);
}

float TSEaseQuinticActionIn::curve(float t)
{
    return quintic(t);
}

float TSEaseQuinticActionOut::curve(float t)
{
    return std::pow(t - 1, 5.0f) + 1;
}

float TSEaseQuinticActionInOut::curve(float t)
{
    return inOut<quintic>(t);
}

float TSEaseCircleActionIn::curve(float t)
{
    return circle(t);
}

float TSEaseCircleActionOut::curve(float t)
{
    return float(std::sqrt(1 - double(t - 1) * double(t - 1)));
}

float TSEaseCircleActionInOut::curve(float t)
{
    return inOut<circle>(t);
}

TSEaseBezierAction::TSEaseBezierAction() : m_p0(0), m_p1(0), m_p2(0), m_p3(0) {}

TSObject* TSEaseBezierAction::copyWithZone(CopyZone* zone)
{
    auto* copy = static_cast<TSEaseBezierAction*>(TSTimelineEase<TSEaseBezierAction>::copyWithZone(zone));
    // The base copies only the inner action; without this the copy would keep its own four values.
    copy->setBezierParameters(m_p0, m_p1, m_p2, m_p3);
    return copy;
}

void TSEaseBezierAction::update(float time)
{
    m_inner->update(bezierAt(time));
}

TSFiniteTimeAction* TSEaseBezierAction::reverse()
{
    TSEaseBezierAction* reversed = create(reverseOfInner());
    if (reversed)
        reversed->setBezierParameters(m_p3, m_p2, m_p1, m_p0);
    return reversed;
}

void TSEaseBezierAction::setBezierParameters(float p0, float p1, float p2, float p3)
{
    m_p0 = p0;
    m_p1 = p1;
    m_p2 = p2;
    m_p3 = p3;
}

float TSEaseBezierAction::bezierAt(float t) const
{
    float s = 1 - t;
    // Gives p0 at t = 0 and p3 at t = 1; the middle values only bend the way between.
    return m_p0 * std::pow(s, 3.0f) + 3 * m_p1 * t * std::pow(s, 2.0f) + 3 * m_p2 * s * std::pow(t, 2.0f) +
           m_p3 * std::pow(t, 3.0f);
}

} // namespace extension
} // namespace tessera
