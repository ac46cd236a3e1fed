#include "platform/TSCommon.h"

#include <cstdarg>
#include <cstdio>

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

} // namespace tessera
