/*
 * Takes touch sets from the view, offers them touch by touch to the targeted handlers and then, as
 * a set, to the standard ones. A claim made at began is kept in the handler's own claimed set,
 * which decides who hears of that touch's later phases. During a dispatch, registration changes go
 * to an add queue, a remove queue and a quit flag, and the outermost dispatch applies them at its
 * end. The lists and queues are created by init, which must run before a delegate is added.
 */
#include "input/TSTouchDispatcher.h"

#include "core/TSArray.h"
#include "core/TSSet.h"
#include "input/TSTouch.h"
#include "input/TSTouchHandler.h"

namespace tessera {

TSTouchDispatcher::~TSTouchDispatcher()
{
    TS_SAFE_RELEASE(m_targetedHandlers);
    TS_SAFE_RELEASE(m_standardHandlers);
    TS_SAFE_RELEASE(m_handlersToAdd);
    if (m_handlersToRemove)
        tsValueArrayFree(m_handlersToRemove);
}

bool TSTouchDispatcher::init()
{
    // The field is false by default, and that makes the phase methods drop touch sets that arrive
    // before init has built the lists.
    m_dispatchEvents = true;
    // Releasing first lets init run again without leaking the old lists; their registrations are
    // lost. It must not run from a callback, because the dispatch under way is still walking these
    // arrays.
    TS_SAFE_RELEASE(m_targetedHandlers);
    TS_SAFE_RELEASE(m_standardHandlers);
    TS_SAFE_RELEASE(m_handlersToAdd);
    if (m_handlersToRemove)
        tsValueArrayFree(m_handlersToRemove);

    m_targetedHandlers = new TSArray();
    m_targetedHandlers->initWithCapacity(8);
    m_standardHandlers = new TSArray();
    m_standardHandlers->initWithCapacity(4);
    m_handlersToAdd = new TSArray();
    m_handlersToAdd->initWithCapacity(8);
    m_handlersToRemove = tsValueArrayNew(8);

    m_locked = false;
    m_dispatchDepth = 0;
    m_toAdd = false;
    m_toRemove = false;
    m_toQuit = false;
    return true;
}

void TSTouchDispatcher::insertHandlerByPriority(TSTouchHandler* handler, TSArray* array)
{
    // The array is kept in ascending priority, so the number of handlers with a lower value is the
    // insert position. With -128, 0, 0 present, a new 0 counts one and goes to index 1, ahead of
    // the older zeros.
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
    // Inserting waits until the whole list has been seen, so a delegate already present at a
    // different priority is found too.
    array->insertObject(handler, index);
}

void TSTouchDispatcher::addStandardDelegate(TSTouchDelegate* delegate, int priority)
{
    addHandler(TSStandardTouchHandler::create(delegate, priority), m_standardHandlers);
}

void TSTouchDispatcher::addTargetedDelegate(TSTouchDelegate* delegate, int priority, bool swallowsTouches)
{
    addHandler(TSTargetedTouchHandler::create(delegate, priority, swallowsTouches), m_targetedHandlers);
}

void TSTouchDispatcher::addHandler(TSTouchHandler* handler, TSArray* handlers)
{
    if (!m_locked) {
        insertHandlerByPriority(handler, handlers);
        return;
    }
    // During a dispatch: re-adding a delegate queued for removal cancels the
    // removal. The delegate has been away all the same (a layer or menu that
    // left and came back has reset itself), so like a new registration its
    // handler follows none of the touches claimed before.
    TSTouchDelegate* delegate = handler->getDelegate();
    if (tsValueArrayContainsValue(m_handlersToRemove, delegate)) {
        tsValueArrayRemoveValue(m_handlersToRemove, delegate);
        if (TSTouchHandler* kept = findHandler(m_targetedHandlers, delegate)) {
            TSSet* claimed = static_cast<TSTargetedTouchHandler*>(kept)->getClaimedTouches();
            // The first element is fetched afresh after each removal, so no iterator is used past
            // a change to the set.
            while (claimed->count() > 0)
                claimed->removeObject(*claimed->begin());
        }
        return;
    }
    m_handlersToAdd->addObject(handler);
    m_toAdd = true;
}

void TSTouchDispatcher::removeDelegateNow(TSTouchDelegate* delegate)
{
    // A delegate can sit in both lists, because the duplicate test looks only at the list being
    // inserted into. Both are therefore searched.
    if (TSTouchHandler* handler = findHandler(m_standardHandlers, delegate))
        m_standardHandlers->removeObject(handler);
    if (TSTouchHandler* handler = findHandler(m_targetedHandlers, delegate))
        m_targetedHandlers->removeObject(handler);
}

void TSTouchDispatcher::removeDelegate(TSTouchDelegate* delegate)
{
    if (!delegate)
        return;
    if (!m_locked) {
        removeDelegateNow(delegate);
        return;
    }
    if (TSTouchHandler* queued = findHandler(m_handlersToAdd, delegate))
        m_handlersToAdd->removeObject(queued);
    // A delegate that was registered before its queued re-add must still go:
    // cancelling the add alone would leave the old handler live. One with no
    // handler has nothing to remove, and a queued removal would swallow its
    // next registration in this dispatch.
    if (!findHandler(m_standardHandlers, delegate) && !findHandler(m_targetedHandlers, delegate))
        return;
    // One entry is enough, since removeDelegateNow clears the delegate from both lists.
    if (!tsValueArrayContainsValue(m_handlersToRemove, delegate))
        tsValueArrayAppendValueWithResize(m_handlersToRemove, delegate);
    m_toRemove = true;
}

void TSTouchDispatcher::removeAllDelegates()
{
    // Emptying the lists now would pull handlers out from under the running loops, so only the
    // wish is recorded.
    if (m_locked) {
        m_toQuit = true;
        return;
    }
    m_standardHandlers->removeAllObjects();
    m_targetedHandlers->removeAllObjects();
}

TSTouchHandler* TSTouchDispatcher::findHandler(TSArray* array, TSTouchDelegate* delegate)
{
    // Before init the lists are null, and a search then finds nothing.
    if (!array)
        return nullptr;
    for (TSObject* object : *array) {
        auto* handler = static_cast<TSTouchHandler*>(object);
        if (handler && handler->getDelegate() == delegate)
            return handler;
    }
    return nullptr;
}

TSTouchHandler* TSTouchDispatcher::findHandler(TSTouchDelegate* delegate)
{
    // For a delegate in both lists the targeted handler is the one returned.
    if (TSTouchHandler* handler = findHandler(m_targetedHandlers, delegate))
        return handler;
    return findHandler(m_standardHandlers, delegate);
}

// Suppose touches A and B begin and a swallowing targeted handler claims A: the standard handlers
// get only B. When both move, A is found in the claimed set and swallowed again, so the standard
// handlers still see B alone, until A has ended or been cancelled.
void TSTouchDispatcher::dispatchTouches(TSSet* touches, TSEvent* event, unsigned int phase)
{
    // A callback may dispatch again (cancelling other touches, say): the
    // handlers stay as they are until the outermost dispatch ends.
    ++m_dispatchDepth;
    m_locked = true;

    const unsigned int targetedCount = m_targetedHandlers->count();
    const unsigned int standardCount = m_standardHandlers->count();
    // A copy is needed only when both kinds of handler exist: without standard handlers nobody
    // reads the remainder, and without targeted ones nothing is taken out. It also keeps removals
    // away from the set that the loop below is walking.
    const bool needsCopy = targetedCount > 0 && standardCount > 0;
    TSSet* rest = needsCopy ? touches->mutableCopy() : touches;

    if (targetedCount > 0) {
        for (TSObject* object : *touches) {
            auto* touch = static_cast<TSTouch*>(object);
            // Walk by index: the array does not change while any dispatch runs.
            for (unsigned int i = 0; i < m_targetedHandlers->count(); ++i) {
                auto* handler = static_cast<TSTargetedTouchHandler*>(m_targetedHandlers->objectAtIndex(i));
                if (!handler)
                    break;
                TSTouchDelegate* delegate = handler->getDelegate();
                TSSet* claimed = handler->getClaimedTouches();
                bool claimedNow = false;
                // Began is the only phase that asks the delegate. One that returned false is not
                // in the claimed set and hears nothing further of this touch here.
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
                        // The claim ends, but claimedNow stays true, so a swallowing handler
                        // withholds this last phase from the others as well.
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
                // A claim without swallowing lets the touch go on to the next targeted handler, so
                // several may claim the same touch.
                if (claimedNow && handler->isSwallowsTouches()) {
                    if (needsCopy)
                        rest->removeObject(touch);
                    break;
                }
            }
        }
    }

    // When every touch was swallowed, the standard handlers are not called with an empty set.
    if (standardCount > 0 && rest->count() > 0) {
        for (unsigned int i = 0; i < m_standardHandlers->count(); ++i) {
            auto* handler = static_cast<TSTouchHandler*>(m_standardHandlers->objectAtIndex(i));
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

    // Only the copy belongs to this method; otherwise rest is the caller's own set.
    if (needsCopy)
        rest->release();

    // A nested dispatch returns here still locked, since the outer one is in the middle of its
    // lists.
    if (--m_dispatchDepth > 0)
        return;
    // Unlocked before the queues are applied, because removeAllDelegates below would otherwise
    // just set m_toQuit again and clear nothing.
    m_locked = false;
    if (m_toRemove) {
        m_toRemove = false;
        for (unsigned int i = 0; i < m_handlersToRemove->num; ++i)
            removeDelegateNow(static_cast<TSTouchDelegate*>(m_handlersToRemove->arr[i]));
        tsValueArrayRemoveAllValues(m_handlersToRemove);
    }
    if (m_toAdd) {
        m_toAdd = false;
        for (TSObject* object : *m_handlersToAdd) {
            auto* handler = static_cast<TSTouchHandler*>(object);
            if (!handler)
                break;
            // Both kinds share one queue, so the handler's type picks its list. Duplicates are
            // refused here, at insertion, not when they are queued.
            if (dynamic_cast<TSTargetedTouchHandler*>(handler))
                insertHandlerByPriority(handler, m_targetedHandlers);
            else
                insertHandlerByPriority(handler, m_standardHandlers);
        }
        m_handlersToAdd->removeAllObjects();
    }
    // Coming last, this also clears the handlers just taken from the add queue.
    if (m_toQuit) {
        m_toQuit = false;
        removeAllDelegates();
    }
}

void TSTouchDispatcher::touchesBegan(TSSet* touches, TSEvent* event)
{
    // Tested once per set: switching dispatching off in a callback stops later sets, not the one
    // being delivered.
    if (m_dispatchEvents)
        dispatchTouches(touches, event, kTouchPhaseBegan);
}

void TSTouchDispatcher::touchesMoved(TSSet* touches, TSEvent* event)
{
    if (m_dispatchEvents)
        dispatchTouches(touches, event, kTouchPhaseMoved);
}

void TSTouchDispatcher::touchesEnded(TSSet* touches, TSEvent* event)
{
    if (m_dispatchEvents)
        dispatchTouches(touches, event, kTouchPhaseEnded);
}

void TSTouchDispatcher::touchesCancelled(TSSet* touches, TSEvent* event)
{
    if (m_dispatchEvents)
        dispatchTouches(touches, event, kTouchPhaseCancelled);
}

} // namespace tessera
