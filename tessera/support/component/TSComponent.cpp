/*
 * Base component with empty hooks: update, onEnter and onExit do nothing, init and serialize
 * succeed, and a subclass overrides what it needs.
 */
#include "support/component/TSComponent.h"

namespace tessera {

TSComponent::TSComponent() : m_pOwner(nullptr), m_bEnabled(true)
{
}

TSComponent::~TSComponent() = default;

void TSComponent::update(float delta)
{
    (void)delta;
}

bool TSComponent::init()
{
    return true;
}

void TSComponent::onEnter()
{
}

void TSComponent::onExit()
{
}

bool TSComponent::serialize(void* data)
{
    (void)data;
    return true;
}

bool TSComponent::isEnabled() const
{
    return m_bEnabled;
}

void TSComponent::setEnabled(bool enabled)
{
    m_bEnabled = enabled;
}

const char* TSComponent::getName() const
{
    return m_strName.c_str();
}

void TSComponent::setName(const char* name)
{
    // A null name becomes the empty string, since std::string cannot be assigned from a null
    // pointer.
    m_strName.assign(name ? name : "");
}

TSNode* TSComponent::getOwner() const
{
    return m_pOwner;
}

void TSComponent::setOwner(TSNode* owner)
{
    // Stores the bare pointer without a retain.
    m_pOwner = owner;
}

} // namespace tessera
