#ifndef TESSERA_GUI_LAYOUTNUMBERS_H
#define TESSERA_GUI_LAYOUTNUMBERS_H

#include <cfloat>
#include <cmath>

#include "core/TSGeometry.h"

namespace tessera {
namespace ui {

/**
 * A length, coordinate, fraction or scale as the widgets keep it: NaN
 * becomes 0 and a value past the largest float stays the largest float of
 * its sign. A percent of a parent wider than any float, nothing of such a
 * parent, sums of margins and sizes past the float range: all lay out as
 * finite numbers, and a size computed twice the same compares equal.
 */
inline float finiteLength(float value)
{
    if (std::isnan(value))
        return 0.0f;
    return value > FLT_MAX ? FLT_MAX : (value < -FLT_MAX ? -FLT_MAX : value);
}

inline TSSize finiteSize(const TSSize& size)
{
    return TSSize(finiteLength(size.width), finiteLength(size.height));
}

inline TSPoint finitePoint(const TSPoint& point)
{
    return TSPoint(finiteLength(point.x), finiteLength(point.y));
}

} // namespace ui
} // namespace tessera

#endif
