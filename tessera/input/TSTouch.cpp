/*
 * Tracks a touch's start, previous and current points across updates.
 */
#include "input/TSTouch.h"

#include "director/TSDirector.h"

#include "director/TSDirector.h"

namespace tessera {

void TSTouch::setTouchInfo(int id, float x, float y)
{
    m_touchId = id;
    // Saved before the overwrite: after (10, 20) and (15, 20), previous is (10, 20).
    m_prevPoint = m_point;
    m_point.x = x;
    m_point.y = y;
    if (!m_startPointCaptured) {
        m_startPoint = m_point;
        m_startPointCaptured = true;
    }
}

TSPoint TSTouch::getLocation() const
{
    return TSDirector::sharedDirector()->convertToGL(m_point);
}

} // namespace tessera
