#include "platform/linux/TSAccelerometer.h"

namespace tessera {

void Accelerometer::injectSample(const TSAcceleration& sample)
{
    if (!m_pDelegate)
        return;
    TSAcceleration copy = sample;
    m_pDelegate->didAccelerate(&copy);
}

} // namespace tessera
