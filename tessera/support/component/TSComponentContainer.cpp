/*
 * Keeps the components of one node in a dictionary keyed by component name, and passes the node's
 * update on to them through visit. The dictionary is created by the first add, so the other
 * methods treat a null one as empty. Adding sets the owner before calling onEnter, and the removal
 * methods end in detach, which undoes both. A flag records that the container itself scheduled the
 * node's update, so that removeAll cancels only that.
 */
#include "support/component/TSComponentContainer.h"

#include "base/TSDictionary.h"
#include "base/TSScheduler.h"
#include "base_nodes/TSNode.h"
#include "support/component/TSComponent.h"

namespace tessera {

TSComponentContainer::TSComponentContainer(TSNode* owner)
    : m_pComponents(nullptr), m_pOwner(owner), m_bScheduledUpdate(false)
{
}

TSComponentContainer::~TSComponentContainer()
{
    TS_SAFE_RELEASE(m_pComponents);
}

TSComponent* TSComponentContainer::get(const char* name) const
{
    if (!name || !m_pComponents) {
        return nullptr;
    }
    return dynamic_cast<TSComponent*>(m_pComponents->objectForKey(name));
}

bool TSComponentContainer::add(TSComponent* component)
{
    if (!component || component->getOwner()) {
        return false;
    }
    if (!m_pComponents) {
        m_pComponents = TSDictionary::create();
        // Holds the dictionary beyond its creation; the destructor's release balances this.
        m_pComponents->retain();
    }
    if (m_pComponents->objectForKey(component->getName())) {
        return false;
    }
    const bool wasEmpty = m_pComponents->count() == 0;
    component->setOwner(m_pOwner);
    m_pComponents->setObject(component, component->getName());
    // Only the first component schedules the update, and not when the node has already scheduled
    // its own. The last argument is true for a node that is not running.
    if (wasEmpty && m_pOwner && !m_pOwner->m_bUpdateScheduledByNode) {
        if (TSScheduler* scheduler = m_pOwner->getScheduler()) {
            scheduler->scheduleUpdateForTarget(m_pOwner, 0, !m_pOwner->isRunning());
            m_bScheduledUpdate = true;
        }
    }
    // Comes last, so that onEnter already finds the owner set and the component under its name.
    component->onEnter();
    return true;
}

void TSComponentContainer::detach(TSComponent* component)
{
    // Keep the component alive through its onExit.
    component->retain();
    // Leaves the dictionary before onExit, so a lookup made there no longer finds the component,
    // while getOwner still answers until onExit returns.
    m_pComponents->removeObjectForKey(component->getName());
    component->onExit();
    component->setOwner(nullptr);
    component->release();
}

bool TSComponentContainer::remove(const char* name)
{
    TSComponent* component = get(name);
    if (!component) {
        return false;
    }
    detach(component);
    return true;
}

bool TSComponentContainer::remove(TSComponent* component)
{
    if (!component || !m_pComponents) {
        return false;
    }
    TSDICT_FOREACH(m_pComponents, element)
    {
        if (element->getObject() == component) {
            // Returns at once, because detach has changed the dictionary this loop walks. The
            // match is by pointer, so another component of the same name is left alone.
            detach(component);
            return true;
        }
    }
    return false;
}

void TSComponentContainer::removeAll()
{
    if (!m_pComponents) {
        return;
    }
    // Re-read the first entry each time: an onExit may remove other components.
    while (TSDictElement* element = m_pComponents->firstElement()) {
        detach(static_cast<TSComponent*>(element->getObject()));
    }
    if (m_bScheduledUpdate) {
        m_bScheduledUpdate = false;
        // An update the node has scheduled for itself must go on running.
        if (m_pOwner && !m_pOwner->m_bUpdateScheduledByNode) {
            if (TSScheduler* scheduler = m_pOwner->getScheduler()) {
                scheduler->unscheduleUpdateForTarget(m_pOwner);
            }
        }
    }
}

void TSComponentContainer::visit(float delta)
{
    if (!m_pComponents) {
        return;
    }
    TSDICT_FOREACH(m_pComponents, element)
    {
        static_cast<TSComponent*>(element->getObject())->update(delta);
    }
}

bool TSComponentContainer::isEmpty() const
{
    return !m_pComponents || m_pComponents->count() == 0;
}

} // namespace tessera
