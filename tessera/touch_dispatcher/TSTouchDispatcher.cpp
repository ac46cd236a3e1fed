/*
 * Keeps two handler lists sorted by priority and walks them for each touch set that arrives while
 * dispatching is on. The lists are locked during the walk, so a delegate may register or
 * unregister from inside its own callback: the request goes to an add or remove queue, or sets a
 * quit flag. Once the walk is over, dispatchTouches unlocks and applies removals, then additions,
 * then a full clearing. init must run before the first registration or dispatch, since it creates
 * the lists and queues.
 */
#include "touch_dispatcher/TSTouchDispatcher.h"

#include "base/TSArray.h"
#include "base/TSSet.h"
#include "touch_dispatcher/TSTouch.h"
#include "touch_dispatcher/TSTouchHandler.h"

namespace tessera {

TSTouchDispatcher::~TSTouchDispatcher()
{
    TS_SAFE_RELEASE(m_pTargetedHandlers);
    TS_SAFE_RELEASE(m_pStandardHandlers);
    TS_SAFE_RELEASE(m_pHandlersToAdd);
    // Still null when the object is destroyed without init having run.
    if (m_pHandlersToRemove)
        tsValueArrayFree(m_pHandlersToRemove);
}

// Gives up the existing lists and queues before making new ones, so calling it again drops the
// registrations and pending changes held so far. It also switches dispatching on, which is off in
// a newly constructed object.
bool TSTouchDispatcher::init()
{
    m_bDispatchEvents = true;
    TS_SAFE_RELEASE(m_pTargetedHandlers);
    TS_SAFE_RELEASE(m_pStandardHandlers);
    TS_SAFE_RELEASE(m_pHandlersToAdd);
    if (m_pHandlersToRemove)
        tsValueArrayFree(m_pHandlersToRemove);

    m_pTargetedHandlers = new TSArray();
    m_pTargetedHandlers->initWithCapacity(8);
    m_pStandardHandlers = new TSArray();
    m_pStandardHandlers->initWithCapacity(4);
    m_pHandlersToAdd = new TSArray();
    m_pHandlersToAdd->initWithCapacity(8);
    m_pHandlersToRemove = tsValueArrayNew(8);

    m_bLocked = false;
    m_bToAdd = false;
    m_bToRemove = false;
    m_bToQuit = false;
    return true;
}

// Counts the handlers with a lower priority value and inserts at that index, which is the right
// place only because the array is already sorted. With priorities -128, 0, 0 present, a new 0 gets
// index 1 and lands ahead of its equals, while a new 5 gets index 3. The loop does not stop at the
// first higher value, because the same delegate may sit further back.
void TSTouchDispatcher::insertHandlerByPriority(TSTouchHandler* handler, TSArray* array)
{
    unsigned int index = 0;
    for (TSObject* object : *array) {
        auto* existing = static_cast<TSTouchHandler*>(object);
        if (!existing)
            break;
        if (existing->getPriority() < handler->getPriority())
            ++index;
        if (existing->getDelegate() == handler->getDelegate())
            return; // already registered: the first registration stays
    }
    array->insertObject(handler, index);
}

void TSTouchDispatcher::addStandardDelegate(TSTouchDelegate* delegate, int priority)
{
    addHandler(TSStandardTouchHandler::create(delegate, priority), m_pStandardHandlers);
}

void TSTouchDispatcher::addTargetedDelegate(TSTouchDelegate* delegate, int priority, bool swallowsTouches)
{
    addHandler(TSTargetedTouchHandler::create(delegate, priority, swallowsTouches), m_pTargetedHandlers);
}

void TSTouchDispatcher::addHandler(TSTouchHandler* handler, TSArray* handlers)
{
    if (!m_bLocked) {
        insertHandlerByPriority(handler, handlers);
        return;
    }
    // During a dispatch: re-adding a delegate queued for removal cancels the removal.
    TSTouchDelegate* delegate = handler->getDelegate();
    if (tsValueArrayContainsValue(m_pHandlersToRemove, delegate)) {
        tsValueArrayRemoveValue(m_pHandlersToRemove, delegate);
        return;
    }
    // The array being walked stays as it is; a handler queued here first sees the touch set after
    // the current one.
    m_pHandlersToAdd->addObject(handler);
    m_bToAdd = true;
}

// Looks in both lists, because the duplicate check on insertion covers one list only and a
// delegate may have a handler in each.
void TSTouchDispatcher::removeDelegateNow(TSTouchDelegate* delegate)
{
    if (TSTouchHandler* handler = findHandler(m_pStandardHandlers, delegate))
        m_pStandardHandlers->removeObject(handler);
    if (TSTouchHandler* handler = findHandler(m_pTargetedHandlers, delegate))
        m_pTargetedHandlers->removeObject(handler);
}

// Outside a dispatch the handlers go at once. During one they stay in their lists until the walk
// ends, which keeps its indexes valid, so the delegate can still be called for the current touch
// set.
void TSTouchDispatcher::removeDelegate(TSTouchDelegate* delegate)
{
    if (!delegate)
        return;
    if (!m_bLocked) {
        removeDelegateNow(delegate);
        return;
    }
    if (TSTouchHandler* queued = findHandler(m_pHandlersToAdd, delegate))
        m_pHandlersToAdd->removeObject(queued);
    // A delegate that was registered before its queued re-add must still go:
    // cancelling the add alone would leave the old handler live. One with no
    // handler has nothing to remove, and a queued removal would swallow its
    // next registration in this dispatch.
    if (!findHandler(m_pStandardHandlers, delegate) && !findHandler(m_pTargetedHandlers, delegate))
        return;
    if (!tsValueArrayContainsValue(m_pHandlersToRemove, delegate))
        tsValueArrayAppendValueWithResize(m_pHandlersToRemove, delegate);
    m_bToRemove = true;
}

void TSTouchDispatcher::removeAllDelegates()
{
    if (m_bLocked) {
        // The handlers stay registered for the rest of the walk; dispatchTouches calls this method
        // again after unlocking.
        m_bToQuit = true;
        return;
    }
    m_pStandardHandlers->removeAllObjects();
    m_pTargetedHandlers->removeAllObjects();
}

// Compares delegate addresses from the front; a null array counts as empty.
TSTouchHandler* TSTouchDispatcher::findHandler(TSArray* array, TSTouchDelegate* delegate)
{
    if (!array)
        return nullptr;
    for (TSObject* object : *array) {
        auto* handler = static_cast<TSTouchHandler*>(object);
        if (handler && handler->getDelegate() == delegate)
            return handler;
    }
    return nullptr;
}

// The targeted list comes first, so a delegate present in both lists yields its targeted handler.
TSTouchHandler* TSTouchDispatcher::findHandler(TSTouchDelegate* delegate)
{
    if (TSTouchHandler* handler = findHandler(m_pTargetedHandlers, delegate))
        return handler;
    return findHandler(m_pStandardHandlers, delegate);
}

// Offers each touch to the targeted handlers, passes what is left to the standard ones, then
// applies the queued changes. For example, with touches A and B and a swallowing handler that
// claims only A, the standard handlers get a set holding just B; if it claims both, they are not
// called at all.
void TSTouchDispatcher::dispatchTouches(TSSet* touches, TSEvent* event, unsigned int phase)
{
    m_bLocked = true;

    const unsigned int targetedCount = m_pTargetedHandlers->count();
    const unsigned int standardCount = m_pStandardHandlers->count();
    // Swallowed touches are taken out of a copy, because the caller's set is being iterated in the
    // loop below. With only one kind of handler present nothing needs taking out, and the caller's
    // set is used directly.
    const bool needsCopy = targetedCount > 0 && standardCount > 0;
    TSSet* rest = needsCopy ? touches->mutableCopy() : touches;

    if (targetedCount > 0) {
        for (TSObject* object : *touches) {
            auto* touch = static_cast<TSTouch*>(object);
            // Walk by index: the array does not change while locked.
            for (unsigned int i = 0; i < m_pTargetedHandlers->count(); ++i) {
                auto* handler = static_cast<TSTargetedTouchHandler*>(m_pTargetedHandlers->objectAtIndex(i));
                if (!handler)
                    break;
                TSTouchDelegate* delegate = handler->getDelegate();
                TSSet* claimed = handler->getClaimedTouches();
                bool claimedNow = false;
                // A claim is made only in this phase. A handler that returns false here gets no
                // move, end or cancel for the touch.
                if (phase == kTouchPhaseBegan) {
                    claimedNow = delegate->tsTouchBegan(touch, event);
                    if (claimedNow)
                        claimed->addObject(touch);
                } else if (claimed->containsObject(touch)) {
                    claimedNow = true;
                    switch (phase) {
                    case kTouchPhaseMoved:
                        delegate->tsTouchMoved(touch, event);
                        break;
                    case kTouchPhaseEnded:
                        delegate->tsTouchEnded(touch, event);
                        // The claim ends with the touch; if it stayed, a later event of the same
                        // touch object would reach this delegate without a new began.
                        claimed->removeObject(touch);
                        break;
                    case kTouchPhaseCancelled:
                        delegate->tsTouchCancelled(touch, event);
                        claimed->removeObject(touch);
                        break;
                    default:
                        break;
                    }
                }
                // Tested in every phase, not only at began, so the moves and the end of a
                // swallowed touch are also kept from the handlers after this one.
                if (claimedNow && handler->isSwallowsTouches()) {
                    if (needsCopy)
                        rest->removeObject(touch);
                    break;
                }
            }
        }
    }

    if (standardCount > 0 && rest->count() > 0) {
        // The standard handlers share one set and none of them can claim from it, so each is
        // called whatever the others did.
        for (unsigned int i = 0; i < m_pStandardHandlers->count(); ++i) {
            auto* handler = static_cast<TSTouchHandler*>(m_pStandardHandlers->objectAtIndex(i));
            if (!handler)
                break;
            TSTouchDelegate* delegate = handler->getDelegate();
            switch (phase) {
            case kTouchPhaseBegan:
                delegate->tsTouchesBegan(rest, event);
                break;
            case kTouchPhaseMoved:
                delegate->tsTouchesMoved(rest, event);
                break;
            case kTouchPhaseEnded:
                delegate->tsTouchesEnded(rest, event);
                break;
            case kTouchPhaseCancelled:
                delegate->tsTouchesCancelled(rest, event);
                break;
            default:
                break;
            }
        }
    }

    if (needsCopy)
        rest->release();

    // Cleared before the queues are worked off, since removeAllDelegates below would otherwise
    // only set its flag again.
    m_bLocked = false;
    if (m_bToRemove) {
        m_bToRemove = false;
        for (unsigned int i = 0; i < m_pHandlersToRemove->num; ++i)
            removeDelegateNow(static_cast<TSTouchDelegate*>(m_pHandlersToRemove->arr[i]));
        tsValueArrayRemoveAllValues(m_pHandlersToRemove);
    }
    if (m_bToAdd) {
        m_bToAdd = false;
        for (TSObject* object : *m_pHandlersToAdd) {
            auto* handler = static_cast<TSTouchHandler*>(object);
            if (!handler)
                break;
            // The queue does not record which list a handler was meant for, so its type decides.
            // Insertion repeats the duplicate check, so a delegate queued twice for one list is
            // inserted once.
            if (dynamic_cast<TSTargetedTouchHandler*>(handler))
                insertHandlerByPriority(handler, m_pTargetedHandlers);
            else
                insertHandlerByPriority(handler, m_pStandardHandlers);
        }
        m_pHandlersToAdd->removeAllObjects();
    }
    // Comes last, so it also clears the handlers just added from the queue.
    if (m_bToQuit) {
        m_bToQuit = false;
        removeAllDelegates();
    }
}

// A set that arrives while dispatching is off is dropped, not kept for later.
void TSTouchDispatcher::touchesBegan(TSSet* touches, TSEvent* event)
{
    if (m_bDispatchEvents)
        dispatchTouches(touches, event, kTouchPhaseBegan);
}

void TSTouchDispatcher::touchesMoved(TSSet* touches, TSEvent* event)
{
    if (m_bDispatchEvents)
        dispatchTouches(touches, event, kTouchPhaseMoved);
}

void TSTouchDispatcher::touchesEnded(TSSet* touches, TSEvent* event)
{
    if (m_bDispatchEvents)
        dispatchTouches(touches, event, kTouchPhaseEnded);
}

void TSTouchDispatcher::touchesCancelled(TSSet* touches, TSEvent* event)
{
    if (m_bDispatchEvents)
        dispatchTouches(touches, event, kTouchPhaseCancelled);
}

} // namespace tessera
