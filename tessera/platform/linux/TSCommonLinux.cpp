#include "platform/TSCommon.h"

#include <cstdarg>
#include <cstdio>

#include "platform/linux/TSClock.h"
#include "platform/linux/TSFileUtilsLinux.h"

namespace tessera {

void tsLog(const char* format, ...)
{
    char buffer[16 * 1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A file of the held writable folder is named as the program shows it.
    std::fprintf(stderr, "Tessera: %s\n", TSFileUtilsLinux::shownPath(buffer).c_str());
}

int tsGetTimeOfDay(tsTimeValue* out, void* /*ignored*/)
{
    if (!out)
        return 0;
    return TSClock::now(out);
}

} // namespace tessera
