#ifndef TESSERA_TOUCH_DISPATCHER_TSTOUCHHANDLER_H
#define TESSERA_TOUCH_DISPATCHER_TSTOUCHHANDLER_H

#include "base/TSObject.h"
#include "touch_dispatcher/TSTouchDelegateProtocol.h"

namespace tessera {

class TSSet;

/** One registration of a touch delegate; keeps the delegate's object alive. */
class TSTouchHandler : public TSObject {
public:
    ~TSTouchHandler() override;

    /** Stores the delegate (retaining its object) and the priority; true. */
    virtual bool initWithDelegate(TSTouchDelegate* delegate, int priority);

    TSTouchDelegate* getDelegate() const { return m_pDelegate; }
    /** Lower values are served first. */
    int getPriority() const { return m_nPriority; }
    int getEnabledSelectors() const { return m_nEnabledSelectors; }
    void setEnabledSelectors(int value) { m_nEnabledSelectors = value; }

protected:
    TSTouchHandler() = default;

    TSTouchDelegate* m_pDelegate = nullptr;
    int m_nPriority = 0;
    int m_nEnabledSelectors = 0;
};

/** A handler that receives whole touch sets. */
class TSStandardTouchHandler : public TSTouchHandler {
public:
    /** A new handler, autoreleased. */
    static TSStandardTouchHandler* create(TSTouchDelegate* delegate, int priority);
};

/**
 * A handler that receives one touch at a time, claims touches at their
 * began and may swallow them.
 */
class TSTargetedTouchHandler : public TSTouchHandler {
public:
    ~TSTargetedTouchHandler() override;

    /** A new handler, autoreleased. */
    static TSTargetedTouchHandler* create(TSTouchDelegate* delegate, int priority, bool swallowsTouches);

    bool initWithDelegate(TSTouchDelegate* delegate, int priority, bool swallowsTouches);

    bool isSwallowsTouches() const { return m_bSwallowsTouches; }
    void setSwallowsTouches(bool swallows) { m_bSwallowsTouches = swallows; }
    /** The touches claimed at their began whose end or cancel has not come yet. */
    TSSet* getClaimedTouches() const { return m_pClaimedTouches; }

private:
    using TSTouchHandler::initWithDelegate;

    bool m_bSwallowsTouches = false;
    TSSet* m_pClaimedTouches = nullptr;
};

} // namespace tessera

#endif
