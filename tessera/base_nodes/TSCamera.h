#ifndef TESSERA_BASE_NODES_TSCAMERA_H
#define TESSERA_BASE_NODES_TSCAMERA_H

#include "base/TSObject.h"
#include "math/mat4.h"

namespace tessera {

/**
 * A node's optional look-at matrix, multiplied into the model-view matrix
 * when the node is drawn. The eye starts at (0, 0, FLT_EPSILON) looking at
 * the origin with +y up, which gives the identity.
 */
class TSCamera : public TSObject {
public:
    TSCamera();
    ~TSCamera() override;

    /** Rebuilds the look-at matrix when dirty, then multiplies it into the current GL matrix. */
    void applyLookAt();

    bool isDirty() const { return m_bDirty; }

protected:
    float m_fEyeX;
    float m_fEyeY;
    float m_fEyeZ;
    float m_fCenterX;
    float m_fCenterY;
    float m_fCenterZ;
    float m_fUpX;
    float m_fUpY;
    float m_fUpZ;
    bool m_bDirty;
    mxMat4 m_lookupMatrix;
};

} // namespace tessera

#endif
