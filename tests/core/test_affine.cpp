/*
 * Checks the 2D affine functions against hand-worked numbers, with x' = a * x + c * y + tx and y'
 * = b * x + d * y + ty. Applying a transform to a point is tested directly, then serves as the
 * yardstick for concatenation and rotation. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/TSAffineTransform.h"

using namespace tessera;

namespace {

// The tolerances are absolute. The translation gets ten times more room because it sums products
// of larger numbers.
void expectTransform(const AffineTransform& t, float a, float b, float c, float d, float tx, float ty)
{
    EXPECT_NEAR(t.a, a, 1e-6f);
    EXPECT_NEAR(t.b, b, 1e-6f);
    EXPECT_NEAR(t.c, c, 1e-6f);
    EXPECT_NEAR(t.d, d, 1e-6f);
    EXPECT_NEAR(t.tx, tx, 1e-5f);
    EXPECT_NEAR(t.ty, ty, 1e-5f);
}

} // namespace

TEST(AffineTransform, MakeAndIdentity)
{
    expectTransform(tsAffineTransformMake(1, 2, 3, 4, 5, 6), 1, 2, 3, 4, 5, 6);
    expectTransform(tsAffineTransformMakeIdentity(), 1, 0, 0, 1, 0, 0);
    expectTransform(AffineTransformIdentity, 1, 0, 0, 1, 0, 0);
}

TEST(AffineTransform, ApplyToPointUsesColumnVectorLayout)
{
    // Six different values expose swapped fields: x is 10 + 300 + 5 = 315, but would be 215 if b
    // and c changed places.
    const AffineTransform t = tsAffineTransformMake(1, 2, 3, 4, 5, 6);
    const TSPoint p = tsPointApplyAffineTransform(TSPoint(10, 100), t);
    EXPECT_FLOAT_EQ(p.x, 1 * 10 + 3 * 100 + 5);
    EXPECT_FLOAT_EQ(p.y, 2 * 10 + 4 * 100 + 6);

    // Evaluated in double and narrowed once: 2^24 + 1 survives until tx cancels 2^24.
    const AffineTransform wide = tsAffineTransformMake(16777216.0f, 0, 1, 1, -16777216.0f, 0);
    // Float arithmetic would round 16777217 to 16777216, and the result would be 0.
    EXPECT_EQ(tsPointApplyAffineTransform(TSPoint(1, 1), wide).x, 1.0f);
}

TEST(AffineTransform, ConcatAppliesFirstThenSecond)
{
    // Order matters: moving first gives (1 + 10) * 2 = 22, scaling first gives 1 * 2 + 10 = 12.
    const AffineTransform translate = tsAffineTransformMake(1, 0, 0, 1, 10, 0);
    const AffineTransform scale = tsAffineTransformMake(2, 0, 0, 2, 0, 0);
    EXPECT_TRUE(tsPointApplyAffineTransform(TSPoint(1, 0), tsAffineTransformConcat(translate, scale))
                    .equals(TSPoint(22, 0)));
    EXPECT_TRUE(tsPointApplyAffineTransform(TSPoint(1, 0), tsAffineTransformConcat(scale, translate))
                    .equals(TSPoint(12, 0)));

    // A general pair: concat must match applying one after the other.
    const AffineTransform t1 = tsAffineTransformMake(1, 2, 3, 4, 5, 6);
    const AffineTransform t2 = tsAffineTransformMake(-2, 0.5f, 1, 3, -7, 8);
    const TSPoint p(0.5f, -1.5f);
    const TSPoint expected = tsPointApplyAffineTransform(tsPointApplyAffineTransform(p, t1), t2);
    const TSPoint actual = tsPointApplyAffineTransform(p, tsAffineTransformConcat(t1, t2));
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
}

TEST(AffineTransform, TranslateAndRotateArePrependedToT)
{
    // The new offset passes through the scale before the old one is added: 2 * 10 + 1 = 21 and 3 *
    // 20 + 1 = 61.
    const AffineTransform scale = tsAffineTransformMake(2, 0, 0, 3, 1, 1);
    // Translate first (in t's input space), then t.
    expectTransform(tsAffineTransformTranslate(scale, 10, 20), 2, 0, 0, 3, 21, 61);

    const AffineTransform turned = tsAffineTransformRotate(AffineTransformIdentity, static_cast<float>(M_PI / 2));
    expectTransform(turned, 0, 1, -1, 0, 0, 0);
    // Not compared with exact zero, because pi / 2 as a float is slightly off and its cosine is
    // tiny but not 0.
    EXPECT_NEAR(turned.a, 0.0f, 1e-7f);

    // Rotation then scale: (1, 0) turns to (0, 1), then scales to (0, 3) and moves by (1, 1).
    const TSPoint p =
        tsPointApplyAffineTransform(TSPoint(1, 0), tsAffineTransformRotate(scale, static_cast<float>(M_PI / 2)));
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.y, 4.0f, 1e-6f);
}

TEST(AffineTransform, InvertUndoesTheTransform)
{
    // The offset is undone in scaled units: -6 / 2 = -3 and -8 / 4 = -2.
    expectTransform(tsAffineTransformInvert(tsAffineTransformMake(2, 0, 0, 4, 6, 8)), 0.5f, 0, 0, 0.25f, -3, -2);

    // Scale, turn and shift together fill all six fields, so a wrong sign in the off-diagonal
    // terms would show.
    const AffineTransform t = tsAffineTransformTranslate(
        tsAffineTransformRotate(tsAffineTransformMake(1.5f, 0, 0, 0.5f, 3, -4), 0.7f), 2, 9);
    expectTransform(tsAffineTransformConcat(t, tsAffineTransformInvert(t)), 1, 0, 0, 1, 0, 0);

    // Singular: the inverse is non-finite, never a plausible-looking transform.
    const AffineTransform singular = tsAffineTransformInvert(tsAffineTransformMake(0, 0, 0, 1, 0, 0));
    // The determinant is 0, so d would be 0 / 0. Nothing else reports the failure, and a caller
    // has to test for a finite result.
    EXPECT_FALSE(std::isfinite(singular.d));
}

TEST(AffineTransform, RectBoundsTheMappedCorners)
{
    // This maps (x, y) to (y, -x), so y runs from -10 to 0. The origin has to be the smallest
    // corner, not the image of the old origin.
    const Rect turned = tsRectApplyAffineTransform(Rect(0, 0, 10, 20), tsAffineTransformMake(0, -1, 1, 0, 0, 0));
    EXPECT_TRUE(turned.equals(Rect(0, -10, 20, 10)));

    // A negative scale swaps the sides: x from 1 to 4 becomes 3 to -3, so the rectangle starts at
    // -3 and keeps a positive width of 6.
    const Rect moved = tsRectApplyAffineTransform(Rect(1, 2, 3, 4), tsAffineTransformMake(-2, 0, 0, 1, 5, 5));
    EXPECT_TRUE(moved.equals(Rect(-3, 7, 6, 4)));

    // 45 degrees: a unit square's bounding box grows to sqrt(2) on each side.
    const Rect diamond = tsRectApplyAffineTransform(
        Rect(0, 0, 1, 1), tsAffineTransformRotate(AffineTransformIdentity, static_cast<float>(M_PI / 4)));
    EXPECT_NEAR(diamond.size.width, std::sqrt(2.0f), 1e-6f);
    EXPECT_NEAR(diamond.size.height, std::sqrt(2.0f), 1e-6f);
}

TEST(AffineTransform, ToGLMatrixIsColumnMajor)
{
    float m[16];
    // Filled with a value that the result does not contain, so an element left unwritten is
    // noticed.
    for (float& v : m)
        v = 99.0f;
    tsAffineTransformToGLMatrix(tsAffineTransformMake(1, 2, 3, 4, 5, 6), m);
    // Each group of four is a column: (a, b), (c, d), the untouched z axis, then the translation
    // at indices 12 and 13.
    const float expected[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << "m[" << i << "]";
}
