/*
 * Gives component hooks neutral defaults that do nothing or report success, and stores the owner
 * as a plain pointer, neither retained nor released here.
 */
#include "scene/TSComponent.h"

namespace tessera {

TSComponent::TSComponent() : m_owner(nullptr), m_enabled(true) {}

TSComponent::~TSComponent() = default;

void TSComponent::update(float delta)
{
    (void)delta;
}

bool TSComponent::init()
{
    return true;
}

void TSComponent::onEnter() {}

void TSComponent::onExit() {}

bool TSComponent::serialize(void* data)
{
    (void)data;
    return true;
}

bool TSComponent::isEnabled() const
{
    return m_enabled;
}

void TSComponent::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

const char* TSComponent::getName() const
{
    return m_name.c_str();
}

void TSComponent::setName(const char* name)
{
    // A null name becomes the empty string, since std::string cannot be assigned from a null
    // pointer.
    m_name.assign(name ? name : "");
}

TSNode* TSComponent::getOwner() const
{
    return m_owner;
}

void TSComponent::setOwner(TSNode* owner)
{
    m_owner = owner;
}

} // namespace tessera
