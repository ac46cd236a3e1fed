#ifndef TESSERA_STUDIO_ARMATURE_UTILS_TWEENFUNCTION_H
#define TESSERA_STUDIO_ARMATURE_UTILS_TWEENFUNCTION_H

namespace tessera {
namespace extension {

/** Easing curves by number, as stored by key frames and movements. */
enum TSTweenType {
    kTweenCustomEasing = -1,
    kTweenLinear = 0,
    kTweenSineEaseIn = 1,
    kTweenSineEaseOut,
    kTweenSineEaseInOut,
    kTweenQuadEaseIn,
    kTweenQuadEaseOut,
    kTweenQuadEaseInOut,
    kTweenCubicEaseIn,
    kTweenCubicEaseOut,
    kTweenCubicEaseInOut,
    kTweenQuartEaseIn,
    kTweenQuartEaseOut,
    kTweenQuartEaseInOut,
    kTweenQuintEaseIn,
    kTweenQuintEaseOut,
    kTweenQuintEaseInOut,
    kTweenExpoEaseIn,
    kTweenExpoEaseOut,
    kTweenExpoEaseInOut,
    kTweenCircEaseIn,
    kTweenCircEaseOut,
    kTweenCircEaseInOut,
    kTweenElasticEaseIn,
    kTweenElasticEaseOut,
    kTweenElasticEaseInOut,
    kTweenBackEaseIn,
    kTweenBackEaseOut,
    kTweenBackEaseInOut,
    kTweenBounceEaseIn,
    kTweenBounceEaseOut,
    kTweenBounceEaseInOut,
    /** No easing given; not a curve. */
    kTweenEasingUnset = 10000,
};

/**
 * Easing curves: each maps a fraction t of a key-frame segment (normally 0
 * to 1) to an eased fraction. Stateless; nothing allocates.
 */
class TweenFunction {
public:
    /**
     * The curve of `type` at t. The elastic curves read params[0] as their
     * period, the custom curve params[1], [3], [5] and [7]; `paramCount` is
     * the number of floats at `params` (a missing parameter counts as
     * absent). Unknown types use the sine in-out curve.
     */
    static float tweenTo(float t, int type, const float* params, int paramCount);

    static float linear(float t);

    static float sineEaseIn(float t);
    static float sineEaseOut(float t);
    static float sineEaseInOut(float t);

    static float quadEaseIn(float t);
    static float quadEaseOut(float t);
    static float quadEaseInOut(float t);

    static float cubicEaseIn(float t);
    static float cubicEaseOut(float t);
    static float cubicEaseInOut(float t);

    static float quartEaseIn(float t);
    static float quartEaseOut(float t);
    static float quartEaseInOut(float t);

    static float quintEaseIn(float t);
    static float quintEaseOut(float t);
    static float quintEaseInOut(float t);

    static float expoEaseIn(float t);
    static float expoEaseOut(float t);
    static float expoEaseInOut(float t);

    static float circEaseIn(float t);
    static float circEaseOut(float t);
    static float circEaseInOut(float t);

    /** Period params[0] when given, else 0.3. */
    static float elasticEaseIn(float t, const float* params, int paramCount);
    static float elasticEaseOut(float t, const float* params, int paramCount);
    static float elasticEaseInOut(float t, const float* params, int paramCount);

    static float backEaseIn(float t);
    static float backEaseOut(float t);
    static float backEaseInOut(float t);

    static float bounceTime(float t);
    static float bounceEaseIn(float t);
    static float bounceEaseOut(float t);
    static float bounceEaseInOut(float t);

    /** A cubic Bezier over the y values params[1], [3], [5], [7]; t itself without all eight. */
    static float customEase(float t, const float* params, int paramCount);
};

} // namespace extension
} // namespace tessera

#endif
