#include "platform/TSThread.h"

namespace tessera {

// No platform autorelease pools on this platform.
PlatformThread::~PlatformThread() = default;

void PlatformThread::createAutoreleasePool()
{
    m_autoreleasePool = nullptr;
}

} // namespace tessera
