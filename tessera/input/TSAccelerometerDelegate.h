#ifndef TESSERA_PLATFORM_TSACCELEROMETERDELEGATE_H
#define TESSERA_PLATFORM_TSACCELEROMETERDELEGATE_H

namespace tessera {

/** One accelerometer sample: acceleration in g along each axis, time in seconds. */
class TSAcceleration {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

/** Receives accelerometer samples from the accelerometer facade. */
class TSAccelerometerDelegate {
public:
    virtual void didAccelerate(TSAcceleration* acceleration) {}

protected:
    // Delegates are never deleted through this interface.
    ~TSAccelerometerDelegate() = default;
};

} // namespace tessera

#endif
