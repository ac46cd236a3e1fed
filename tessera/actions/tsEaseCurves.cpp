/*
 * Turns a time fraction into an eased one with closed formulas that keep no state. Apart from the
 * sine curve, the in-out variants rescale t so that an in shape fills the first half and an out
 * shape the second. The elastic curves share elasticSwing, and the bounce curves all go through
 * tsEaseBounceTime.
 */
#include "actions/tsEaseCurves.h"

#include <cmath>

namespace tessera {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 2 * kPi;
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackOvershootPlusOne = 2.70158f;
constexpr float kBackOvershootInOut = 2.5949094f; // 1.70158 * 1.525
constexpr float kBackOvershootInOutPlusOne = 3.5949094f;

// One swing of the elastic curves: 2^exponent sin(2 pi (phase - p / 4) / p).
float elasticSwing(float exponent, float phase, float period)
{
    // At phase 0 the sine is -1 for any period, so the elastic curves meet their end values there.
    // A period of 0 would divide by zero.
    return std::exp2(exponent) * std::sin(kTwoPi * (phase - period / 4) / period);
}

} // namespace

float tsEaseSineIn(float t)
{
    return 1 - std::cos(t * kHalfPi);
}

float tsEaseSineOut(float t)
{
    return std::sin(t * kHalfPi);
}

float tsEaseSineInOut(float t)
{
    return (std::cos(kPi * t) - 1) * -0.5f;
}

float tsEaseExponentialIn(float t)
{
    // The subtraction makes the curve end at 0.999 for t = 1 and dip just below 0 right after the
    // start.
    return t == 0 ? 0 : std::exp2(10 * (t - 1)) - 0.001f;
}

float tsEaseExponentialOut(float t)
{
    return t == 1 ? 1 : 1 - std::exp2(-10 * t);
}

float tsEaseExponentialInOut(float t)
{
    const float u = 2 * t;
    // Neither end is pinned: t = 0 gives about 0.0005 and t = 1 about 0.9995.
    return u < 1 ? 0.5f * std::exp2(10 * (u - 1)) : 0.5f * (2 - std::exp2(-10 * (u - 1)));
}

float tsEaseElasticIn(float t, float period)
{
    if (t == 0 || t == 1)
        return t;
    const float u = t - 1;
    return -elasticSwing(10 * u, u, period);
}

float tsEaseElasticOut(float t, float period)
{
    return t == 0 || t == 1 ? t : elasticSwing(-10 * t, t, period) + 1;
}

float tsEaseElasticInOut(float t, float period)
{
    if (t == 0 || t == 1)
        return t;
    const float u = 2 * t - 1;
    return u < 0 ? -0.5f * elasticSwing(10 * u, u, period) : elasticSwing(-10 * u, u, period) * 0.5f + 1;
}

float tsEaseBackIn(float t)
{
    // Negative while t is below about 0.63, which is the pull backwards: t = 0.5 gives about
    // -0.088.
    return t * t * (kBackOvershootPlusOne * t - kBackOvershoot);
}

float tsEaseBackOut(float t)
{
    const float u = t - 1;
    return u * u * (kBackOvershootPlusOne * u + kBackOvershoot) + 1;
}

float tsEaseBackInOut(float t)
{
    const float u = 2 * t;
    if (u < 1)
        return u * u * (kBackOvershootInOutPlusOne * u - kBackOvershootInOut) * 0.5f;
    const float v = u - 2;
    // At t = 0.5, v is -1 and the result 0.5, so the halves join.
    return v * v * (kBackOvershootInOutPlusOne * v + kBackOvershootInOut) * 0.5f + 1;
}

float tsEaseBounceTime(float t)
{
    // The ranges are told apart in double precision, the arcs computed in single.
    const double time = t;
    if (time < 1 / 2.75)
        return 7.5625f * t * t;
    if (time < 2 / 2.75) {
        // Each later arc is a parabola around its own lowest point: t = 0.5 gives 0.0156 + 0.75 =
        // 0.7656.
        const float y = t - 0.54545456f;
        return 7.5625f * y * y + 0.75f;
    }
    if (time < 2.5 / 2.75) {
        const float y = t - 0.8181818f;
        return 7.5625f * y * y + 0.9375f;
    }
    const float y = t - 0.95454544f;
    return 7.5625f * y * y + 0.984375f;
}

float tsEaseBounceIn(float t)
{
    return 1 - tsEaseBounceTime(1 - t);
}

float tsEaseBounceOut(float t)
{
    return tsEaseBounceTime(t);
}

float tsEaseBounceInOut(float t)
{
    // Both halves are scaled to half height: t = 0.25 gives (1 - 0.7656) / 2 = 0.117, and t = 0.75
    // gives 0.883.
    return t < 0.5f ? (1 - tsEaseBounceTime(1 - 2 * t)) * 0.5f : tsEaseBounceTime(2 * t - 1) * 0.5f + 0.5f;
}

} // namespace tessera
