// Property-list geometry text: "{x,y}" and "{{x,y},{w,h}}" with anything
// around, inside or instead of the braces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/TSGeometry.h"

using namespace tessera;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TSPoint point = tsPointFromString(text.c_str());
    const TSSize size2 = tsSizeFromString(text.c_str());
    const Rect rect = tsRectFromString(text.c_str());
    (void)rect;

    // Points and sizes share one reader; any difference is a fault.
    const bool samePair = (point.x == size2.width || (point.x != point.x && size2.width != size2.width)) &&
                          (point.y == size2.height || (point.y != point.y && size2.height != size2.height));
    if (!samePair)
        std::abort();
    return 0;
}
