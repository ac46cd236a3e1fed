/*
 * Connects an object to the director's touch, accelerometer and keypad sources through three
 * independent switches. Each setter ignores a value that is already set, records the new one, then
 * registers or removes the object with the matching source. Changing touch mode or priority while
 * touch is on goes through the same setter, off and on again. The event handlers here are empty
 * defaults for subclasses, except that tsTouchBegan() claims the touch.
 */
#include "Studio/Components/TSInputDelegate.h"

#include "director/TSDirector.h"
#include "input/TSKeypadDispatcher.h"
#include "input/TSTouchDispatcher.h"
#include "platform/linux/TSAccelerometer.h"
#include "scene/TSLayer.h"

namespace tessera {
namespace extension {

TSInputDelegate::TSInputDelegate()
    : m_touchEnabled(false), m_accelerometerEnabled(false), m_keypadEnabled(false), m_touchPriority(0),
      m_touchMode(kTouchesAllAtOnce)
{
}

TSInputDelegate::~TSInputDelegate()
{
    // The accelerometer holds a plain pointer, which must not outlive this
    // object. The touch and keypad dispatchers hold a reference while the
    // delegate is registered: one that is destroyed is no longer with them,
    // or they are letting it go right now and must not be called back.
    setAccelerometerEnabled(false);
    m_touchEnabled = false;
    m_keypadEnabled = false;
}

void TSInputDelegate::turnInputOff()
{
    // Switches that are already off return early, so this can be called repeatedly.
    setTouchEnabled(false);
    setAccelerometerEnabled(false);
    setKeypadEnabled(false);
}

bool TSInputDelegate::tsTouchBegan(TSTouch* touch, TSEvent* event)
{
    (void)touch;
    (void)event;
    return true;
}

void TSInputDelegate::tsTouchMoved(TSTouch* touch, TSEvent* event)
{
    (void)touch;
    (void)event;
}

void TSInputDelegate::tsTouchEnded(TSTouch* touch, TSEvent* event)
{
    (void)touch;
    (void)event;
}

void TSInputDelegate::tsTouchCancelled(TSTouch* touch, TSEvent* event)
{
    (void)touch;
    (void)event;
}

void TSInputDelegate::tsTouchesBegan(TSSet* touches, TSEvent* event)
{
    (void)touches;
    (void)event;
}

void TSInputDelegate::tsTouchesMoved(TSSet* touches, TSEvent* event)
{
    (void)touches;
    (void)event;
}

void TSInputDelegate::tsTouchesEnded(TSSet* touches, TSEvent* event)
{
    (void)touches;
    (void)event;
}

void TSInputDelegate::tsTouchesCancelled(TSSet* touches, TSEvent* event)
{
    (void)touches;
    (void)event;
}

void TSInputDelegate::didAccelerate(TSAcceleration* acceleration)
{
    (void)acceleration;
}

bool TSInputDelegate::isTouchEnabled() const
{
    return m_touchEnabled;
}

void TSInputDelegate::setTouchEnabled(bool enabled)
{
    // Keeps the object from being registered twice, or removed when it was not added.
    if (m_touchEnabled == enabled)
        return;
    m_touchEnabled = enabled;
    TSTouchDispatcher* dispatcher = TSDirector::sharedDirector()->getTouchDispatcher();
    if (!dispatcher)
        return;
    // Removal needs only the pointer, not the mode or priority. reregisterTouches() relies on
    // this, because the new values are already stored when it switches touch off.
    if (!enabled)
        dispatcher->removeDelegate(this);
    else if (m_touchMode == kTouchesAllAtOnce)
        dispatcher->addStandardDelegate(this, 0);
    else
        dispatcher->addTargetedDelegate(this, m_touchPriority, true);
}

bool TSInputDelegate::isAccelerometerEnabled() const
{
    return m_accelerometerEnabled;
}

void TSInputDelegate::setAccelerometerEnabled(bool enabled)
{
    if (m_accelerometerEnabled == enabled)
        return;
    m_accelerometerEnabled = enabled;
    Accelerometer* accelerometer = TSDirector::sharedDirector()->getAccelerometer();
    if (!accelerometer)
        return;
    // Converted to the accelerometer base first, so that the pointer registered and the one
    // compared later have the same type and address.
    TSAccelerometerDelegate* self = this;
    if (enabled)
        accelerometer->setDelegate(self);
    else if (accelerometer->getDelegate() == self)
        accelerometer->setDelegate(nullptr); // another delegate that took over keeps its samples
}

bool TSInputDelegate::isKeypadEnabled() const
{
    return m_keypadEnabled;
}

void TSInputDelegate::setKeypadEnabled(bool enabled)
{
    if (m_keypadEnabled == enabled)
        return;
    m_keypadEnabled = enabled;
    TSKeypadDispatcher* dispatcher = TSDirector::sharedDirector()->getKeypadDispatcher();
    if (!dispatcher)
        return;
    if (enabled)
        dispatcher->addDelegate(this);
    else
        dispatcher->removeDelegate(this);
}

void TSInputDelegate::setTouchMode(int mode)
{
    if (m_touchMode == mode)
        return;
    m_touchMode = mode;
    reregisterTouches();
}

int TSInputDelegate::getTouchMode() const
{
    return m_touchMode;
}

void TSInputDelegate::setTouchPriority(int priority)
{
    if (m_touchPriority == priority)
        return;
    m_touchPriority = priority;
    reregisterTouches();
}

int TSInputDelegate::getTouchPriority() const
{
    return m_touchPriority;
}

void TSInputDelegate::reregisterTouches()
{
    // With touch off there is nothing to move; the stored mode and priority are used the next time
    // touch is turned on.
    if (!m_touchEnabled)
        return;
    // Both calls are needed, as setTouchEnabled(true) alone would return early. Switching off ends
    // the dispatcher's hold on the object, so something else must keep it alive between the two.
    setTouchEnabled(false);
    setTouchEnabled(true);
}

} // namespace extension
} // namespace tessera
