#ifndef TESSERA_KEYPAD_DISPATCHER_TSKEYPADDELEGATE_H
#define TESSERA_KEYPAD_DISPATCHER_TSKEYPADDELEGATE_H

#include "core/TSObject.h"

namespace tessera {

/** Hears the hardware back and menu keys. Implementers also derive from TSObject. */
class TSKeypadDelegate {
public:
    virtual void keyBackClicked() {}
    virtual void keyMenuClicked() {}

protected:
    // Delegates are never deleted through this interface.
    ~TSKeypadDelegate() = default;
};

/** One registration of a keypad delegate; keeps the delegate's object alive. */
class TSKeypadHandler : public TSObject {
public:
    ~TSKeypadHandler() override;

    /** A new handler for `delegate`, autoreleased. */
    static TSKeypadHandler* create(TSKeypadDelegate* delegate);

    virtual bool initWithDelegate(TSKeypadDelegate* delegate);
    TSKeypadDelegate* getDelegate() const { return m_delegate; }

private:
    TSKeypadDelegate* m_delegate = nullptr;
};

} // namespace tessera

#endif
