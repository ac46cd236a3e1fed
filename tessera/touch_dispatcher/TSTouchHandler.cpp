/*
 * Ties a delegate's lifetime to its registration: a handler retains the delegate's object when
 * initialised and releases it when destroyed. The create functions return autoreleased handlers,
 * which last only if a list or queue retains them.
 */
#include "touch_dispatcher/TSTouchHandler.h"

#include "base/TSSet.h"

namespace tessera {

namespace {

// The delegate is reached through its protocol type, so the cast finds its TSObject side, or null
// if it has none; retain and release are then skipped.
TSObject* objectOf(TSTouchDelegate* delegate)
{
    return delegate ? dynamic_cast<TSObject*>(delegate) : nullptr;
}

} // namespace

TSTouchHandler::~TSTouchHandler()
{
    if (TSObject* object = objectOf(m_pDelegate))
        object->release();
}

bool TSTouchHandler::initWithDelegate(TSTouchDelegate* delegate, int priority)
{
    // Retained before the old one is released, so that passing the delegate already held cannot
    // destroy it in between.
    if (TSObject* object = objectOf(delegate))
        object->retain();
    if (TSObject* old = objectOf(m_pDelegate))
        old->release();
    m_pDelegate = delegate;
    m_nPriority = priority;
    m_nEnabledSelectors = 0;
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
    TS_SAFE_RELEASE(m_pClaimedTouches);
}

TSTargetedTouchHandler* TSTargetedTouchHandler::create(TSTouchDelegate* delegate, int priority, bool swallowsTouches)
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
    // Initialising again starts with an empty set, forgetting earlier claims.
    TS_SAFE_RELEASE(m_pClaimedTouches);
    m_pClaimedTouches = new TSSet();
    m_bSwallowsTouches = swallowsTouches;
    return true;
}

} // namespace tessera
