/*
 * Routes touches from a layer to the widgets below one root widget. When a touch begins, the tree
 * is searched from the front and the widget that takes it goes into m_touchedWidgets. Moves are
 * then sent to the widgets in that array without a new search, and an end or a cancel empties it
 * through endTouch. The array and the root are made in init, so a group has to be initialised
 * before anything else is called on it.
 */
#include "gui/UITouchGroup.h"

namespace tessera {
namespace ui {

TouchGroup::TouchGroup() : m_rootWidget(nullptr), m_touchedWidgets(nullptr) {}

TouchGroup::~TouchGroup()
{
    // Null when init failed before making the array, since create deletes such a group.
    if (m_touchedWidgets) {
        m_touchedWidgets->removeAllObjects();
        m_touchedWidgets->release();
    }
    TS_SAFE_RELEASE(m_rootWidget);
}

TouchGroup* TouchGroup::create()
{
    TouchGroup* group = new TouchGroup();
    if (!group->init()) {
        delete group;
        return nullptr;
    }
    group->autorelease();
    return group;
}

bool TouchGroup::init()
{
    if (!TSLayer::init())
        return false;
    m_touchedWidgets = TSArray::create();
    m_touchedWidgets->retain();
    m_rootWidget = Widget::create();
    m_rootWidget->retain();
    addChild(m_rootWidget);
    return true;
}

void TouchGroup::onEnter()
{
    // The mode is chosen before touches are switched on, so that they start out one by one.
    setTouchMode(kTouchesOneByOne);
    setTouchEnabled(true);
    TSLayer::onEnter();
}

void TouchGroup::onEnterTransitionFinished()
{
    TSLayer::onEnterTransitionFinished();
}

void TouchGroup::onExit()
{
    setTouchEnabled(false);
    TSLayer::onExit();
}

void TouchGroup::addWidget(Widget* widget)
{
    if (widget)
        m_rootWidget->addChild(widget);
}

void TouchGroup::clear()
{
    m_rootWidget->removeAllChildren();
}

bool TouchGroup::checkTouchEvent(Widget* root, TSTouch* touch, TSEvent* event)
{
    checkEventWidget(root, touch, event);
    // Looks at the array, not at the result of the search, so a widget still held from before also
    // makes this true.
    return m_touchedWidgets->count() > 0;
}

bool TouchGroup::checkEventWidget(Widget* widget, TSTouch* touch, TSEvent* event)
{
    // A listener may take widgets out of the tree while the touch is offered.
    widget->retain();
    bool taken = false;
    TSArray* children = widget->getChildren();
    for (unsigned int i = children ? children->count() : 0; i > 0 && !taken; --i) {
        // A listener further down may have shortened the list. The index is then skipped until it
        // fits again: with 5 children cut to 2, the walk goes on at i = 2.
        if (i > children->count())
            continue;
        taken = checkEventWidget(static_cast<Widget*>(children->objectAtIndex(i - 1)), touch, event);
    }
    if (!taken) {
        taken = widget->onTouchBegan(touch, event);
        if (widget->isHit()) {
            m_touchedWidgets->addObject(widget);
            taken = true;
        }
    }
    widget->release();
    return taken;
}

bool TouchGroup::tsTouchBegan(TSTouch* touch, TSEvent* event)
{
    return checkTouchEvent(m_rootWidget, touch, event);
}

void TouchGroup::tsTouchMoved(TSTouch* touch, TSEvent* event)
{
    // Held through the call: a listener may cancel touches, which empties the array.
    for (unsigned int i = 0; i < m_touchedWidgets->count(); ++i) {
        auto* widget = static_cast<Widget*>(m_touchedWidgets->objectAtIndex(i));
        widget->retain();
        widget->onTouchMoved(touch, event);
        widget->release();
    }
}

void TouchGroup::tsTouchEnded(TSTouch* touch, TSEvent* event)
{
    endTouch(&Widget::onTouchEnded, touch, event);
}

void TouchGroup::tsTouchCancelled(TSTouch* touch, TSEvent* event)
{
    endTouch(&Widget::onTouchCancelled, touch, event);
}

void TouchGroup::endTouch(void (Widget::*end)(TSTouch*, TSEvent*), TSTouch* touch, TSEvent* event)
{
    // Each widget leaves the array before its call, but is kept alive
    // through it: its listener may remove it from the tree.
    for (unsigned int n = m_touchedWidgets->count(); n > 0 && m_touchedWidgets->count() > 0; --n) {
        // Index 0 each time, because a removal moves the rest down. n is the count at the start,
        // so a widget added by a listener does not prolong the loop: with A and B held and C added
        // during A's call, B is ended and C stays.
        auto* widget = static_cast<Widget*>(m_touchedWidgets->objectAtIndex(0));
        widget->retain();
        m_touchedWidgets->removeObjectAtIndex(0);
        (widget->*end)(touch, event);
        widget->release();
    }
}

} // namespace ui
} // namespace tessera
