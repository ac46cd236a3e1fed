#ifndef TESSERA_ACTIONS_TSACTIONINSTANT_H
#define TESSERA_ACTIONS_TSACTIONINSTANT_H

#include <cstdint>

#include "actions/TSAction.h"
#include "core/TSTypeInfo.h"

namespace tessera {

/** A member function of a `TSObject` subclass taking nothing. */
typedef void (TSObject::*CallFuncSelector)();
/** A member function of a `TSObject` subclass taking the node an action runs on. */
typedef void (TSObject::*CallFuncNSelector)(TSNode*);

/**
 * An action without duration: done from the start, it does its work in its
 * first step (`update(1)`) and is then stopped and dropped by the manager.
 * An instant action is its own reverse.
 */
class TSActionInstant : public TSFiniteTimeAction {
public:
    TSObject* copyWithZone(CopyZone* zone) override;
    bool isDone() override;
    void step(float dt) override;
    void update(float time) override;
    TSFiniteTimeAction* reverse() override;
};

/** An empty action of no duration; pads a sequence or spawn of one action. */
class ExtraAction : public TSFiniteTimeAction {
public:
    static ExtraAction* create();

    /** Always a brand-new ExtraAction; the tag is not carried over. */
    TSObject* copyWithZone(CopyZone* zone) override;
    TSFiniteTimeAction* reverse() override;
    void update(float time) override;
    void step(float dt) override;
};

/**
 * Calls a member function of a retained object when run. The object stays
 * alive as long as the action (and each of its copies) does.
 */
class TSCallFunc : public TSActionInstant {
public:
    TSCallFunc();
    ~TSCallFunc() override;

    static TSCallFunc* create(TSObject* selectorTarget, CallFuncSelector selector);

    TSObject* copyWithZone(CopyZone* zone) override;
    /** Runs the callback: once per step. */
    void update(float time) override;

    /** Retains `selectorTarget` and releases the one held before. */
    virtual bool initWithTarget(TSObject* selectorTarget);
    virtual void execute();

protected:
    TSObject* m_selectorTarget;
    /** Script callback handle; 0 when none (always, no script engine is installed). */
    int m_scriptHandler;
    CallFuncSelector m_callFunc;
    CallFuncNSelector m_callFuncN;
};

/** Like `TSCallFunc`, but the callback receives the node the action runs on. */
class TSCallFuncN : public TSCallFunc, public TypeInfo {
public:
    static TSCallFuncN* create(TSObject* selectorTarget, CallFuncNSelector selector);

    TSObject* copyWithZone(CopyZone* zone) override;
    void execute() override;

    /** The class id, computed once from the type name of `TSCallFunc`. */
    uint32_t getClassTypeInfo() override;
    virtual bool initWithTarget(TSObject* selectorTarget, CallFuncNSelector selector);
    using TSCallFunc::initWithTarget;
};

} // namespace tessera

#endif
