#ifndef TESSERA_MATH_MAT4_H
#define TESSERA_MATH_MAT4_H

namespace tessera {

/**
 * A 4x4 matrix of floats in column-major order: the element in row r and
 * column c is m[r + 4 * c]; m[12], m[13] and m[14] hold the translation.
 */
struct mxMat4 {
    float m[16];
};

struct mxVec3 {
    float x, y, z;
};

struct mxVec4 {
    float x, y, z, w;
};

/*
 * Every operation writes its result through `out` and returns `out`, unless
 * it says otherwise.
 */

/** The identity matrix. */
mxMat4* mxMat4Identity(mxMat4* out);
/** Copies `in` into `out`; copying a matrix onto itself stops the program. */
mxMat4* mxMat4Assign(mxMat4* out, const mxMat4* in);
/** out = a * b. `out` may be `a` or `b`. */
mxMat4* mxMat4Multiply(mxMat4* out, const mxMat4* a, const mxMat4* b);
/** out = in^-1; null (and `out` untouched) when `in` is singular. */
mxMat4* mxMat4Inverse(mxMat4* out, const mxMat4* in);
/** The translation by (x, y, z). */
mxMat4* mxMat4Translation(mxMat4* out, float x, float y, float z);
/**
 * Perspective projection, fovY in degrees. Null (and `out` untouched) when
 * zNear equals zFar, the field of view is 0 or the aspect is 0.
 */
mxMat4* mxMat4PerspectiveProjection(mxMat4* out, float fovY, float aspect, float zNear, float zFar);
/** Orthographic projection; the bounds are not checked. */
mxMat4* mxMat4OrthographicProjection(mxMat4* out, float left, float right, float bottom, float top, float nearVal,
                                     float farVal);
/** A view matrix looking from `eye` at `centre` with `up` pointing up. */
mxMat4* mxMat4LookAt(mxMat4* out, const mxVec3* eye, const mxVec3* centre, const mxVec3* up);

mxVec3* mxVec3Fill(mxVec3* out, float x, float y, float z);
/** Copies `in` into `out` (nothing when they are the same vector). */
mxVec3* mxVec3Assign(mxVec3* out, const mxVec3* in);
float mxVec3Length(const mxVec3* v);
/** `in` scaled to length 1 (a zero vector gives non-finite components). */
mxVec3* mxVec3Normalize(mxVec3* out, const mxVec3* in);
mxVec3* mxVec3Cross(mxVec3* out, const mxVec3* a, const mxVec3* b);
/** out = a - b. */
mxVec3* mxVec3Subtract(mxVec3* out, const mxVec3* a, const mxVec3* b);
mxVec4* mxVec4Fill(mxVec4* out, float x, float y, float z, float w);
/** out = M * v. `out` must not be `v`. */
mxVec4* mxVec4Transform(mxVec4* out, const mxVec4* v, const mxMat4* m);
/** Transforms the point (v, 1) by M and divides x, y, z by the resulting w. */
mxVec3* mxVec3TransformCoord(mxVec3* out, const mxVec3* v, const mxMat4* m);

/** Prints "Assertion failed: <message>" and stops the program (programming errors only). */
[[noreturn]] void mxFatalAssert(const char* message);

} // namespace tessera

#endif
