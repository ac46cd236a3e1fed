/*
 * Keeps a cached look-at matrix that is rebuilt only while the dirty flag is set.
 */
#include "scene/TSCamera.h"

#include <cfloat>

#include "math/GL/matrix.h"

namespace tessera {

TSCamera::TSCamera()
    : m_eyeX(0.0f), m_eyeY(0.0f), m_eyeZ(FLT_EPSILON), m_centerX(0.0f), m_centerY(0.0f), m_centerZ(0.0f),
      m_upX(0.0f), m_upY(1.0f), m_upZ(0.0f), m_dirty(false)
{
    // The identity already matches the starting eye, centre and up, so the flag starts clear and
    // the first applyLookAt computes nothing.
    mxMat4Identity(&m_lookupMatrix);
}

TSCamera::~TSCamera() = default;

void TSCamera::applyLookAt()
{
    if (m_dirty) {
        mxVec3 eye, center, up;
        mxVec3Fill(&eye, m_eyeX, m_eyeY, m_eyeZ);
        mxVec3Fill(&center, m_centerX, m_centerY, m_centerZ);
        mxVec3Fill(&up, m_upX, m_upY, m_upZ);
        mxMat4LookAt(&m_lookupMatrix, &eye, &center, &up);
        m_dirty = false;
    }
    mxGLMultMatrix(&m_lookupMatrix);
}

} // namespace tessera
