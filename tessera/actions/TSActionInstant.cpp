#include "actions/TSActionInstant.h"

#include "base_nodes/TSNode.h"
#include "script_support/TSScriptSupport.h"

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
    return true;
}

void TSActionInstant::step(float)
{
    update(1.0f);
}

void TSActionInstant::update(float)
{
}

TSFiniteTimeAction* TSActionInstant::reverse()
{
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
    return new ExtraAction();
}

TSFiniteTimeAction* ExtraAction::reverse()
{
    return ExtraAction::create();
}

void ExtraAction::update(float)
{
}

void ExtraAction::step(float)
{
}

// ---------------------------------------------------------------------------
// TSCallFunc

TSCallFunc::TSCallFunc()
    : m_pSelectorTarget(nullptr)
    , m_nScriptHandler(0)
    , m_pCallFunc(nullptr)
    , m_pCallFuncN(nullptr)
{
}

TSCallFunc::~TSCallFunc()
{
    if (m_nScriptHandler != 0) {
        if (ScriptEngineProtocol* engine = TSScriptEngineManager::sharedManager()->getScriptEngine())
            engine->removeScriptHandler(m_nScriptHandler);
    }
    TS_SAFE_RELEASE(m_pSelectorTarget);
}

TSCallFunc* TSCallFunc::create(TSObject* selectorTarget, CallFuncSelector selector)
{
    auto* action = new TSCallFunc();
    if (!action->initWithTarget(selectorTarget)) {
        delete action;
        return nullptr;
    }
    action->m_pCallFunc = selector;
    action->autorelease();
    return action;
}

bool TSCallFunc::initWithTarget(TSObject* selectorTarget)
{
    TS_SAFE_RETAIN(selectorTarget);
    TS_SAFE_RELEASE(m_pSelectorTarget);
    m_pSelectorTarget = selectorTarget;
    return true;
}

TSObject* TSCallFunc::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSCallFunc* copy = tsActionCopyTarget<TSCallFunc>(zone, scratch);
    TSActionInstant::copyWithZone(zone);
    copy->initWithTarget(m_pSelectorTarget);
    copy->m_pCallFunc = m_pCallFunc;
    copy->m_pCallFuncN = m_pCallFuncN;
    if (m_nScriptHandler > 0) {
        if (ScriptEngineProtocol* engine = TSScriptEngineManager::sharedManager()->getScriptEngine())
            copy->m_nScriptHandler = engine->reallocateScriptHandler(m_nScriptHandler);
    }
    return copy;
}

void TSCallFunc::update(float)
{
    execute();
}

void TSCallFunc::execute()
{
    const CallFuncSelector selector = m_pCallFunc;
    TSObject* object = m_pSelectorTarget;
    if (selector)
        (object->*selector)();
    if (m_nScriptHandler != 0) {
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
    m_pCallFuncN = selector;
    return true;
}

TSObject* TSCallFuncN::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSCallFuncN* copy = tsActionCopyTarget<TSCallFuncN>(zone, scratch);
    TSCallFunc::copyWithZone(zone);
    copy->initWithTarget(m_pSelectorTarget, m_pCallFuncN);
    return copy;
}

void TSCallFuncN::execute()
{
    const CallFuncNSelector selector = m_pCallFuncN;
    TSObject* object = m_pSelectorTarget;
    TSNode* node = m_pTarget;
    if (selector)
        (object->*selector)(node);
    if (m_nScriptHandler != 0) {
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
