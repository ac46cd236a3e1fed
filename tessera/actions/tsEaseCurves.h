#ifndef TESSERA_ACTIONS_TSEASECURVES_H
#define TESSERA_ACTIONS_TSEASECURVES_H

// The easing curves behind the ease actions, as plain functions of time: each
// maps a fraction t (normally 0 to 1) to an eased fraction, unclamped, so that
// other animation code (key frames, UI timelines) eases with the very same
// numbers. Stateless; nothing allocates.

namespace tessera {

float tsEaseSineIn(float t);
float tsEaseSineOut(float t);
float tsEaseSineInOut(float t);

/** 2^(10 (t - 1)) - 0.001, and exactly 0 at t = 0. */
float tsEaseExponentialIn(float t);
/** 1 - 2^(-10 t), and exactly 1 at t = 1. */
float tsEaseExponentialOut(float t);
float tsEaseExponentialInOut(float t);

/**
 * The elastic curves with the period taken as given (the callers decide what
 * a period of 0 stands for); t itself at exactly 0 and 1.
 */
float tsEaseElasticIn(float t, float period);
float tsEaseElasticOut(float t, float period);
float tsEaseElasticInOut(float t, float period);

/** Overshoot 1.70158 for the in and out curves, 1.70158 * 1.525 for in-out. */
float tsEaseBackIn(float t);
float tsEaseBackOut(float t);
float tsEaseBackInOut(float t);

/** Four falling arcs reaching 1 at t = 1. */
float tsEaseBounceTime(float t);
float tsEaseBounceIn(float t);
float tsEaseBounceOut(float t);
float tsEaseBounceInOut(float t);

} // namespace tessera

#endif
