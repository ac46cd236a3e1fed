#ifndef TESSERA_STUDIO_ARMATURE_UTILS_ARMATUREMATH_H
#define TESSERA_STUDIO_ARMATURE_UTILS_ARMATUREMATH_H

#include "core/TSGeometry.h"

namespace tessera {
class TSSprite;
namespace extension {

/** Geometry questions about the nodes an armature shows. Stateless. */
class ArmatureMath {
public:
    /**
     * Whether the world point `point` lies on the sprite's rectangle (its
     * edges included), however the sprite is placed; `outPoint` receives
     * the point in the sprite's own space. No sprite contains nothing.
     */
    static bool isSpriteContainPoint(TSSprite* sprite, const TSPoint& point, TSPoint& outPoint);
};

} // namespace extension
} // namespace tessera

#endif
