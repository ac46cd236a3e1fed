/*
 * Keeps the device family and the system version as process-wide values, and passes the family on
 * to the application object as well.
 */
#include "Device.h"

#include <cstdlib>

#include "platform/linux/TSApplication.h"

namespace {

std::string& systemVersion()
{
    static std::string* s_version = new std::string("7.0"); // lives for the whole process
    return *s_version;
}

bool s_tablet = false;

} // namespace

void Device::setTablet(bool tablet)
{
    s_tablet = tablet;
    tessera::TSApplication::setTabletDevice(tablet);
}

bool Device::isTablet()
{
    return s_tablet;
}

void Device::setSystemVersion(const std::string& version)
{
    systemVersion() = version;
}

const std::string& Device::getSystemVersion()
{
    return systemVersion();
}

float Device::getSystemVersionNumber()
{
    // strtof stops at the first character that does not fit, so "6.1.3" gives 6.1 and text without
    // a leading number gives 0.
    return std::strtof(systemVersion().c_str(), nullptr);
}
