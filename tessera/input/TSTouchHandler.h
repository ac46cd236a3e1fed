#ifndef TESSERA_TOUCH_DISPATCHER_TSTOUCHHANDLER_H
#define TESSERA_TOUCH_DISPATCHER_TSTOUCHHANDLER_H

#include "core/TSObject.h"
#include "input/TSTouchDelegateProtocol.h"

namespace tessera {

class TSSet;

/** One registration of a touch delegate; keeps the delegate's object alive. */
class TSTouchHandler : public TSObject {
public:
    ~TSTouchHandler() override;

    /** Stores the delegate (retaining its object) and the priority; true. */
    virtual bool initWithDelegate(TSTouchDelegate* delegate, int priority);

    TSTouchDelegate* getDelegate() const { return m_delegate; }
    /** Lower values are served first. */
    int getPriority() const { return m_priority; }
    int getEnabledSelectors() const { return m_enabledSelectors; }
    void setEnabledSelectors(int value) { m_enabledSelectors = value; }

protected:
    TSTouchHandler() = default;

    TSTouchDelegate* m_delegate = nullptr;
    int m_priority = 0;
    int m_enabledSelectors = 0;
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

    bool isSwallowsTouches() const { return m_swallowsTouches; }
    void setSwallowsTouches(bool swallows) { m_swallowsTouches = swallows; }
    /** The touches claimed at their began whose end or cancel has not come yet. */
    TSSet* getClaimedTouches() const { return m_claimedTouches; }

private:
    using TSTouchHandler::initWithDelegate;

    bool m_swallowsTouches = false;
    TSSet* m_claimedTouches = nullptr;
};

} // namespace tessera

#endif
