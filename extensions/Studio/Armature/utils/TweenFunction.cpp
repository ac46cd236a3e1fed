/*
 * Turns a tween's progress t into eased progress. tweenTo picks the curve by type and passes the
 * parameters on to the custom and elastic curves only; the others depend on t alone. The
 * polynomial, circular and custom curves are computed here, while sine, exponential, back, bounce
 * and most of elastic come from the engine's shared ease functions. No state is kept between
 * calls, and t is not clamped here.
 */
#include "Studio/Armature/utils/TweenFunction.h"

#include <cmath>

#include "actions/tsEaseCurves.h"

namespace tessera {
namespace extension {

namespace {

constexpr float kTwoPi = 3.1415927f * 2.0f;
constexpr float kDefaultPeriod = 0.3f;

/** The elastic period: params[0] when given and not 0, else `fallback`. */
float periodOf(const float* params, int paramCount, float fallback)
{
    // Null or empty parameters are ruled out before element 0 is read.
    if (!params || paramCount < 1 || params[0] == 0.0f)
        return fallback;
    return params[0];
}

} // namespace

float TweenFunction::tweenTo(float t, int type, const float* params, int paramCount)
{
    switch (type) {
    case kTweenCustomEasing:
        return customEase(t, params, paramCount);
    case kTweenLinear:
        return linear(t);
    case kTweenSineEaseIn:
        return sineEaseIn(t);
    case kTweenSineEaseOut:
        return sineEaseOut(t);
    case kTweenSineEaseInOut:
        return sineEaseInOut(t);
    case kTweenQuadEaseIn:
        return quadEaseIn(t);
    case kTweenQuadEaseOut:
        return quadEaseOut(t);
    case kTweenQuadEaseInOut:
        return quadEaseInOut(t);
    case kTweenCubicEaseIn:
        return cubicEaseIn(t);
    case kTweenCubicEaseOut:
        return cubicEaseOut(t);
    case kTweenCubicEaseInOut:
        return cubicEaseInOut(t);
    case kTweenQuartEaseIn:
        return quartEaseIn(t);
    case kTweenQuartEaseOut:
        return quartEaseOut(t);
    case kTweenQuartEaseInOut:
        return quartEaseInOut(t);
    case kTweenQuintEaseIn:
        return quintEaseIn(t);
    case kTweenQuintEaseOut:
        return quintEaseOut(t);
    case kTweenQuintEaseInOut:
        return quintEaseInOut(t);
    case kTweenExpoEaseIn:
        return expoEaseIn(t);
    case kTweenExpoEaseOut:
        return expoEaseOut(t);
    case kTweenExpoEaseInOut:
        return expoEaseInOut(t);
    case kTweenCircEaseIn:
        return circEaseIn(t);
    case kTweenCircEaseOut:
        return circEaseOut(t);
    case kTweenCircEaseInOut:
        return circEaseInOut(t);
    case kTweenElasticEaseIn:
        return elasticEaseIn(t, params, paramCount);
    case kTweenElasticEaseOut:
        return elasticEaseOut(t, params, paramCount);
    case kTweenElasticEaseInOut:
        return elasticEaseInOut(t, params, paramCount);
    case kTweenBackEaseIn:
        return backEaseIn(t);
    case kTweenBackEaseOut:
        return backEaseOut(t);
    case kTweenBackEaseInOut:
        return backEaseInOut(t);
    case kTweenBounceEaseIn:
        return bounceEaseIn(t);
    case kTweenBounceEaseOut:
        return bounceEaseOut(t);
    case kTweenBounceEaseInOut:
        return bounceEaseInOut(t);
    // A type without a case of its own falls back to the sine ease in and out instead of failing.
    default:
        return sineEaseInOut(t);
    }
}

float TweenFunction::linear(float t)
{
    return t;
}

float TweenFunction::sineEaseIn(float t)
{
    return tsEaseSineIn(t);
}

float TweenFunction::sineEaseOut(float t)
{
    return tsEaseSineOut(t);
}

float TweenFunction::sineEaseInOut(float t)
{
    return tsEaseSineInOut(t);
}

float TweenFunction::quadEaseIn(float t)
{
    return t * t;
}

float TweenFunction::quadEaseOut(float t)
{
    // Equals 1 - (1 - t)^2, the ease in mirrored: t 0.5 gives 0.75.
    return -t * (t - 2.0f);
}

float TweenFunction::quadEaseInOut(float t)
{
    // Doubling t gives each half its own run from 0 to 1. t 0.25 gives u 0.5 and 0.125; t 0.75
    // gives 1.5, shifted to 0.5, and 0.875. Both halves meet at 0.5.
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u;
    u -= 1.0f;
    return -0.5f * (u * (u - 2.0f) - 1.0f);
}

float TweenFunction::cubicEaseIn(float t)
{
    return t * t * t;
}

float TweenFunction::cubicEaseOut(float t)
{
    // Shifting t makes u run from -1 to 0. The odd power keeps the sign, so adding 1 lifts the
    // curve to 0 to 1: t 0.5 gives -0.125 + 1 = 0.875.
    const float u = t - 1.0f;
    return u * u * u + 1.0f;
}

float TweenFunction::cubicEaseInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u;
    // In the second half u runs from -1 to 0, so the curve starts at 0.5 * (-1 + 2) = 0.5, where
    // the first half ended. t 0.75 gives 0.9375.
    u -= 2.0f;
    return 0.5f * (u * u * u + 2.0f);
}

float TweenFunction::quartEaseIn(float t)
{
    return t * t * t * t;
}

float TweenFunction::quartEaseOut(float t)
{
    const float u = t - 1.0f;
    // An even power loses the sign of u, so the result is negated here, unlike in the cubic and
    // quintic forms: t 0.5 gives 1 - 0.0625 = 0.9375.
    return -(u * u * u * u - 1.0f);
}

float TweenFunction::quartEaseInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u * u;
    u -= 2.0f;
    // Negated for the same even power: at u -1 this is -0.5 * (1 - 2) = 0.5, which joins the first
    // half without a step.
    return -0.5f * (u * u * u * u - 2.0f);
}

float TweenFunction::quintEaseIn(float t)
{
    return t * t * t * t * t;
}

float TweenFunction::quintEaseOut(float t)
{
    const float u = t - 1.0f;
    return u * u * u * u * u + 1.0f;
}

float TweenFunction::quintEaseInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u * u * u;
    u -= 2.0f;
    // The odd power needs no negation, as in the cubic form; u -1 gives 0.5 and u 0 gives 1.
    return 0.5f * (u * u * u * u * u + 2.0f);
}

float TweenFunction::expoEaseIn(float t)
{
    return tsEaseExponentialIn(t);
}

float TweenFunction::expoEaseOut(float t)
{
    return tsEaseExponentialOut(t);
}

float TweenFunction::expoEaseInOut(float t)
{
    return tsEaseExponentialInOut(t);
}

float TweenFunction::circEaseIn(float t)
{
    // Follows a quarter circle: t 0.6 gives 1 - 0.8 = 0.2. Beyond -1 to 1 the root's argument is
    // negative and the result is NaN.
    return static_cast<float>(-(std::sqrt(1.0 - static_cast<double>(t * t)) - 1.0));
}

float TweenFunction::circEaseOut(float t)
{
    // The shift moves the valid range to t from 0 to 2; t 0.4 gives u -0.6 and a result of 0.8.
    const float u = t - 1.0f;
    return static_cast<float>(std::sqrt(1.0 - static_cast<double>(u * u)));
}

float TweenFunction::circEaseInOut(float t)
{
    // Two quarter circles joined at 0.5: t 0.3 gives u 0.6 and 0.1, t 0.7 gives u -0.6 and 0.9.
    // The roots stay real for t from -0.5 to 1.5.
    float u = t * 2.0f;
    if (u < 1.0f)
        return static_cast<float>(-0.5 * (std::sqrt(1.0 - static_cast<double>(u * u)) - 1.0));
    u -= 2.0f;
    return static_cast<float>(0.5 * (std::sqrt(1.0 - static_cast<double>(u * u)) + 1.0));
}

float TweenFunction::elasticEaseIn(float t, const float* params, int paramCount)
{
    // A period of 0 would divide by zero: the default period serves instead.
    return tsEaseElasticIn(t, periodOf(params, paramCount, kDefaultPeriod));
}

float TweenFunction::elasticEaseOut(float t, const float* params, int paramCount)
{
    return tsEaseElasticOut(t, periodOf(params, paramCount, kDefaultPeriod));
}

float TweenFunction::elasticEaseInOut(float t, const float* params, int paramCount)
{
    float period = kDefaultPeriod;
    // Does not use periodOf, because the two fallbacks differ here: absent parameters give 0.3,
    // while a given period of 0 gives 0.3 * 1.5 = 0.45. Either way the division by the period
    // below never meets 0.
    if (params && paramCount >= 1)
        period = params[0] == 0.0f ? kDefaultPeriod * 1.5f : params[0];
    const float u = t * 2.0f - 1.0f;
    // u is negative in the first half. t of exactly 0 is left to the engine's function, together
    // with the second half.
    if (u < 0.0f && t != 0.0f) {
        // Key frames scale 2^(10 u) by -0.5 before multiplying by the sine. Far
        // before the start (t below about -4.8) the curve is smaller than the
        // smallest normal float and that order rounds apart from the engine's
        // ease, so the first half keeps its own line.
        return -0.5f * std::exp2(10.0f * u) * std::sin((u - period / 4.0f) * kTwoPi / period);
    }
    return tsEaseElasticInOut(t, period);
}

float TweenFunction::backEaseIn(float t)
{
    return tsEaseBackIn(t);
}

float TweenFunction::backEaseOut(float t)
{
    return tsEaseBackOut(t);
}

float TweenFunction::backEaseInOut(float t)
{
    return tsEaseBackInOut(t);
}

float TweenFunction::bounceTime(float t)
{
    return tsEaseBounceTime(t);
}

float TweenFunction::bounceEaseIn(float t)
{
    return tsEaseBounceIn(t);
}

float TweenFunction::bounceEaseOut(float t)
{
    return tsEaseBounceOut(t);
}

float TweenFunction::bounceEaseInOut(float t)
{
    return tsEaseBounceInOut(t);
}

float TweenFunction::customEase(float t, const float* params, int paramCount)
{
    // The four control points' y values sit at 1, 3, 5 and 7: fewer than
    // eight floats leave the curve without them, and t passes unchanged.
    if (!params || paramCount < 8)
        return t;
    // A cubic Bezier curve evaluated in y only, with t used directly as the curve parameter; the
    // even elements are not read. With y values 0, 0, 1 and 1, t 0.25 gives 0.140625 + 0.015625 =
    // 0.15625. The ends are params[1] at t 0 and params[7] at t 1, so the curve runs from 0 to 1
    // only if those do.
    const float a = 1.0f - t;
    return params[1] * a * a * a + 3.0f * params[3] * t * a * a + 3.0f * params[5] * t * t * a +
           params[7] * t * t * t;
}

} // namespace extension
} // namespace tessera
