/*
 * Implements the matrix and vector arithmetic on plain structs that the caller owns; nothing is
 * allocated. Matrices are column-major and multiply column vectors, so in a product the right-hand
 * factor acts first. Most functions build their result in locals or write it straight through out,
 * and return out so calls can be nested. The view matrix is assembled from the vector helpers and
 * the translation and multiply functions.
 */
#include "math/mat4.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessera {

// Does not depend on the build type and does not return, so callers need no return after a failed
// check. The flush comes first because abort need not write out buffered output.
void mxFatalAssert(const char* message)
{
    std::fprintf(stderr, "Assertion failed: %s\n", message);
    std::fflush(stderr);
    std::abort();
}

mxMat4* mxMat4Identity(mxMat4* out)
{
    std::memset(out->m, 0, sizeof(out->m));
    out->m[0] = out->m[5] = out->m[10] = out->m[15] = 1.0f;
    return out;
}

mxMat4* mxMat4Assign(mxMat4* out, const mxMat4* in)
{
    // memcpy must not be given overlapping blocks, so the same pointer on both sides is treated as
    // a programming error.
    if (out == in) {
        mxFatalAssert("You have tried to self-assign!!");
    }
    std::memcpy(out->m, in->m, sizeof(out->m));
    return out;
}

mxMat4* mxMat4Multiply(mxMat4* out, const mxMat4* a, const mxMat4* b)
{
    // Column c of the product is the sum of the columns of a, each scaled by
    // one element of column c of b. Written into a temporary so that out may
    // alias either input.
    float r[16];
    const float* am = a->m;
    const float* bm = b->m;
    for (int c = 0; c < 4; ++c) {
        const float b0 = bm[4 * c], b1 = bm[4 * c + 1], b2 = bm[4 * c + 2], b3 = bm[4 * c + 3];
        for (int row = 0; row < 4; ++row) {
            r[4 * c + row] = am[row] * b0 + am[4 + row] * b1 + am[8 + row] * b2 + am[12 + row] * b3;
        }
    }
    std::memcpy(out->m, r, sizeof(r));
    return out;
}

mxMat4* mxMat4Inverse(mxMat4* out, const mxMat4* in)
{
    // Gauss-Jordan elimination with full pivoting on a working copy;
    // A(r, c) is element m[r + 4c].
    float a[16];
    std::memcpy(a, in->m, sizeof(a));
    auto A = [&a](int r, int c) -> float& { return a[r + 4 * c]; };

    // used marks the diagonal positions already reduced; rowOf and colOf record the pivot found in
    // each round, so the row swaps can be undone at the end.
    int used[4] = {0, 0, 0, 0};
    int rowOf[4] = {0, 0, 0, 0};
    int colOf[4] = {0, 0, 0, 0};

    for (int i = 0; i < 4; ++i) {
        float big = 0.0f;
        int prow = 0, pcol = 0;
        for (int j = 0; j < 4; ++j) {
            if (used[j] == 1) {
                continue;
            }
            for (int k = 0; k < 4; ++k) {
                // With >= and big starting at 0, a position is chosen even when the remaining
                // elements are all zero; the zero pivot test below then reports the matrix as
                // singular.
                if (used[k] == 0 && std::fabs(A(j, k)) >= big) {
                    big = std::fabs(A(j, k));
                    prow = j;
                    pcol = k;
                }
            }
        }
        ++used[pcol];
        // Swapping rows brings the pivot onto the diagonal, so one index can mark both its row and
        // its column as used.
        if (prow != pcol) {
            for (int l = 0; l < 4; ++l) {
                float t = A(prow, l);
                A(prow, l) = A(pcol, l);
                A(pcol, l) = t;
            }
        }
        rowOf[i] = prow;
        colOf[i] = pcol;
        if (A(pcol, pcol) == 0.0f) {
            return nullptr;
        }
        const float inv = 1.0f / A(pcol, pcol);
        // The inverse is built in place: the pivot is replaced by the 1 of the identity before its
        // row is scaled. A pivot of 4 gives inv 0.25, and the element ends as 1 * 0.25.
        A(pcol, pcol) = 1.0f;
        for (int l = 0; l < 4; ++l) {
            A(pcol, l) *= inv;
        }
        for (int l = 0; l < 4; ++l) {
            if (l == pcol) {
                continue;
            }
            // Save the factor before the element is cleared. The zero stands for the identity's
            // element, and the subtraction turns it into that of the inverse.
            const float d = A(l, pcol);
            A(l, pcol) = 0.0f;
            for (int k = 0; k < 4; ++k) {
                A(l, k) -= A(pcol, k) * d;
            }
        }
    }
    // A row swap in the input corresponds to a column swap in the inverse, so the columns are
    // exchanged here, last swap first.
    for (int l = 3; l >= 0; --l) {
        if (rowOf[l] != colOf[l]) {
            for (int k = 0; k < 4; ++k) {
                float t = A(k, rowOf[l]);
                A(k, rowOf[l]) = A(k, colOf[l]);
                A(k, colOf[l]) = t;
            }
        }
    }
    // The result is written only now, so out may be the same matrix as in and keeps its content on
    // the null return.
    std::memcpy(out->m, a, sizeof(a));
    return out;
}

mxMat4* mxMat4Translation(mxMat4* out, float x, float y, float z)
{
    mxMat4Identity(out);
    out->m[12] = x;
    out->m[13] = y;
    out->m[14] = z;
    return out;
}

mxMat4* mxMat4PerspectiveProjection(mxMat4* out, float fovY, float aspect, float zNear, float zFar)
{
    // Half the angle, turned into radians by an approximate pi / 180.
    const float r = (fovY * 0.5f) * 0.017453f;
    const float deltaZ = zFar - zNear;
    const float sine = static_cast<float>(std::sin(static_cast<double>(r)));
    if (deltaZ == 0.0f || sine == 0.0f || aspect == 0.0f) {
        return nullptr;
    }
    // For fovY 90 the cotangent is about 1, so an aspect of 2 gives m[0] = 0.5 and m[5] = 1.
    const float cot = static_cast<float>(std::cos(static_cast<double>(r)) / sine);
    std::memset(out->m, 0, sizeof(out->m));
    out->m[0] = cot / aspect;
    out->m[5] = cot;
    // Maps depth to -1..1 after the division by w, which m[11] makes equal to -z. With zNear 1 and
    // zFar 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    out->m[10] = -(zFar + zNear) / deltaZ;
    out->m[11] = -1.0f;
    out->m[14] = (-2.0f * zNear * zFar) / deltaZ;
    out->m[15] = 0.0f;
    return out;
}

mxMat4* mxMat4OrthographicProjection(mxMat4* out, float left, float right, float bottom, float top, float nearVal,
                                     float farVal)
{
    std::memset(out->m, 0, sizeof(out->m));
    // Scale and offset map each range to -1..1. With left 0 and right 800, m[0] is 0.0025 and
    // m[12] is -1, so x = 800 lands on 1. The two bounds of a pair must differ, as their
    // difference is the divisor.
    out->m[0] = 2.0f / (right - left);
    out->m[5] = 2.0f / (top - bottom);
    out->m[10] = -2.0f / (farVal - nearVal);
    out->m[12] = -((left + right) / (right - left));
    out->m[13] = -((bottom + top) / (top - bottom));
    out->m[14] = -((nearVal + farVal) / (farVal - nearVal));
    out->m[15] = 1.0f;
    return out;
}

mxMat4* mxMat4LookAt(mxMat4* out, const mxVec3* eye, const mxVec3* centre, const mxVec3* up)
{
    mxVec3 f, u0, s, u;
    // f points forward, s sideways and u up. The eye must differ from the centre and up must not
    // be parallel to the view direction, or a zero vector gets normalized. u has length 1 already,
    // as s and f are perpendicular unit vectors.
    mxVec3Subtract(&f, centre, eye);
    mxVec3Normalize(&f, &f);
    mxVec3Assign(&u0, up);
    mxVec3Normalize(&u0, &u0);
    mxVec3Cross(&s, &f, &u0);
    mxVec3Normalize(&s, &s);
    mxVec3Cross(&u, &s, &f);

    std::memset(out->m, 0, sizeof(out->m));
    // The three axes fill the rows, with f negated so that the view looks along negative z.
    out->m[0] = s.x;
    out->m[4] = s.y;
    out->m[8] = s.z;
    out->m[1] = u.x;
    out->m[5] = u.y;
    out->m[9] = u.z;
    out->m[2] = -f.x;
    out->m[6] = -f.y;
    out->m[10] = -f.z;
    out->m[15] = 1.0f;

    mxMat4 translation;
    mxMat4Translation(&translation, -eye->x, -eye->y, -eye->z);
    // The translation is the right-hand factor, so points are moved relative to the eye before
    // they are rotated. With the eye at (0, 0, 5) looking at the origin and up (0, 1, 0), the
    // origin ends at z = -5.
    mxMat4Multiply(out, out, &translation);
    return out;
}

mxVec3* mxVec3Fill(mxVec3* out, float x, float y, float z)
{
    out->x = x;
    out->y = y;
    out->z = z;
    return out;
}

mxVec3* mxVec3Assign(mxVec3* out, const mxVec3* in)
{
    if (out != in) {
        *out = *in;
    }
    return out;
}

float mxVec3Length(const mxVec3* v)
{
    return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

mxVec3* mxVec3Normalize(mxVec3* out, const mxVec3* in)
{
    const float l = 1.0f / mxVec3Length(in);
    // Computed in a local first, so out may be the input; mxMat4LookAt normalizes its vectors in
    // place.
    const mxVec3 v = {in->x * l, in->y * l, in->z * l};
    *out = v;
    return out;
}

mxVec3* mxVec3Cross(mxVec3* out, const mxVec3* a, const mxVec3* b)
{
    const mxVec3 v = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    *out = v;
    return out;
}

mxVec3* mxVec3Subtract(mxVec3* out, const mxVec3* a, const mxVec3* b)
{
    const mxVec3 v = {a->x - b->x, a->y - b->y, a->z - b->z};
    *out = v;
    return out;
}

mxVec4* mxVec4Fill(mxVec4* out, float x, float y, float z, float w)
{
    out->x = x;
    out->y = y;
    out->z = z;
    out->w = w;
    return out;
}

mxVec4* mxVec4Transform(mxVec4* out, const mxVec4* v, const mxMat4* m)
{
    const float* M = m->m;
    out->x = v->x * M[0] + v->y * M[4] + v->z * M[8] + v->w * M[12];
    out->y = v->x * M[1] + v->y * M[5] + v->z * M[9] + v->w * M[13];
    out->z = v->x * M[2] + v->y * M[6] + v->z * M[10] + v->w * M[14];
    out->w = v->x * M[3] + v->y * M[7] + v->z * M[11] + v->w * M[15];
    return out;
}

mxVec3* mxVec3TransformCoord(mxVec3* out, const mxVec3* v, const mxMat4* m)
{
    mxVec4 in = {v->x, v->y, v->z, 1.0f};
    mxVec4 r;
    // Separate input and result vectors respect the no-alias rule of mxVec4Transform and let out
    // be v. The resulting w must not be 0; a pure translation leaves it at 1.
    mxVec4Transform(&r, &in, m);
    out->x = r.x / r.w;
    out->y = r.y / r.w;
    out->z = r.z / r.w;
    return out;
}

} // namespace tessera
