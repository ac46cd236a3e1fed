#ifndef TESSERA_TOUCH_DISPATCHER_EGLTOUCHDELEGATE_H
#define TESSERA_TOUCH_DISPATCHER_EGLTOUCHDELEGATE_H

namespace tessera {

class TSSet;
/** Opaque event passed along with touches; the platform passes null. */
class TSEvent;

/** What the GL view hands its touch sets to (the touch dispatcher). */
class EGLTouchDelegate {
public:
    virtual void touchesBegan(TSSet* touches, TSEvent* event) = 0;
    virtual void touchesMoved(TSSet* touches, TSEvent* event) = 0;
    virtual void touchesEnded(TSSet* touches, TSEvent* event) = 0;
    virtual void touchesCancelled(TSSet* touches, TSEvent* event) = 0;

    virtual ~EGLTouchDelegate() = default;
};

} // namespace tessera

#endif
