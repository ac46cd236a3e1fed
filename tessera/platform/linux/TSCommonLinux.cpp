#include "platform/TSCommon.h"

#include <cstdarg>
#include <cstdio>
#include <sys/time.h>

namespace tessera {

void tsLog(const char* format, ...)
{
    char buffer[16 * 1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::fprintf(stderr, "Tessera: %s\n", buffer);
}

int tsGetTimeOfDay(tsTimeValue* out, void* /*ignored*/)
{
    if (!out)
        return 0;
    struct timeval now;
    if (gettimeofday(&now, nullptr) != 0)
        return -1;
    out->seconds = static_cast<int64_t>(now.tv_sec);
    out->microseconds = static_cast<int32_t>(now.tv_usec);
    return 0;
}

} // namespace tessera
