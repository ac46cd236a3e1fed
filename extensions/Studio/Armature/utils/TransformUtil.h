#ifndef TESSERA_STUDIO_ARMATURE_UTILS_TRANSFORMUTIL_H
#define TESSERA_STUDIO_ARMATURE_UTILS_TRANSFORMUTIL_H

#include "core/TSAffineTransform.h"

namespace tessera {
namespace extension {

class TSBaseData;

/**
 * Conversions between transform records and affine transforms. A record's
 * skewX turns its y axis and skewY its x axis; skewX == -skewY is a plain
 * rotation. Stateless.
 */
class TransformUtil {
public:
    /** The matrix of a record: scales and skews, then its position. */
    static void nodeToMatrix(const TSBaseData& node, AffineTransform& matrix);
    /** The record of a matrix: position, scales and skews (colour and z order untouched). */
    static void matrixToNode(const AffineTransform& matrix, TSBaseData& node);
    /** target's position, skews and scales += source's. */
    static void nodeConcat(TSBaseData& target, const TSBaseData& source);
    /** target's position, skews and scales -= source's. */
    static void nodeSub(TSBaseData& target, const TSBaseData& source);
    /**
     * Expresses `node`, given in the space where `parentNode` lives, in
     * `parentNode`'s own space. A parent whose space collapses (a scale of
     * 0, or both axes on one line) cannot be inverted and leaves `node`
     * unchanged; returns whether it was converted.
     */
    static bool transformFromParent(TSBaseData& node, const TSBaseData& parentNode);
};

} // namespace extension
} // namespace tessera

#endif
