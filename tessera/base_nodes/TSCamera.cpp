/*
 * Keeps a look-at matrix built from eye, center and up, and multiplies it into the current GL
 * matrix on request.
 */
#include "base_nodes/TSCamera.h"

#include <cfloat>

#include "math/GL/matrix.h"

namespace tessera {

TSCamera::TSCamera()
    : m_fEyeX(0.0f), m_fEyeY(0.0f), m_fEyeZ(FLT_EPSILON), m_fCenterX(0.0f), m_fCenterY(0.0f),
      m_fCenterZ(0.0f), m_fUpX(0.0f), m_fUpY(1.0f), m_fUpZ(0.0f), m_bDirty(false)
{
    // Must be valid from the start, because applyLookAt multiplies it even when nothing was
    // rebuilt.
    mxMat4Identity(&m_lookupMatrix);
}

TSCamera::~TSCamera() = default;

void TSCamera::applyLookAt()
{
    if (m_bDirty) {
        mxVec3 eye, center, up;
        mxVec3Fill(&eye, m_fEyeX, m_fEyeY, m_fEyeZ);
        mxVec3Fill(&center, m_fCenterX, m_fCenterY, m_fCenterZ);
        mxVec3Fill(&up, m_fUpX, m_fUpY, m_fUpZ);
        mxMat4LookAt(&m_lookupMatrix, &eye, &center, &up);
        m_bDirty = false;
    }
    mxGLMultMatrix(&m_lookupMatrix);
}

} // namespace tessera
