/*
 * Runs actions that do their work in a single step and, for the callback classes, call a member
 * function of a retained object. The step ignores the frame time and passes 1 to update, which the
 * callback classes turn into a call of the virtual execute. TSCallFuncN therefore replaces execute
 * alone to hand the node to its callback. The object, both selectors and the script handle are
 * stored in TSCallFunc, which also handles their release and copying.
 */
#include "actions/TSActionInstant.h"

#include "scene/TSNode.h"
#include "scene/TSScriptSupport.h"

namespace tessera {

// ---------------------------------------------------------------------------
// TSActionInstant

TSObject* TSActionInstant::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSActionInstant* copy = tsActionCopyTarget<TSActionInstant>(zone, scratch);
    TSFiniteTimeAction::copyWithZone(zone);
    return copy;
}

bool TSActionInstant::isDone()
{
    // This is true even before the first step, so whoever drives the action has to run it before
    // asking. TSSequence relies on the answer to avoid running an instant part twice.
    return true;
}

void TSActionInstant::step(float)
{
    update(1.0f);
}

void TSActionInstant::update(float) {}

TSFiniteTimeAction* TSActionInstant::reverse()
{
    // The copy comes back owned by the caller; autorelease hands that reference to the pool, as
    // the create functions do.
    return static_cast<TSFiniteTimeAction*>(copy()->autorelease());
}

// ---------------------------------------------------------------------------
// ExtraAction

ExtraAction* ExtraAction::create()
{
    auto* action = new ExtraAction();
    action->autorelease();
    return action;
}

TSObject* ExtraAction::copyWithZone(CopyZone*)
{
    // The zone is ignored, and unlike the result of create this object is not autoreleased: the
    // caller owns it.
    return new ExtraAction();
}

TSFiniteTimeAction* ExtraAction::reverse()
{
    return ExtraAction::create();
}

void ExtraAction::update(float) {}

void ExtraAction::step(float) {}

// ---------------------------------------------------------------------------
// TSCallFunc

TSCallFunc::TSCallFunc() : m_selectorTarget(nullptr), m_scriptHandler(0), m_callFunc(nullptr), m_callFuncN(nullptr)
{
}

TSCallFunc::~TSCallFunc()
{
    if (m_scriptHandler != 0) {
        if (ScriptEngineProtocol* engine = TSScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(m_scriptHandler);
    }
    TS_SAFE_RELEASE(m_selectorTarget);
}

TSCallFunc* TSCallFunc::create(TSObject* selectorTarget, CallFuncSelector selector)
{
    auto* action = new TSCallFunc();
    if (!action->initWithTarget(selectorTarget)) {
        delete action;
        return nullptr;
    }
    action->m_callFunc = selector;
    action->autorelease();
    return action;
}

bool TSCallFunc::initWithTarget(TSObject* selectorTarget)
{
    // Retaining first keeps the object alive when the same one is passed again and this action
    // holds its last reference. Null is accepted and clears the target.
    TS_SAFE_RETAIN(selectorTarget);
    TS_SAFE_RELEASE(m_selectorTarget);
    m_selectorTarget = selectorTarget;
    return true;
}

TSObject* TSCallFunc::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSCallFunc* copy = tsActionCopyTarget<TSCallFunc>(zone, scratch);
    TSActionInstant::copyWithZone(zone);
    copy->initWithTarget(m_selectorTarget);
    copy->m_callFunc = m_callFunc;
    copy->m_callFuncN = m_callFuncN;
    // The copy needs a handle of its own because each destructor removes the handle it holds. With
    // a shared one, the first action destroyed would take the script callback away from the other.
    // Without an engine the copy's handle stays 0.
    if (m_scriptHandler > 0) {
        if (ScriptEngineProtocol* engine = TSScriptEngineManager::sharedManager()->getScriptEngine())
            copy->m_scriptHandler = engine->reallocateScriptHandler(m_scriptHandler);
    }
    return copy;
}

void TSCallFunc::update(float)
{
    execute();
}

void TSCallFunc::execute()
{
    // A selector that is set needs an object that is not null, since calling through a null
    // pointer is undefined. The script handle is read after the call, so the action must outlive
    // its own callback.
    const CallFuncSelector selector = m_callFunc;
    TSObject* object = m_selectorTarget;
    if (selector)
        (object->*selector)();
    if (m_scriptHandler != 0) {
        if (ScriptEngineProtocol* engine = TSScriptEngineManager::sharedManager()->getScriptEngine())
            engine->executeCallFuncActionEvent(this, nullptr);
    }
}

// ---------------------------------------------------------------------------
// TSCallFuncN

TSCallFuncN* TSCallFuncN::create(TSObject* selectorTarget, CallFuncNSelector selector)
{
    auto* action = new TSCallFuncN();
    if (!action->initWithTarget(selectorTarget, selector)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool TSCallFuncN::initWithTarget(TSObject* selectorTarget, CallFuncNSelector selector)
{
    if (!TSCallFunc::initWithTarget(selectorTarget))
        return false;
    m_callFuncN = selector;
    return true;
}

TSObject* TSCallFuncN::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSCallFuncN* copy = tsActionCopyTarget<TSCallFuncN>(zone, scratch);
    TSCallFunc::copyWithZone(zone);
    // The base copy has already stored the target. Setting it again retains and releases the same
    // object, so the reference count ends where it was.
    copy->initWithTarget(m_selectorTarget, m_callFuncN);
    return copy;
}

void TSCallFuncN::execute()
{
    const CallFuncNSelector selector = m_callFuncN;
    TSObject* object = m_selectorTarget;
    TSNode* node = m_target;
    if (selector)
        (object->*selector)(node);
    if (m_scriptHandler != 0) {
        if (ScriptEngineProtocol* engine = TSScriptEngineManager::sharedManager()->getScriptEngine())
            engine->executeCallFuncActionEvent(this, node);
    }
}

uint32_t TSCallFuncN::getClassTypeInfo()
{
    // Call-back actions of both kinds share the id of TSCallFunc.
    static const uint32_t id = tsHashTypeName("N7tessera10TSCallFuncE");
    return id;
}

} // namespace tessera
