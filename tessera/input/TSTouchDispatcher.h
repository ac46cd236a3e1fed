#ifndef TESSERA_TOUCH_DISPATCHER_TSTOUCHDISPATCHER_H
#define TESSERA_TOUCH_DISPATCHER_TSTOUCHDISPATCHER_H

#include "core/TSObject.h"
#include "core/tsObjectArray.h"
#include "input/EGLTouchDelegate.h"
#include "input/TSTouchDelegateProtocol.h"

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
 * applied when it ends (the outermost one, when a callback dispatches again).
 */
class TSTouchDispatcher : public TSObject, public EGLTouchDelegate {
public:
    TSTouchDispatcher() = default;
    ~TSTouchDispatcher() override;
    TSTouchDispatcher(const TSTouchDispatcher&) = delete;
    TSTouchDispatcher& operator=(const TSTouchDispatcher&) = delete;

    bool init();

    bool isDispatchEvents() const { return m_dispatchEvents; }
    /** When false, incoming touch sets are ignored. */
    void setDispatchEvents(bool dispatchEvents) { m_dispatchEvents = dispatchEvents; }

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

    TSArray* getTargetedHandlers() const { return m_targetedHandlers; }
    TSArray* getStandardHandlers() const { return m_standardHandlers; }
    bool isLocked() const { return m_locked; }

protected:
    void insertHandlerByPriority(TSTouchHandler* handler, TSArray* array);
    void addHandler(TSTouchHandler* handler, TSArray* handlers);
    void removeDelegateNow(TSTouchDelegate* delegate);
    static TSTouchHandler* findHandler(TSArray* array, TSTouchDelegate* delegate);

    TSArray* m_targetedHandlers = nullptr;
    TSArray* m_standardHandlers = nullptr;
    /** True while a dispatch runs. */
    bool m_locked = false;
    /** Dispatches under way, counting those started from callbacks. */
    unsigned int m_dispatchDepth = 0;
    bool m_toAdd = false;
    bool m_toRemove = false;
    TSArray* m_handlersToAdd = nullptr;
    tsValueArray* m_handlersToRemove = nullptr;
    bool m_toQuit = false;
    bool m_dispatchEvents = false;
};

} // namespace tessera

#endif
