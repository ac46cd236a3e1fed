#ifndef TESSERA_TOUCH_DISPATCHER_TSTOUCH_H
#define TESSERA_TOUCH_DISPATCHER_TSTOUCH_H

#include "core/TSGeometry.h"
#include "core/TSObject.h"

namespace tessera {

/**
 * One finger on the screen. Points are in view coordinates (design points,
 * origin top-left, y down) as the GL view delivers them.
 */
class TSTouch : public TSObject {
public:
    TSTouch() = default;

    /**
     * Stores the id and the new position; the old position becomes the
     * previous one. The first call also records the start position.
     */
    void setTouchInfo(int id, float x, float y);

    /** The position in view coordinates. */
    TSPoint getLocationInView() const { return m_point; }
    /** The position in GL coordinates (origin bottom-left), through the director. */
    TSPoint getLocation() const;

    /** The position before the last update, and the first position of the touch. */
    TSPoint getPreviousLocationInView() const { return m_prevPoint; }
    TSPoint getStartLocationInView() const { return m_startPoint; }

    int getID() const { return m_touchId; }

private:
    int m_touchId = 0;
    bool m_startPointCaptured = false;
    TSPoint m_startPoint;
    TSPoint m_point;
    TSPoint m_prevPoint;
};

} // namespace tessera

#endif
