#ifndef TESSERA_GUI_UISCROLLINTERFACE_H
#define TESSERA_GUI_UISCROLLINTERFACE_H

#include "core/TSGeometry.h"

namespace tessera {
namespace ui {

class Widget;

/**
 * What a view that moves its content under the finger does with a touch:
 * its own, or one that a widget inside it took and handed up (state 0
 * began, 1 moved, 2 ended). Points are world (GL) coordinates.
 */
class UIScrollInterface {
public:
    virtual ~UIScrollInterface() = default;

    virtual void handlePressLogic(const TSPoint& touchPoint) = 0;
    virtual void handleMoveLogic(const TSPoint& touchPoint) = 0;
    virtual void handleReleaseLogic(const TSPoint& touchPoint) = 0;
    virtual void interceptTouchEvent(int state, Widget* sender, const TSPoint& touchPoint) = 0;
};

} // namespace ui
} // namespace tessera

#endif
