#ifndef TESSERA_STUDIO_ARMATURE_PHYSICS_TSCOLLIDERDETECTOR_H
#define TESSERA_STUDIO_ARMATURE_PHYSICS_TSCOLLIDERDETECTOR_H

#include "Studio/Armature/TSArmatureData.h"
#include "core/TSAffineTransform.h"
#include "core/TSArray.h"

namespace tessera {
namespace extension {

class TSBone;

/** One collision contour and its vertices placed in the armature's parent space. */
class ColliderBody : public TSObject {
public:
    explicit ColliderBody(TSContourData* contourData);
    ~ColliderBody() override;

    virtual TSArray* getCalculatedVertexList() { return m_calculatedVertexList; }
    TSContourData* getContourData() { return m_contourData; }

private:
    ColliderBody(const ColliderBody&) = delete;
    ColliderBody& operator=(const ColliderBody&) = delete;

    TSContourData* m_contourData;
    TSArray* m_calculatedVertexList;
};

/**
 * The collision contours of an image display. While its display is current
 * the contours follow the bone; clients read the placed vertices to test
 * collisions themselves.
 */
class TSColliderDetector : public TSObject {
public:
    static TSColliderDetector* create(TSBone* bone);

    TSColliderDetector();
    ~TSColliderDetector() override;

    virtual bool init();
    virtual bool init(TSBone* bone);
    virtual TSBone* getBone() { return m_bone; }
    virtual void setBone(TSBone* bone) { m_bone = bone; }

    void addContourData(TSContourData* contourData);
    void addContourDataList(TSArray* contourDataList);
    void setActive(bool active) { m_active = active; }
    bool getActive() const { return m_active; }
    TSArray* getColliderBodyList() { return m_colliderBodyList; }
    /** Places every contour by `t` (nothing while inactive). */
    void updateTransform(const AffineTransform& t);

private:
    TSColliderDetector(const TSColliderDetector&) = delete;
    TSColliderDetector& operator=(const TSColliderDetector&) = delete;

    TSArray* m_colliderBodyList;
    TSBone* m_bone;
    bool m_active;
};

} // namespace extension
} // namespace tessera

#endif
