/*
 * Hands each injected sample to the delegate, if set, as a temporary copy.
 */
#include "platform/linux/TSAccelerometer.h"

namespace tessera {

void Accelerometer::injectSample(const TSAcceleration& sample)
{
    if (!m_delegate)
        return;
    TSAcceleration copy = sample;
    m_delegate->didAccelerate(&copy);
}

} // namespace tessera
