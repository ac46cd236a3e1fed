#ifndef TESSERA_GUI_UITOUCHGROUP_H
#define TESSERA_GUI_UITOUCHGROUP_H

#include "gui/UIWidget.h"
#include "scene/TSLayer.h"

namespace tessera {
namespace ui {

/**
 * The layer through which widgets get touches: it holds a root widget with
 * the trees added to it, takes single touches from the touch dispatcher
 * while running (swallowing those it claims) and hands each to the widget
 * in front under the finger: the deepest, last-drawn widget that is
 * enabled, touch-enabled and inside its clipping containers. That widget
 * then gets the touch's moves and its end.
 */
class TouchGroup : public TSLayer {
public:
    TouchGroup();
    ~TouchGroup() override;

    /** A new group, autoreleased; null when init fails (no director). */
    static TouchGroup* create();

    bool init() override;
    void onEnter() override;
    void onEnterTransitionFinished() override;
    void onExit() override;

    bool tsTouchBegan(TSTouch* touch, TSEvent* event) override;
    void tsTouchMoved(TSTouch* touch, TSEvent* event) override;
    void tsTouchEnded(TSTouch* touch, TSEvent* event) override;
    void tsTouchCancelled(TSTouch* touch, TSEvent* event) override;

    /** Hangs the widget below the root; null is ignored. */
    void addWidget(Widget* widget);
    /** Removes every widget added; the root stays. */
    virtual void clear();

protected:
    /** Whether a widget of the tree took the touch (or one already holds the group). */
    bool checkTouchEvent(Widget* root, TSTouch* touch, TSEvent* event);
    /** Offers the touch to the widget's children, front first, then to the widget. */
    bool checkEventWidget(Widget* widget, TSTouch* touch, TSEvent* event);
    /** Ends the touch for every widget that holds it, first taken first. */
    void endTouch(void (Widget::*end)(TSTouch*, TSEvent*), TSTouch* touch, TSEvent* event);

    Widget* m_rootWidget;
    /** The widgets that took the touches in progress, in the order they took them. */
    TSArray* m_touchedWidgets;
};

} // namespace ui
} // namespace tessera

#endif
