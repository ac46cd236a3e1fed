/*
 * Converts between records of position, skew and scale and 2D affine matrices, and moves a record
 * from one space into another. transformFromParent ties the conversions together: it turns both
 * records into matrices, multiplies the node's by the parent's inverse and reads the result back
 * into a record. nodeConcat and nodeSub work on the fields directly, without matrices.
 */
#include "Studio/Armature/utils/TransformUtil.h"

#include <cmath>

#include "Studio/Armature/TSArmatureData.h"

namespace tessera {
namespace extension {

namespace {

/** Below this sine of the angle between its axes a parent's space counts as collapsed. */
constexpr double kCollapsedSine = 1e-6;

} // namespace

void TransformUtil::nodeToMatrix(const TSBaseData& node, AffineTransform& matrix)
{
    // For a plain rotation one sine and one cosine serve both axes, as sin(skewY) is then
    // -sin(skewX). Both branches give the same matrix up to rounding.
    if (node.skewX == -node.skewY) {
        const double sine = std::sin(static_cast<double>(node.skewX));
        const double cosine = std::cos(static_cast<double>(node.skewX));
        matrix.a = static_cast<float>(node.scaleX * cosine);
        matrix.b = static_cast<float>(node.scaleX * -sine);
        matrix.c = static_cast<float>(node.scaleY * sine);
        matrix.d = static_cast<float>(node.scaleY * cosine);
    } else {
        matrix.a = static_cast<float>(node.scaleX * std::cos(static_cast<double>(node.skewY)));
        matrix.b = static_cast<float>(node.scaleX * std::sin(static_cast<double>(node.skewY)));
        matrix.c = static_cast<float>(node.scaleY * std::sin(static_cast<double>(node.skewX)));
        matrix.d = static_cast<float>(node.scaleY * std::cos(static_cast<double>(node.skewX)));
    }
    matrix.tx = node.x;
    matrix.ty = node.y;
}

void TransformUtil::matrixToNode(const AffineTransform& matrix, TSBaseData& node)
{
    // The images of the unit axes, without the translation.
    const TSPoint yAxis(matrix.c, matrix.d);
    const TSPoint xAxis(matrix.a, matrix.b);
    // nodeToMatrix stores the y axis as (sin, cos) of skewX, so atan2 yields pi/2 - skewX and this
    // line undoes that. The scales below are lengths and never negative: a scaleX of -1 without
    // skew comes back as scale 1 with skewY turned by half a circle.
    node.skewX = -(std::atan2(yAxis.y, yAxis.x) - 1.5707964f);
    node.skewY = std::atan2(xAxis.y, xAxis.x);
    node.scaleX = static_cast<float>(
        std::sqrt(static_cast<double>(matrix.a) * matrix.a + static_cast<double>(matrix.b) * matrix.b));
    node.scaleY = static_cast<float>(
        std::sqrt(static_cast<double>(matrix.c) * matrix.c + static_cast<double>(matrix.d) * matrix.d));
    node.x = matrix.tx;
    node.y = matrix.ty;
}

void TransformUtil::nodeConcat(TSBaseData& target, const TSBaseData& source)
{
    // Scales are added like the other fields, not multiplied: 1.0 and 0.2 give 1.2. nodeSub takes
    // the same amounts away again, up to rounding.
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void TransformUtil::nodeSub(TSBaseData& target, const TSBaseData& source)
{
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

bool TransformUtil::transformFromParent(TSBaseData& node, const TSBaseData& parentNode)
{
    AffineTransform matrix;
    AffineTransform parent;
    nodeToMatrix(node, matrix);
    nodeToMatrix(parentNode, parent);

    // The parent's space collapses when an axis has no length or both axes
    // lie on one line: the determinant is then 0 against the axes' lengths.
    const float determinant = parent.a * parent.d - parent.b * parent.c;
    const double axisLengths = std::hypot(parent.a, parent.b) * std::hypot(parent.c, parent.d);
    // The comparison is relative to the axis lengths, so an evenly tiny parent still converts. It
    // must include equality: with a scale of 0 both sides are 0.
    if (!std::isfinite(determinant) || std::fabs(determinant) <= kCollapsedSine * axisLengths)
        return false;
    // For an unrotated parent at x 10 with scale 2, the determinant is 4, a is 0.5 and tx is -5,
    // so a node at x 30 lands at 10.
    const AffineTransform inverse = {parent.d / determinant,
                                     -parent.b / determinant,
                                     -parent.c / determinant,
                                     parent.a / determinant,
                                     (parent.c * parent.ty - parent.d * parent.tx) / determinant,
                                     (parent.b * parent.tx - parent.a * parent.ty) / determinant};
    // The result goes to a separate record first, so an overflow found below leaves node
    // untouched. Only transform fields are copied back; colour and z order stay.
    TSBaseData converted;
    matrixToNode(tsAffineTransformConcat(matrix, inverse), converted);
    if (!std::isfinite(converted.x) || !std::isfinite(converted.y) || !std::isfinite(converted.scaleX) ||
        !std::isfinite(converted.scaleY))
        return false;
    node.x = converted.x;
    node.y = converted.y;
    node.skewX = converted.skewX;
    node.skewY = converted.skewY;
    node.scaleX = converted.scaleX;
    node.scaleY = converted.scaleY;
    return true;
}

} // namespace extension
} // namespace tessera
