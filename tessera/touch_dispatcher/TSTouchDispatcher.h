#ifndef TESSERA_TOUCH_DISPATCHER_TSTOUCHDISPATCHER_H
#define TESSERA_TOUCH_DISPATCHER_TSTOUCHDISPATCHER_H

#include "base/TSObject.h"
#include "base/tsObjectArray.h"
#include "touch_dispatcher/EGLTouchDelegate.h"
#include "touch_dispatcher/TSTouchDelegateProtocol.h"

namespace tessera {

class TSArray;
class TSTouchHandler;

/** The priority at which menus register: ahead of the game's layers (0). */
constexpr int kMenuHandlerPriority = -128;

/**
 * Routes the GL view's touch sets to registered delegates: targeted
 * handlers first, one touch at a time in priority order (lower first; among
 * equal priorities the most recently added first), claiming touches at their
 * began and optionally swallowing them; then standard handlers with the
 * touches that are left. Registrations made during a dispatch are queued and
 * applied when it ends.
 */
class TSTouchDispatcher : public TSObject, public EGLTouchDelegate {
public:
    TSTouchDispatcher() = default;
    ~TSTouchDispatcher() override;
    TSTouchDispatcher(const TSTouchDispatcher&) = delete;
    TSTouchDispatcher& operator=(const TSTouchDispatcher&) = delete;

    bool init();

    bool isDispatchEvents() const { return m_bDispatchEvents; }
    /** When false, incoming touch sets are ignored. */
    void setDispatchEvents(bool dispatchEvents) { m_bDispatchEvents = dispatchEvents; }

    /** Registers a delegate that receives touch sets; a second registration is ignored. */
    void addStandardDelegate(TSTouchDelegate* delegate, int priority);
    /** Registers a delegate that receives single touches; a second registration is ignored. */
    void addTargetedDelegate(TSTouchDelegate* delegate, int priority, bool swallowsTouches);
    void removeDelegate(TSTouchDelegate* delegate);
    void removeAllDelegates();

    /** The handler of `delegate` in either list, or null. */
    TSTouchHandler* findHandler(TSTouchDelegate* delegate);

    void touchesBegan(TSSet* touches, TSEvent* event) override;
    void touchesMoved(TSSet* touches, TSEvent* event) override;
    void touchesEnded(TSSet* touches, TSEvent* event) override;
    void touchesCancelled(TSSet* touches, TSEvent* event) override;

    /** Hands one touch set to the handlers. */
    void dispatchTouches(TSSet* touches, TSEvent* event, unsigned int phase);

    TSArray* getTargetedHandlers() const { return m_pTargetedHandlers; }
    TSArray* getStandardHandlers() const { return m_pStandardHandlers; }
    bool isLocked() const { return m_bLocked; }

protected:
    void insertHandlerByPriority(TSTouchHandler* handler, TSArray* array);
    void addHandler(TSTouchHandler* handler, TSArray* handlers);
    void removeDelegateNow(TSTouchDelegate* delegate);
    static TSTouchHandler* findHandler(TSArray* array, TSTouchDelegate* delegate);

    TSArray* m_pTargetedHandlers = nullptr;
    TSArray* m_pStandardHandlers = nullptr;
    bool m_bLocked = false;
    bool m_bToAdd = false;
    bool m_bToRemove = false;
    TSArray* m_pHandlersToAdd = nullptr;
    tsValueArray* m_pHandlersToRemove = nullptr;
    bool m_bToQuit = false;
    bool m_bDispatchEvents = false;
};

} // namespace tessera

#endif
