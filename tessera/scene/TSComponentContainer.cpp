/*
 * Stores a node's components in a dictionary that the first add creates. Adding sets the owner
 * pointer before onEnter, and both forms of remove as well as removeAll go through detach, which
 * undoes it after onExit. The first component also schedules the owner's update; removeAll takes
 * that back, while remove leaves it in place.
 */
#include "scene/TSComponentContainer.h"

#include "core/TSDictionary.h"
#include "core/TSScheduler.h"
#include "scene/TSComponent.h"
#include "scene/TSNode.h"

namespace tessera {

TSComponentContainer::TSComponentContainer(TSNode* owner)
    : m_components(nullptr), m_owner(owner), m_scheduledUpdate(false)
{
}

TSComponentContainer::~TSComponentContainer()
{
    TS_SAFE_RELEASE(m_components);
}

TSComponent* TSComponentContainer::get(const char* name) const
{
    if (!name || !m_components) {
        return nullptr;
    }
    return dynamic_cast<TSComponent*>(m_components->objectForKey(name));
}

bool TSComponentContainer::add(TSComponent* component)
{
    if (!component || component->getOwner()) {
        return false;
    }
    if (!m_components) {
        m_components = TSDictionary::create();
        m_components->retain();
    }
    if (m_components->objectForKey(component->getName())) {
        return false;
    }
    // Read before the insertion, because only the step from zero to one component schedules the
    // update.
    const bool wasEmpty = m_components->count() == 0;
    component->setOwner(m_owner);
    m_components->setObject(component, component->getName());
    if (wasEmpty && m_owner && !m_owner->m_updateScheduledByNode) {
        if (TSScheduler* scheduler = m_owner->getScheduler()) {
            scheduler->scheduleUpdateForTarget(m_owner, 0, !m_owner->isRunning());
            m_scheduledUpdate = true;
        }
    }
    component->onEnter();
    return true;
}

void TSComponentContainer::detach(TSComponent* component)
{
    // Keep the component alive through its onExit.
    component->retain();
    // The key is the component's current name, so a component must keep the name it was added
    // under while attached.
    m_components->removeObjectForKey(component->getName());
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
    if (!component || !m_components) {
        return false;
    }
    TSDICT_FOREACH(m_components, element)
    {
        // Returns straight after detaching: the dictionary has changed, so the iteration must not
        // continue.
        if (element->getObject() == component) {
            detach(component);
            return true;
        }
    }
    return false;
}

void TSComponentContainer::removeAll()
{
    if (!m_components) {
        return;
    }
    // Re-read the first entry each time: an onExit may remove other components.
    while (TSDictElement* element = m_components->firstElement()) {
        detach(static_cast<TSComponent*>(element->getObject()));
    }
    if (m_scheduledUpdate) {
        m_scheduledUpdate = false;
        // An update that the node has since scheduled for itself stays, even though the container
        // scheduled one earlier.
        if (m_owner && !m_owner->m_updateScheduledByNode) {
            if (TSScheduler* scheduler = m_owner->getScheduler()) {
                scheduler->unscheduleUpdateForTarget(m_owner);
            }
        }
    }
}

void TSComponentContainer::visit(float delta)
{
    if (!m_components) {
        return;
    }
    TSDICT_FOREACH(m_components, element)
    {
        static_cast<TSComponent*>(element->getObject())->update(delta);
    }
}

bool TSComponentContainer::isEmpty() const
{
    return !m_components || m_components->count() == 0;
}

} // namespace tessera
