#include "platform/TSCommon.h"

#include <cstdarg>
#include <cstdio>

#include "platform/linux/TSClock.h"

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
    return TSClock::now(out);
}

} // namespace tessera
