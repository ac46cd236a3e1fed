#include "Studio/Armature/utils/TweenFunction.h"

#include <cmath>

namespace tessera {
namespace extension {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = kPi * 2.0f;
constexpr float kDefaultPeriod = 0.3f;
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackOvershootInOut = 2.5949094f;

/** The elastic period: params[0] when given and not 0, else `fallback`. */
float periodOf(const float* params, int paramCount, float fallback)
{
    if (!params || paramCount < 1 || params[0] == 0.0f)
        return fallback;
    return params[0];
}

float power2(float exponent)
{
    return std::pow(2.0f, exponent);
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
    return 1.0f - std::cos(t * kHalfPi);
}

float TweenFunction::sineEaseOut(float t)
{
    return std::sin(t * kHalfPi);
}

float TweenFunction::sineEaseInOut(float t)
{
    return -0.5f * (std::cos(kPi * t) - 1.0f);
}

float TweenFunction::quadEaseIn(float t)
{
    return t * t;
}

float TweenFunction::quadEaseOut(float t)
{
    return -t * (t - 2.0f);
}

float TweenFunction::quadEaseInOut(float t)
{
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
    const float u = t - 1.0f;
    return u * u * u + 1.0f;
}

float TweenFunction::cubicEaseInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u;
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
    return -(u * u * u * u - 1.0f);
}

float TweenFunction::quartEaseInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u * u;
    u -= 2.0f;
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
    return 0.5f * (u * u * u * u * u + 2.0f);
}

float TweenFunction::expoEaseIn(float t)
{
    return t == 0.0f ? 0.0f : power2(10.0f * (t - 1.0f)) - 0.001f;
}

float TweenFunction::expoEaseOut(float t)
{
    return t == 1.0f ? 1.0f : 1.0f - power2(-10.0f * t);
}

float TweenFunction::expoEaseInOut(float t)
{
    const float u = t / 0.5f;
    if (u < 1.0f)
        return 0.5f * power2(10.0f * (u - 1.0f));
    return 0.5f * (2.0f - power2(-10.0f * (u - 1.0f)));
}

float TweenFunction::circEaseIn(float t)
{
    return static_cast<float>(-(std::sqrt(1.0 - static_cast<double>(t * t)) - 1.0));
}

float TweenFunction::circEaseOut(float t)
{
    const float u = t - 1.0f;
    return static_cast<float>(std::sqrt(1.0 - static_cast<double>(u * u)));
}

float TweenFunction::circEaseInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return static_cast<float>(-0.5 * (std::sqrt(1.0 - static_cast<double>(u * u)) - 1.0));
    u -= 2.0f;
    return static_cast<float>(0.5 * (std::sqrt(1.0 - static_cast<double>(u * u)) + 1.0));
}

float TweenFunction::elasticEaseIn(float t, const float* params, int paramCount)
{
    if (t == 0.0f || t == 1.0f)
        return t;
    // A period of 0 would divide by zero: the default period serves instead.
    const float period = periodOf(params, paramCount, kDefaultPeriod);
    const float u = t - 1.0f;
    return -power2(10.0f * u) * std::sin((u - period / 4.0f) * kTwoPi / period);
}

float TweenFunction::elasticEaseOut(float t, const float* params, int paramCount)
{
    if (t == 0.0f || t == 1.0f)
        return t;
    const float period = periodOf(params, paramCount, kDefaultPeriod);
    return power2(-10.0f * t) * std::sin((t - period / 4.0f) * kTwoPi / period) + 1.0f;
}

float TweenFunction::elasticEaseInOut(float t, const float* params, int paramCount)
{
    if (t == 0.0f || t == 1.0f)
        return t;
    float period = kDefaultPeriod;
    if (params && paramCount >= 1)
        period = params[0] == 0.0f ? kDefaultPeriod * 1.5f : params[0];
    const float u = t * 2.0f - 1.0f;
    const float s = period / 4.0f;
    if (u < 0.0f)
        return -0.5f * power2(10.0f * u) * std::sin((u - s) * kTwoPi / period);
    return power2(-10.0f * u) * std::sin((u - s) * kTwoPi / period) * 0.5f + 1.0f;
}

float TweenFunction::backEaseIn(float t)
{
    return t * t * ((kBackOvershoot + 1.0f) * t - kBackOvershoot);
}

float TweenFunction::backEaseOut(float t)
{
    const float u = t - 1.0f;
    return u * u * ((kBackOvershoot + 1.0f) * u + kBackOvershoot) + 1.0f;
}

float TweenFunction::backEaseInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f)
        return (u * u * ((kBackOvershootInOut + 1.0f) * u - kBackOvershootInOut)) / 2.0f;
    u -= 2.0f;
    return (u * u * ((kBackOvershootInOut + 1.0f) * u + kBackOvershootInOut) + 2.0f) / 2.0f;
}

float TweenFunction::bounceTime(float t)
{
    const double u = t;
    if (u < 1.0 / 2.75)
        return 7.5625f * t * t;
    if (u < 2.0 / 2.75) {
        const float v = t - 0.54545456f;
        return 7.5625f * v * v + 0.75f;
    }
    if (u < 2.5 / 2.75) {
        const float v = t - 0.8181818f;
        return 7.5625f * v * v + 0.9375f;
    }
    const float v = t - 0.95454544f;
    return 7.5625f * v * v + 0.984375f;
}

float TweenFunction::bounceEaseIn(float t)
{
    return 1.0f - bounceTime(1.0f - t);
}

float TweenFunction::bounceEaseOut(float t)
{
    return bounceTime(t);
}

float TweenFunction::bounceEaseInOut(float t)
{
    if (t < 0.5f)
        return (1.0f - bounceTime(1.0f - t * 2.0f)) * 0.5f;
    return bounceTime(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

float TweenFunction::customEase(float t, const float* params, int paramCount)
{
    // The four control points' y values sit at 1, 3, 5 and 7: fewer than
    // eight floats leave the curve without them, and t passes unchanged.
    if (!params || paramCount < 8)
        return t;
    const float a = 1.0f - t;
    return params[1] * a * a * a + 3.0f * params[3] * t * a * a + 3.0f * params[5] * t * t * a +
           params[7] * t * t * t;
}

} // namespace extension
} // namespace tessera
