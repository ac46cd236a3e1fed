#ifndef TESSERA_STUDIO_COMPONENTS_TSINPUTDELEGATE_H
#define TESSERA_STUDIO_COMPONENTS_TSINPUTDELEGATE_H

#include "input/TSAccelerometerDelegate.h"
#include "input/TSKeypadDelegate.h"
#include "input/TSTouchDelegateProtocol.h"

namespace tessera {
namespace extension {

/**
 * Lets an object that is not a layer take touches, accelerometer samples
 * and the keypad's keys: one switch per kind, each registering the object
 * with the director's dispatcher for it when turned on and removing it when
 * turned off. All start off. Implementers also derive from TSObject (the
 * touch and keypad dispatchers keep it alive while it is registered).
 * Main thread only.
 */
class TSInputDelegate : public TSTouchDelegate, public TSAccelerometerDelegate, public TSKeypadDelegate {
public:
    TSInputDelegate();
    /** Stops being the accelerometer's delegate: nothing keeps pointing at a delegate that is gone. */
    ~TSInputDelegate() override;

    /** Claims every touch offered one by one. */
    bool tsTouchBegan(TSTouch* touch, TSEvent* event) override;
    void tsTouchMoved(TSTouch* touch, TSEvent* event) override;
    void tsTouchEnded(TSTouch* touch, TSEvent* event) override;
    void tsTouchCancelled(TSTouch* touch, TSEvent* event) override;
    void tsTouchesBegan(TSSet* touches, TSEvent* event) override;
    void tsTouchesMoved(TSSet* touches, TSEvent* event) override;
    void tsTouchesEnded(TSSet* touches, TSEvent* event) override;
    void tsTouchesCancelled(TSSet* touches, TSEvent* event) override;
    void didAccelerate(TSAcceleration* acceleration) override;

    virtual bool isTouchEnabled() const;
    /**
     * All at once (the default mode): a standard delegate at priority 0;
     * one by one: a targeted delegate at the touch priority that swallows
     * the touches it claims.
     */
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const;
    /** On, this object becomes the accelerometer's delegate; off, it stops being it. */
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeypadEnabled() const;
    virtual void setKeypadEnabled(bool enabled);
    /** A TouchesMode; while touch is on the registration follows it at once. */
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const;
    /** Used one by one; while touch is on the registration follows it at once. */
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const;

protected:
    /** Turns all three switches off. */
    void turnInputOff();

private:
    TSInputDelegate(const TSInputDelegate&) = delete;
    TSInputDelegate& operator=(const TSInputDelegate&) = delete;

    /** Registers or removes with the touch dispatcher after a change of mode or priority. */
    void reregisterTouches();

    bool m_touchEnabled;
    bool m_accelerometerEnabled;
    bool m_keypadEnabled;
    int m_touchPriority;
    int m_touchMode;
};

} // namespace extension
} // namespace tessera

#endif
