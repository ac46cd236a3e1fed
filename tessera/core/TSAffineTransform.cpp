/*
 * Builds, combines and applies 2D affine transforms held as six plain floats. Each function
 * returns a new value and leaves its inputs alone, so calls can be chained freely. Rects are
 * mapped through the point function, while translate and rotate are shortened forms of a concat
 * whose first operand is the simple transform.
 */
#include "core/TSAffineTransform.h"

#include <cmath>

namespace tessera {

const AffineTransform AffineTransformIdentity = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

AffineTransform tsAffineTransformMake(float a, float b, float c, float d, float tx, float ty)
{
    return AffineTransform{a, b, c, d, tx, ty};
}

AffineTransform tsAffineTransformMakeIdentity()
{
    return AffineTransform{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
}

TSPoint tsPointApplyAffineTransform(const TSPoint& point, const AffineTransform& t)
{
    // The products are summed in double before the translation is added; regrouping the terms can
    // change the last bit of the result.
    const double x =
        static_cast<double>(t.tx) + (static_cast<double>(t.a) * point.x + static_cast<double>(t.c) * point.y);
    const double y =
        static_cast<double>(t.ty) + (static_cast<double>(t.b) * point.x + static_cast<double>(t.d) * point.y);
    return TSPoint(static_cast<float>(x), static_cast<float>(y));
}

Rect tsRectApplyAffineTransform(const Rect& rect, const AffineTransform& t)
{
    const float left = rect.getMinX();
    const float bottom = rect.getMinY();
    const float right = left + rect.size.width;
    const float top = bottom + rect.size.height;

    const TSPoint corners[4] = {
        tsPointApplyAffineTransform(TSPoint(left, bottom), t),
        tsPointApplyAffineTransform(TSPoint(right, bottom), t),
        tsPointApplyAffineTransform(TSPoint(left, top), t),
        tsPointApplyAffineTransform(TSPoint(right, top), t),
    };
    float minX = corners[0].x;
    float maxX = corners[0].x;
    float minY = corners[0].y;
    float maxY = corners[0].y;
    // All four corners are needed because rotation can move any of them to an extreme. A quarter
    // turn (0, 1, -1, 0, 0, 0) takes the rect (0, 0, 2, 1) to (-1, 0, 1, 2), swapping width and
    // height.
    for (const TSPoint& corner : corners) {
        minX = std::fmin(minX, corner.x);
        maxX = std::fmax(maxX, corner.x);
        minY = std::fmin(minY, corner.y);
        maxY = std::fmax(maxY, corner.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

AffineTransform tsAffineTransformTranslate(const AffineTransform& t, float x, float y)
{
    // The offset passes through the linear part of t, so with a = d = 2 and tx = 10, translating
    // by (3, 0) gives tx = 16, not 13.
    return AffineTransform{t.a, t.b, t.c, t.d, t.tx + t.a * x + t.c * y, t.ty + t.b * x + t.d * y};
}

AffineTransform tsAffineTransformRotate(const AffineTransform& t, float angle)
{
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float k = static_cast<float>(std::cos(static_cast<double>(angle)));
    // Equals concat of (k, s, -s, k, 0, 0) with t; the translation stays as it is because the
    // rotation happens before t.
    return AffineTransform{t.a * k + t.c * s, t.b * k + t.d * s, t.c * k - t.a * s, t.d * k - t.b * s, t.tx, t.ty};
}

AffineTransform tsAffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    // Order matters: a translation by (5, 0) followed by a scale of 2 gives tx = 10, the reverse
    // gives tx = 5.
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform tsAffineTransformInvert(const AffineTransform& t)
{
    // q is the reciprocal of the determinant. For a = d = 2 and tx = 6, q is 0.25 and the inverse
    // has a = d = 0.5 and tx = -3.
    const float q = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform{
        t.d * q, -t.b * q, -t.c * q, t.a * q, q * (t.c * t.ty - t.d * t.tx), q * (t.b * t.tx - t.a * t.ty)};
}

void tsAffineTransformToGLMatrix(const AffineTransform& t, float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    m[0] = t.a;
    m[1] = t.b;
    m[4] = t.c;
    m[5] = t.d;
    m[12] = t.tx;
    m[13] = t.ty;
    m[10] = 1.0f;
    m[15] = 1.0f;
}

} // namespace tessera
