/*
 * Checks the float geometry types and their free helper functions, from tolerance equality and
 * vector arithmetic to clamping, power-of-two rounding and parsing of brace-delimited text. The
 * larger tests walk a table of inputs and expected results, and a trace message names the row that
 * failed. No state is shared between tests, so they can run in any order. Many expectations
 * compare through equals(), so the tolerance fixed by the first test also decides how exact those
 * later checks are.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "core/TSGeometry.h"

using namespace tessera;

TEST(Geometry, EqualityIsAbsoluteAndStrictWithinFltEpsilon)
{
    struct Case {
        float delta;
        bool equal;
    };
    // FLT_EPSILON is about 1.19e-7, so 1e-7 falls just inside the tolerance and 2e-7 just outside.
    // The FLT_EPSILON row itself must be unequal, which fixes the comparison as strict. Rows of
    // both signs catch a comparison that forgets the absolute value, whichever way round it
    // subtracts.
    const Case cases[] = {{0.0f, true},         {1e-8f, true},  {1e-7f, true},
                          {FLT_EPSILON, false}, {2e-7f, false}, {-2e-7f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        EXPECT_EQ(TSPoint(0, 0).equals(TSPoint(c.delta, 0)), c.equal);
        EXPECT_EQ(TSPoint(0, 0).equals(TSPoint(0, c.delta)), c.equal);
        EXPECT_EQ(TSSize(0, 0).equals(TSSize(0, c.delta)), c.equal);
        EXPECT_EQ(Rect(0, 0, 0, 0).equals(Rect(0, 0, c.delta, 0)), c.equal);
        EXPECT_EQ(Rect(0, 0, 0, 0).equals(Rect(c.delta, 0, 0, 0)), c.equal);
    }
    // Absolute, not relative: large values differing by one ulp are unequal.
    EXPECT_FALSE(TSPoint(1000, 0).equals(TSPoint(std::nextafter(1000.0f, 2000.0f), 0)));
    // A difference involving NaN compares false with any bound, so a NaN point is not equal even
    // to itself.
    EXPECT_FALSE(TSPoint(NAN, 0).equals(TSPoint(NAN, 0)));
}

TEST(Geometry, ZeroConstantsAndConstruction)
{
    EXPECT_TRUE(PointZero.equals(TSPoint()));
    EXPECT_TRUE(SizeZero.equals(TSSize()));
    EXPECT_TRUE(RectZero.equals(Rect()));
    EXPECT_EQ(RectZero.size.width, 0.0f);

    const TSPoint fromSize(TSSize(3, 4));
    EXPECT_EQ(fromSize.x, 3.0f);
    EXPECT_EQ(fromSize.y, 4.0f);
    EXPECT_TRUE(tsPointFromSize(TSSize(-1, 2)).equals(TSPoint(-1, 2)));

    Rect r;
    // Four different values expose a swapped argument. The last two are extents, not corners: max
    // x is 1 + 3 = 4 and max y is 2 + 4 = 6.
    r.setRect(1, 2, 3, 4);
    EXPECT_EQ(r.getMinX(), 1.0f);
    EXPECT_EQ(r.getMaxX(), 4.0f);
    EXPECT_EQ(r.getMinY(), 2.0f);
    EXPECT_EQ(r.getMaxY(), 6.0f);
}

TEST(Geometry, PointArithmetic)
{
    const TSPoint a(1, 2);
    const TSPoint b(4, -3);
    EXPECT_TRUE((a + b).equals(TSPoint(5, -1)));
    EXPECT_TRUE((a - b).equals(TSPoint(-3, 5)));
    EXPECT_TRUE((-a).equals(TSPoint(-1, -2)));
    EXPECT_TRUE((a * 2.5f).equals(TSPoint(2.5f, 5)));
    EXPECT_TRUE((b / 2).equals(TSPoint(2, -1.5f)));
    // Division by zero is left to float arithmetic. Both components of a are non-zero, so they
    // become infinity; 0 / 0 would give NaN instead.
    const TSPoint inf = a / 0.0f;
    EXPECT_TRUE(std::isinf(inf.x) && std::isinf(inf.y));
}

TEST(Geometry, LengthDistanceAngleAndNormalize)
{
    EXPECT_FLOAT_EQ(TSPoint(3, 4).getLength(), 5.0f);
    EXPECT_FLOAT_EQ(tsPointLength(TSPoint(-3, 4)), 5.0f);
    EXPECT_FLOAT_EQ(tsPointDistance(TSPoint(1, 1), TSPoint(4, 5)), 5.0f);
    // Angles are in radians from the positive x axis. The negative x axis, in the next check, must
    // give +pi and not -pi.
    EXPECT_FLOAT_EQ(tsPointToAngle(TSPoint(0, 1)), static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(tsPointToAngle(TSPoint(-1, 0)), static_cast<float>(M_PI));

    // A zero vector has no direction, so both forms of normalize answer (1, 0) rather than divide
    // by zero.
    EXPECT_TRUE(TSPoint(0, 0).normalize().equals(TSPoint(1, 0)));
    EXPECT_TRUE(tsPointNormalize(TSPoint(0, 0)).equals(TSPoint(1, 0)));
    EXPECT_TRUE(TSPoint(3, 4).normalize().equals(TSPoint(0.6f, 0.8f)));
    EXPECT_TRUE(tsPointNormalize(TSPoint(0, -2)).equals(TSPoint(0, -1)));
    // Only an exact zero length is special: a tiny vector still normalizes.
    EXPECT_TRUE(tsPointNormalize(TSPoint(0, -1e-5f)).equals(TSPoint(0, -1)));
}

TEST(Geometry, RectContainsPointWithInclusiveEdges)
{
    const Rect r(0, 0, 10, 10);
    struct Case {
        TSPoint p;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0}, true},         {{10, 10}, true},       {{10, 0}, true},  {{5, 5}, true},
        {{10.0001f, 5}, false}, {{5, -0.0001f}, false}, {{-1, 5}, false}, {{5, 11}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(r.containsPoint(c.p), c.inside);
    }
    // Negative extents contain nothing, not even their origin.
    EXPECT_FALSE(Rect(10, 10, -10, 5).containsPoint(TSPoint(5, 12)));
    // The x range would run from 10 to 10 + (-10) = 0, and no x is both at least 10 and at most 0.
    EXPECT_FALSE(Rect(10, 10, -10, 5).containsPoint(TSPoint(10, 10)));
    // A zero extent differs from a negative one: with inclusive edges, 1 <= 1 <= 1 holds, so the
    // origin is inside.
    EXPECT_TRUE(Rect(1, 1, 0, 0).containsPoint(TSPoint(1, 1)));
}

TEST(Geometry, ClampTakesBoundsInEitherOrder)
{
    struct Case {
        float v, a, b, expected;
    };
    // Rows with 10 before 0 pass the bounds reversed and must give the same answer as the ordered
    // ones. The last row collapses the range to a single value.
    const Case cases[] = {
        {5, 10, 0, 5}, {-1, 10, 0, 0},  {11, 0, 10, 10}, {11, 10, 0, 10},
        {0, 0, 10, 0}, {10, 0, 10, 10}, {3, 3, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " in " << c.a << ".." << c.b);
        EXPECT_EQ(tsClampf(c.v, c.a, c.b), c.expected);
    }
    // Each axis is clamped separately, so only y has its bounds reversed here: x goes from -5 up
    // to 0, and y from 50 down to 20.
    EXPECT_TRUE(tsPointClamp(TSPoint(-5, 50), TSPoint(0, 20), TSPoint(10, 10)).equals(TSPoint(0, 20)));
}

TEST(Geometry, NextPowerOfTwo)
{
    // Powers of two map to themselves and other values round up, as 1025 does to 2048. Above
    // 0x80000000 the next power no longer fits in 32 bits, so the result is 0, the same as for an
    // input of 0.
    const unsigned int cases[][2] = {
        {0, 0},           {1, 1},           {2, 2},       {3, 4},
        {5, 8},           {64, 64},         {1025, 2048}, {0x80000000u, 0x80000000u},
        {0x80000001u, 0}, {0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tsNextPowerOfTwo(c[0]), c[1]) << c[0];
}

TEST(Geometry, PointAndSizeFromString)
{
    struct Case {
        const char* text;
        float x, y;
    };
    // Text outside the braces is ignored, but inside there must be exactly two non-empty fields. A
    // wrong shape zeroes both values, so "{,4}" does not yield 4. Within a good shape each field
    // is read as a numeric prefix, so "3abc" gives 3 and "a" gives 0.
    const Case cases[] = {
        {"{3.5,4}", 3.5f, 4},
        {"{3.5, 4}", 3.5f, 4},
        {"  pos {-1e2 ,0.25} tail", -100, 0.25f},
        {"{a,b}", 0, 0},
        {"{3abc,4}", 3, 4},
        {"{3,4,5}", 0, 0},
        {"{3}", 0, 0},
        {"{,4}", 0, 0},
        {"{4,}", 0, 0},
        {"3,4", 0, 0},
        {"}3,4{", 0, 0},
        {"{{3,4}}", 0, 0},
        {"{}", 0, 0},
        {"", 0, 0},
        {nullptr, 0, 0},
        // Out-of-range numbers clamp to the float range instead of being undefined.
        {"{1e300,-1e300}", FLT_MAX, -FLT_MAX},
        {"{1e-300,7}", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const TSPoint p = tsPointFromString(c.text);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        // The size parser must accept and reject the same texts as the point parser, with the
        // first number as the width.
        const TSSize s = tsSizeFromString(c.text);
        EXPECT_EQ(s.width, c.x);
        EXPECT_EQ(s.height, c.y);
    }
}

TEST(Geometry, RectFromString)
{
    struct Case {
        const char* text;
        Rect expected;
    };
    // A broken shape, such as a missing comma between the pairs or a pair with one or three
    // fields, gives the zero rectangle. A field that is merely not a number zeroes only itself, so
    // "{{a,2},{3,b}}" keeps the 2 and the 3.
    const Case cases[] = {
        {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
        {"{{1.5, -2}, {30,40.25}}", Rect(1.5f, -2, 30, 40.25f)},
        {"frame={{0,0},{64,32}} rotated", Rect(0, 0, 64, 32)},
        {"{{1,2},{3,4}}}", Rect(1, 2, 3, 4)},
        {"{{1,2}{3,4}}", Rect()},
        {"{{1,2},{3,4}", Rect()},
        {"{{1,2},{3}}", Rect()},
        {"{{1,2,3},{4,5}}", Rect()},
        {"{1,2},{3,4}}", Rect()},
        {"}}}{{1,2},{3,4}", Rect()},
        {"{{a,2},{3,b}}", Rect(0, 2, 3, 0)},
        {"", Rect()},
        {nullptr, Rect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        const Rect r = tsRectFromString(c.text);
        // Fields are compared one by one and exactly, so a failure names the wrong field and the
        // tolerance of equals() cannot hide a small error.
        EXPECT_EQ(r.origin.x, c.expected.origin.x);
        EXPECT_EQ(r.origin.y, c.expected.origin.y);
        EXPECT_EQ(r.size.width, c.expected.size.width);
        EXPECT_EQ(r.size.height, c.expected.size.height);
    }
}
