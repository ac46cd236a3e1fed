#ifndef TESSERA_STARS_COMMON_DEVICE_H
#define TESSERA_STARS_COMMON_DEVICE_H

#include <string>

/** Facts about the device the program runs on: its family and its system version. */
class Device {
public:
    /** A tablet rather than a phone; what the application reports as its target platform. */
    static void setTablet(bool tablet);
    static bool isTablet();

    /** The system version text, e.g. "7.0.4" (default "7.0"). */
    static void setSystemVersion(const std::string& version);
    static const std::string& getSystemVersion();
    /** The version read as a number, as far as it reads: "7.0.4" gives 7.0, "5.1" gives 5.1. */
    static float getSystemVersionNumber();
};

#endif
