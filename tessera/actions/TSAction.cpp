#include "actions/TSAction.h"

namespace tessera {

TSAction::TSAction()
    : m_pOriginalTarget(nullptr)
    , m_pTarget(nullptr)
    , m_nTag(kActionTagInvalid)
{
}

TSAction::~TSAction() = default;

TSObject* TSAction::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSAction* copy = tsActionCopyTarget<TSAction>(zone, scratch);
    copy->m_nTag = m_nTag;
    return copy;
}

void TSAction::update(float)
{
}

bool TSAction::isDone()
{
    return true;
}

void TSAction::startWithTarget(TSNode* target)
{
    m_pOriginalTarget = m_pTarget = target;
}

void TSAction::stop()
{
    m_pTarget = nullptr;
}

void TSAction::step(float)
{
}

TSFiniteTimeAction::TSFiniteTimeAction()
    : m_fDuration(0.0f)
{
}

TSFiniteTimeAction* TSFiniteTimeAction::reverse()
{
    return nullptr;
}

} // namespace tessera
