#ifndef TESSERA_TOUCH_DISPATCHER_TSTOUCHDELEGATEPROTOCOL_H
#define TESSERA_TOUCH_DISPATCHER_TSTOUCHDELEGATEPROTOCOL_H

namespace tessera {

class TSEvent;
class TSSet;
class TSTouch;

/** The phase of a touch set handed to the dispatcher. */
enum TouchPhase {
    kTouchPhaseBegan = 0,
    kTouchPhaseMoved = 1,
    kTouchPhaseEnded = 2,
    kTouchPhaseCancelled = 3,
};

/**
 * Receives touches from the touch dispatcher. Targeted handlers get the
 * one-touch operations (a began returning true claims the touch), standard
 * handlers the set operations. Implementers also derive from TSObject, which
 * the dispatcher retains while the delegate is registered.
 */
class TSTouchDelegate {
public:
    TSTouchDelegate() = default;
    virtual ~TSTouchDelegate() = default;

    virtual bool tsTouchBegan(TSTouch* touch, TSEvent* event)
    {
        (void)touch;
        (void)event;
        return false;
    }
    virtual void tsTouchMoved(TSTouch* touch, TSEvent* event)
    {
        (void)touch;
        (void)event;
    }
    virtual void tsTouchEnded(TSTouch* touch, TSEvent* event)
    {
        (void)touch;
        (void)event;
    }
    virtual void tsTouchCancelled(TSTouch* touch, TSEvent* event)
    {
        (void)touch;
        (void)event;
    }

    virtual void tsTouchesBegan(TSSet* touches, TSEvent* event)
    {
        (void)touches;
        (void)event;
    }
    virtual void tsTouchesMoved(TSSet* touches, TSEvent* event)
    {
        (void)touches;
        (void)event;
    }
    virtual void tsTouchesEnded(TSSet* touches, TSEvent* event)
    {
        (void)touches;
        (void)event;
    }
    virtual void tsTouchesCancelled(TSSet* touches, TSEvent* event)
    {
        (void)touches;
        (void)event;
    }
};

/** A delegate served one touch at a time; began returns false (not claimed) by default. */
class TSTargetedTouchDelegate : public TSTouchDelegate {
public:
    bool tsTouchBegan(TSTouch* touch, TSEvent* event) override
    {
        (void)touch;
        (void)event;
        return false;
    }
    void tsTouchMoved(TSTouch* touch, TSEvent* event) override
    {
        (void)touch;
        (void)event;
    }
    void tsTouchEnded(TSTouch* touch, TSEvent* event) override
    {
        (void)touch;
        (void)event;
    }
    void tsTouchCancelled(TSTouch* touch, TSEvent* event) override
    {
        (void)touch;
        (void)event;
    }
};

} // namespace tessera

#endif
