/*
 * Ties a keypad delegate's lifetime to its registration: the retain made at init is given back by
 * the destructor.
 */
#include "input/TSKeypadDelegate.h"

namespace tessera {

TSKeypadHandler::~TSKeypadHandler()
{
    if (m_delegate)
        if (auto* object = dynamic_cast<TSObject*>(m_delegate))
            object->release();
}

TSKeypadHandler* TSKeypadHandler::create(TSKeypadDelegate* delegate)
{
    auto* handler = new TSKeypadHandler();
    handler->initWithDelegate(delegate);
    handler->autorelease();
    return handler;
}

bool TSKeypadHandler::initWithDelegate(TSKeypadDelegate* delegate)
{
    // TSKeypadDelegate is no TSObject, so the cast looks across to the implementer's other base;
    // without one, nothing is retained.
    if (delegate)
        if (auto* object = dynamic_cast<TSObject*>(delegate))
            object->retain();
    m_delegate = delegate;
    return true;
}

} // namespace tessera
