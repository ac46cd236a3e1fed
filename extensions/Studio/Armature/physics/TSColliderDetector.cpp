/*
 * Keeps each collision contour beside a second vertex list of the same length that holds its
 * placed copy. Adding a contour fills that list with vertices at the origin, and updateTransform
 * rewrites them from the untouched source while the detector is active. Since the source is never
 * overwritten, rounding errors do not build up from one update to the next.
 */
#include "Studio/Armature/physics/TSColliderDetector.h"

namespace tessera {
namespace extension {

ColliderBody::ColliderBody(TSContourData* contourData)
    : m_contourData(contourData), m_calculatedVertexList(TSArray::create())
{
    if (m_contourData)
        m_contourData->retain();
    m_calculatedVertexList->retain();
}

ColliderBody::~ColliderBody()
{
    if (m_contourData)
        m_contourData->release();
    m_calculatedVertexList->release();
}

TSColliderDetector* TSColliderDetector::create(TSBone* bone)
{
    TSColliderDetector* detector = new TSColliderDetector();
    if (detector->init(bone)) {
        detector->autorelease();
        return detector;
    }
    delete detector;
    return nullptr;
}

TSColliderDetector::TSColliderDetector() : m_colliderBodyList(nullptr), m_bone(nullptr), m_active(false) {}

TSColliderDetector::~TSColliderDetector()
{
    if (m_colliderBodyList) {
        m_colliderBodyList->removeAllObjects();
        m_colliderBodyList->release();
    }
}

bool TSColliderDetector::init()
{
    // A repeated init swaps in an empty list and gives up the reference held on the old one.
    if (m_colliderBodyList)
        m_colliderBodyList->release();
    m_colliderBodyList = TSArray::create();
    m_colliderBodyList->retain();
    return true;
}

bool TSColliderDetector::init(TSBone* bone)
{
    init();
    setBone(bone);
    return true;
}

void TSColliderDetector::addContourData(TSContourData* contourData)
{
    if (!contourData)
        return;
    ColliderBody* body = new ColliderBody(contourData);
    m_colliderBodyList->addObject(body);
    // The list's own reference keeps the body alive for the lines below.
    body->release();
    TSArray* vertices = body->getCalculatedVertexList();
    for (unsigned int i = 0; i < contourData->vertexList.count(); ++i) {
        TSContourVertex2* vertex = new TSContourVertex2(0, 0);
        vertices->addObject(vertex);
        vertex->release();
    }
}

void TSColliderDetector::addContourDataList(TSArray* contourDataList)
{
    if (!contourDataList)
        return;
    for (TSObject* object : *contourDataList)
        addContourData(static_cast<TSContourData*>(object));
}

void TSColliderDetector::updateTransform(const AffineTransform& t)
{
    // While inactive, the placed vertices keep the values of the last active update.
    if (!m_active)
        return;
    for (TSObject* object : *m_colliderBodyList) {
        ColliderBody* body = static_cast<ColliderBody*>(object);
        TSArray& contour = body->getContourData()->vertexList;
        TSArray* placed = body->getCalculatedVertexList();
        // The placed list was sized when the contour was added, so vertices the contour gains
        // later are not placed.
        for (unsigned int i = 0; i < contour.count() && i < placed->count(); ++i) {
            const TSContourVertex2* from = static_cast<TSContourVertex2*>(contour.objectAtIndex(i));
            TSContourVertex2* to = static_cast<TSContourVertex2*>(placed->objectAtIndex(i));
            // With a = d = 2, b = c = 0, tx = 10 and ty = 5, the vertex (3, 4) lands on (16, 13).
            to->x = t.a * from->x + t.c * from->y + t.tx;
            to->y = t.b * from->x + t.d * from->y + t.ty;
        }
    }
}

} // namespace extension
} // namespace tessera
