#ifndef TESSERA_BASE_TSAFFINETRANSFORM_H
#define TESSERA_BASE_TSAFFINETRANSFORM_H

#include "core/TSGeometry.h"

namespace tessera {

/**
 * A 2D affine transform: (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty),
 * i.e. the matrix [[a, c, tx], [b, d, ty], [0, 0, 1]] on column vectors.
 */
struct AffineTransform {
    float a, b, c, d;
    float tx, ty;
};

/** The identity (1, 0, 0, 1, 0, 0). */
extern const AffineTransform AffineTransformIdentity;

AffineTransform tsAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
AffineTransform tsAffineTransformMakeIdentity();

/** Maps the point; evaluated in double precision and narrowed once. */
TSPoint tsPointApplyAffineTransform(const TSPoint& point, const AffineTransform& t);
/** The axis-aligned rect bounding the four mapped corners of rect. */
Rect tsRectApplyAffineTransform(const Rect& rect, const AffineTransform& t);

/** t preceded by a translation by (x, y). */
AffineTransform tsAffineTransformTranslate(const AffineTransform& t, float x, float y);
/** t preceded by a rotation by angle radians. */
AffineTransform tsAffineTransformRotate(const AffineTransform& t, float angle);
/** The transform that applies t1 first and then t2. */
AffineTransform tsAffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
/** The inverse; a singular transform gives non-finite values (not checked). */
AffineTransform tsAffineTransformInvert(const AffineTransform& t);

/**
 * Writes t as a 4x4 column-major matrix (m[column * 4 + row]) into the 16
 * floats at m: a, b in column 0, c, d in column 1, tx, ty in column 3, 1 on
 * the diagonal at m[10] and m[15], every other entry 0.
 */
void tsAffineTransformToGLMatrix(const AffineTransform& t, float* m);

} // namespace tessera

#endif
