#ifndef TESSERA_STUDIO_ARMATURE_UTILS_ARMATURENUMBERS_H
#define TESSERA_STUDIO_ARMATURE_UTILS_ARMATURENUMBERS_H

#include <climits>
#include <cmath>

namespace tessera {
namespace extension {

/** A sum of frame counts kept to the int range. */
inline long long clampToInt(long long value)
{
    return value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : value);
}

/** A value truncated towards zero into the int range; 0 for NaN. */
inline int truncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

/**
 * A colour channel as a file gives it, kept to 0-255 (255 is full): what a
 * file writes past either end shows as that end, and key frames tween
 * between channels that are real colours.
 */
inline int colorChannel(double value)
{
    if (!(value > 0.0))
        return 0;
    return value < 255.0 ? static_cast<int>(value) : 255;
}

} // namespace extension
} // namespace tessera

#endif
