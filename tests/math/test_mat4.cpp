/*
 * Checks 4x4 float matrix functions, a growable matrix stack and a set of GL-style matrix calls
 * against values worked out by hand. Matrices are flat arrays of 16 floats stored column by
 * column, so the x of a translation sits in element 12, which many checks read as a simple marker.
 * The GL-style calls work on shared global stacks, so their fixture frees these before and after
 * each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "math/GL/mat4stack.h"
#include "math/GL/matrix.h"
#include "math/mat4.h"

using namespace tessera;

namespace {

// Fills the elements in storage order, so each group of four values is a column. The list must
// hold exactly 16 values, since nothing here checks the count.
mxMat4 make(std::initializer_list<float> values)
{
    mxMat4 m;
    int i = 0;
    for (float v : values) {
        m.m[i++] = v;
    }
    return m;
}

void expectNear(const mxMat4& a, const mxMat4& b, float eps = 1e-5f)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
    }
}

// Compares bits, without tolerance and with 0 and -0 counted as different. It suits outputs that
// must be left alone or come from the same arithmetic; rounded results go through expectNear.
bool same(const mxMat4& a, const mxMat4& b)
{
    return std::memcmp(a.m, b.m, sizeof(a.m)) == 0;
}

// A matrix without symmetry, so that transposition mistakes show.
const mxMat4 kA = make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
const mxMat4 kB = make({2, 0, 1, 0, 0, 3, 0, 1, 1, 0, 4, 0, 5, 6, 7, 1});

} // namespace

TEST(Mat4, MultiplyIsColumnMajorAndAllowsAliasing)
{
    mxMat4 expected;
    mxMat4Multiply(&expected, &kA, &kB);
    // Column 0 of the product is column 0 of A times 2 plus column 2 of A times 1.
    EXPECT_FLOAT_EQ(expected.m[0], 1 * 2 + 9 * 1);
    EXPECT_FLOAT_EQ(expected.m[1], 2 * 2 + 10 * 1);
    // Column 3: 5*col0 + 6*col1 + 7*col2 + 1*col3.
    EXPECT_FLOAT_EQ(expected.m[12], 5 * 1 + 6 * 5 + 7 * 9 + 13);

    mxMat4 a = kA;
    // The output is also the left operand, and below it is the right one. A product written
    // straight into the output would overwrite elements that later sums still need.
    mxMat4Multiply(&a, &a, &kB);
    EXPECT_TRUE(same(a, expected));
    mxMat4 b = kB;
    mxMat4Multiply(&b, &kA, &b);
    EXPECT_TRUE(same(b, expected));
}

TEST(Mat4, InverseOfAntiDiagonalAndSingular)
{
    // The main diagonal is all zeros, so elimination has no usable first pivot unless it swaps
    // rows. Each 0.5 becomes 1 / 0.5 = 2 in the inverse.
    mxMat4 anti = make({0, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0});
    mxMat4 out;
    ASSERT_EQ(mxMat4Inverse(&out, &anti), &out);
    expectNear(out, make({0, 0, 0, 2, 0, 0, 2, 0, 0, 2, 0, 0, 2, 0, 0, 0}));

    // Row 1 is zero: singular, output untouched.
    mxMat4 zeroRow = make({1, 0, 3, 4, 5, 0, 7, 8, 9, 0, 11, 12, 13, 0, 15, 16});
    // Starting from known contents makes any write during the failed call visible.
    mxMat4 untouched = kA;
    EXPECT_EQ(mxMat4Inverse(&untouched, &zeroRow), nullptr);
    EXPECT_TRUE(same(untouched, kA));

    mxMat4 inv, product, identity;
    // kB has determinant -21 and so can be inverted; kA could not serve here, as its evenly
    // stepped columns make it singular.
    ASSERT_NE(mxMat4Inverse(&inv, &kB), nullptr);
    mxMat4Multiply(&product, &kB, &inv);
    expectNear(product, *mxMat4Identity(&identity));
}

TEST(Mat4, ProjectionsAndLookAt)
{
    mxMat4 out = kA;
    // Equal near and far planes, a zero field of view and a zero aspect ratio would each lead to a
    // division by zero, so all three are refused with null and without touching the output.
    EXPECT_EQ(mxMat4PerspectiveProjection(&out, 60, 1.5f, 10, 10), nullptr);
    EXPECT_EQ(mxMat4PerspectiveProjection(&out, 0, 1.5f, 0.1f, 100), nullptr);
    EXPECT_EQ(mxMat4PerspectiveProjection(&out, 60, 0, 0.1f, 100), nullptr);
    EXPECT_TRUE(same(out, kA));

    // Half of 90 degrees has cotangent 1, giving element 5, and dividing by the aspect 2 gives 0.5
    // in element 0. With near 1 and far 3, element 10 is -(3 + 1) / (3 - 1) = -2 and element 14 is
    // -2 * 3 * 1 / (3 - 1) = -3.
    ASSERT_NE(mxMat4PerspectiveProjection(&out, 90, 2, 1, 3), nullptr);
    EXPECT_NEAR(out.m[5], 1.0f, 1e-4f);
    EXPECT_NEAR(out.m[0], 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(out.m[10], -2.0f);
    EXPECT_FLOAT_EQ(out.m[11], -1.0f);
    EXPECT_FLOAT_EQ(out.m[14], -3.0f);
    EXPECT_FLOAT_EQ(out.m[15], 0.0f);

    mxMat4OrthographicProjection(&out, 0, 320, 0, 480, -1024, 1024);
    // The upper right corner of the 320 by 480 area must land on (1, 1), the corner of clip space.
    mxVec3 p = {320, 480, 0}, r;
    mxVec3TransformCoord(&r, &p, &out);
    EXPECT_NEAR(r.x, 1.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);

    // Looking down -z from (10, 20, 5): the eye maps to the origin.
    mxVec3 eye = {10, 20, 5}, centre = {10, 20, 0}, up = {0, 1, 0};
    mxMat4LookAt(&out, &eye, &centre, &up);
    mxVec3TransformCoord(&r, &eye, &out);
    EXPECT_NEAR(r.x, 0, 1e-5f);
    EXPECT_NEAR(r.y, 0, 1e-5f);
    EXPECT_NEAR(r.z, 0, 1e-5f);
    mxVec3TransformCoord(&r, &centre, &out);
    // The target lies 5 units in front of the eye, and forward is negative z.
    EXPECT_NEAR(r.z, -5, 1e-5f);
}

TEST(Mat4Death, SelfAssign)
{
    mxMat4 m = kA;
    EXPECT_DEATH(mxMat4Assign(&m, &m), "You have tried to self-assign!!");
}

TEST(Mat4Stack, GrowsBy50AndKeepsContents)
{
    mx_mat4_stack stack;
    mx_mat4_stack_initialize(&stack);
    EXPECT_EQ(stack.capacity, 30);
    EXPECT_EQ(stack.top, nullptr);
    mxMat4 m;
    for (int i = 0; i < 30; ++i) {
        // Each matrix carries its index in element 12, so its place can be checked after the
        // storage has grown.
        mxMat4Translation(&m, float(i), 0, 0);
        mx_mat4_stack_push(&stack, &m);
    }
    // The stack grows as soon as it is full, not on the push after that: the 30th push already
    // takes the capacity from 30 to 80.
    EXPECT_EQ(stack.capacity, 80);
    EXPECT_EQ(stack.item_count, 30);
    // Growing may move the storage, so `top` has to point into the current block.
    EXPECT_EQ(stack.top, &stack.stack[29]);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(stack.stack[i].m[12], float(i));
    }
    mx_mat4_stack_pop(&stack);
    EXPECT_EQ(stack.top->m[12], 28.0f);
    while (stack.item_count > 0) {
        mx_mat4_stack_pop(&stack);
    }
    EXPECT_EQ(stack.top, nullptr);
    // A death test runs its statement in a child process, so this stack is unharmed and can still
    // be released below.
    EXPECT_DEATH(mx_mat4_stack_pop(&stack), "Cannot pop an empty stack");
    mx_mat4_stack_release(&stack);
    EXPECT_EQ(stack.capacity, 0);
    EXPECT_EQ(stack.stack, nullptr);
}

class GLMatrixFacade : public ::testing::Test {
protected:
    void SetUp() override { mxGLFreeAll(); }
    void TearDown() override { mxGLFreeAll(); }
};

TEST_F(GLMatrixFacade, ModesPushPopLoadMultiply)
{
    mxMat4 identity, t, out;
    mxMat4Identity(&identity);
    mxGLMatrixMode(MX_GL_PROJECTION);
    mxMat4Translation(&t, 1, 2, 3);
    mxGLMultMatrix(&t);
    mxGLPushMatrix();
    // The push copied the top, so this adds 1 to the copy's x of 1, and the pop below brings back
    // `t` unchanged.
    mxGLTranslatef(1, 0, 0);
    mxGLGetMatrix(MX_GL_PROJECTION, &out);
    EXPECT_EQ(out.m[12], 2.0f);
    // The other stacks are untouched.
    mxGLGetMatrix(MX_GL_MODELVIEW, &out);
    EXPECT_TRUE(same(out, identity));
    mxGLGetMatrix(MX_GL_TEXTURE, &out);
    EXPECT_TRUE(same(out, identity));

    mxGLPopMatrix();
    mxGLGetMatrix(MX_GL_PROJECTION, &out);
    EXPECT_TRUE(same(out, t));
    mxGLLoadIdentity();
    mxGLGetMatrix(MX_GL_PROJECTION, &out);
    EXPECT_TRUE(same(out, identity));

    // Deep pushes across the growth boundary keep the top intact.
    mxGLMatrixMode(MX_GL_MODELVIEW);
    // A hundred pushes pass the growth points at both 30 and 80 entries.
    for (int i = 0; i < 100; ++i) {
        mxGLPushMatrix();
        mxGLTranslatef(1, 0, 0);
    }
    mxGLGetMatrix(MX_GL_MODELVIEW, &out);
    EXPECT_EQ(out.m[12], 100.0f);
    for (int i = 0; i < 100; ++i) {
        mxGLPopMatrix();
    }
    mxGLGetMatrix(MX_GL_MODELVIEW, &out);
    EXPECT_TRUE(same(out, identity));

    out = kA;
    // A mode that names none of the stacks leaves the output as it was.
    mxGLGetMatrix(0x1703, &out);
    EXPECT_TRUE(same(out, kA));
}

TEST_F(GLMatrixFacade, FreeAllRecreatesLazily)
{
    mxMat4 t, out, identity;
    mxMat4Identity(&identity);
    mxMat4Translation(&t, 5, 0, 0);
    mxGLMultMatrix(&t);
    mxGLFreeAll();
    // This is the first call after the free, so it has to create the stacks again before it can
    // write to one.
    mxGLLoadIdentity();
    mxGLGetMatrix(MX_GL_MODELVIEW, &out);
    EXPECT_TRUE(same(out, identity));
}

TEST_F(GLMatrixFacade, Asserts)
{
    // SetUp has freed the stacks, so this pop meets no stack at all and fails with a different
    // message from the last one below.
    EXPECT_DEATH(mxGLPopMatrix(), "Cannot Pop empty matrix stack");
    EXPECT_DEATH(mxGLMatrixMode(0x1234), "Invalid matrix mode specified");
    mxGLLoadIdentity();
    // Loading the identity creates the stacks with one entry. Popping that entry is allowed; only
    // the next pop, on an empty stack, dies.
    mxGLPopMatrix();
    EXPECT_DEATH(mxGLPopMatrix(), "Cannot pop an empty stack");
}
