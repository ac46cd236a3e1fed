#ifndef TESSERA_BASE_NODES_TSCAMERA_H
#define TESSERA_BASE_NODES_TSCAMERA_H

#include "core/TSObject.h"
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

    bool isDirty() const { return m_dirty; }

protected:
    float m_eyeX;
    float m_eyeY;
    float m_eyeZ;
    float m_centerX;
    float m_centerY;
    float m_centerZ;
    float m_upX;
    float m_upY;
    float m_upZ;
    bool m_dirty;
    mxMat4 m_lookupMatrix;
};

} // namespace tessera

#endif
