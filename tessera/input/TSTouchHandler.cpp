/*
 * Binds a touch delegate to its priority and, for targeted handlers, to the touches it has
 * claimed. The create methods build a handler, initialise it and return it autoreleased, so a
 * caller that wants to keep it must retain it. The delegate's object is retained at init and
 * released by the base destructor.
 */
#include "input/TSTouchHandler.h"

#include "core/TSSet.h"

namespace tessera {

namespace {

TSObject* objectOf(TSTouchDelegate* delegate)
{
    return delegate ? dynamic_cast<TSObject*>(delegate) : nullptr;
}

} // namespace

TSTouchHandler::~TSTouchHandler()
{
    if (TSObject* object = objectOf(m_delegate))
        object->release();
}

bool TSTouchHandler::initWithDelegate(TSTouchDelegate* delegate, int priority)
{
    if (TSObject* object = objectOf(delegate))
        object->retain();
    // The new object is retained before the old is released: when both are the same with a count
    // of 1, it goes to 2 and back instead of being destroyed.
    if (TSObject* old = objectOf(m_delegate))
        old->release();
    m_delegate = delegate;
    m_priority = priority;
    m_enabledSelectors = 0;
    return true;
}

TSStandardTouchHandler* TSStandardTouchHandler::create(TSTouchDelegate* delegate, int priority)
{
    auto* handler = new TSStandardTouchHandler();
    handler->initWithDelegate(delegate, priority);
    handler->autorelease();
    return handler;
}

TSTargetedTouchHandler::~TSTargetedTouchHandler()
{
    TS_SAFE_RELEASE(m_claimedTouches);
}

TSTargetedTouchHandler* TSTargetedTouchHandler::create(TSTouchDelegate* delegate, int priority,
                                                       bool swallowsTouches)
{
    auto* handler = new TSTargetedTouchHandler();
    handler->initWithDelegate(delegate, priority, swallowsTouches);
    handler->autorelease();
    return handler;
}

bool TSTargetedTouchHandler::initWithDelegate(TSTouchDelegate* delegate, int priority, bool swallowsTouches)
{
    if (!TSTouchHandler::initWithDelegate(delegate, priority))
        return false;
    // Initialising again starts with an empty set, so earlier claims are forgotten.
    TS_SAFE_RELEASE(m_claimedTouches);
    m_claimedTouches = new TSSet();
    m_swallowsTouches = swallowsTouches;
    return true;
}

} // namespace tessera
