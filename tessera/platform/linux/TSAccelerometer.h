#ifndef TESSERA_PLATFORM_LINUX_TSACCELEROMETER_H
#define TESSERA_PLATFORM_LINUX_TSACCELEROMETER_H

#include "input/TSAccelerometerDelegate.h"

namespace tessera {

/**
 * The accelerometer facade. This platform has no accelerometer: the facade
 * keeps its delegate and sampling interval and delivers nothing, except the
 * samples handed to `injectSample` (for tests and tools).
 */
class Accelerometer {
public:
    Accelerometer() = default;
    ~Accelerometer() = default;

    /** The receiver of samples; null stops the delivery. */
    void setDelegate(TSAccelerometerDelegate* delegate) { m_delegate = delegate; }
    TSAccelerometerDelegate* getDelegate() const { return m_delegate; }

    void setAccelerometerInterval(float interval) { m_interval = interval; }
    float getAccelerometerInterval() const { return m_interval; }

    /** Delivers one sample to the delegate, as a hardware sensor would. */
    void injectSample(const TSAcceleration& sample);

private:
    TSAccelerometerDelegate* m_delegate = nullptr;
    float m_interval = 0.0f;
};

} // namespace tessera

#endif
