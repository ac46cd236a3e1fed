/*
 * Shifts a touch's points at each report, keeping the first as its start point, and converts to GL
 * coordinates on request.
 */
#include "touch_dispatcher/TSTouch.h"

#include "base/TSDirector.h"

#include "base/TSDirector.h"

namespace tessera {

void TSTouch::setTouchInfo(int id, float x, float y)
{
    m_nId = id;
    // Saved before m_point is overwritten below.
    m_prevPoint = m_point;
    m_point.x = x;
    m_point.y = y;
    if (!m_bStartPointCaptured) {
        m_startPoint = m_point;
        m_bStartPointCaptured = true;
    }
}

TSPoint TSTouch::getLocation() const
{
    return TSDirector::sharedDirector()->convertToGL(m_point);
}

} // namespace tessera
