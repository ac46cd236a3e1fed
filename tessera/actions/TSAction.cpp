/*
 * Supplies the defaults for actions: the base records its target and tag, does nothing per step
 * and reports itself done at once, so a lasting action must override isDone.
 */
#include "actions/TSAction.h"

namespace tessera {

TSAction::TSAction() : m_originalTarget(nullptr), m_target(nullptr), m_tag(kActionTagInvalid) {}

TSAction::~TSAction() = default;

TSObject* TSAction::copyWithZone(CopyZone* zone)
{
    CopyZone scratch;
    TSAction* copy = tsActionCopyTarget<TSAction>(zone, scratch);
    // The target pointers are left out, so the copy starts unbound.
    copy->m_tag = m_tag;
    return copy;
}

void TSAction::update(float) {}

bool TSAction::isDone()
{
    return true;
}

void TSAction::startWithTarget(TSNode* target)
{
    m_originalTarget = m_target = target;
}

void TSAction::stop()
{
    m_target = nullptr;
}

void TSAction::step(float) {}

TSFiniteTimeAction::TSFiniteTimeAction() : m_duration(0.0f) {}

TSFiniteTimeAction* TSFiniteTimeAction::reverse()
{
    return nullptr;
}

} // namespace tessera
