/*
 * Keeps a set of distinct objects and holds one reference to each member. Adding retains, removing
 * releases, and copying retains the shared members once more. Destruction gives the remaining
 * references back through releaseAll.
 */
#include "core/TSSet.h"

#include "core/TSDataVisitor.h"

namespace tessera {

TSSet::TSSet() = default;

TSSet::TSSet(const TSSet& other) : TSObject(), m_members(other.m_members)
{
    for (TSObject* member : m_members)
        member->retain();
}

TSSet::~TSSet()
{
    releaseAll();
}

TSSet* TSSet::copy()
{
    return new TSSet(*this);
}

TSSet* TSSet::mutableCopy()
{
    return copy();
}

void TSSet::addObject(TSObject* object)
{
    // Retains only when the insert succeeded, so adding a member twice leaves its count unchanged.
    if (m_members.insert(object).second)
        object->retain();
}

void TSSet::removeObject(TSObject* object)
{
    auto found = m_members.find(object);
    if (found == m_members.end())
        return;
    // Erased first because the release may delete the object.
    m_members.erase(found);
    object->release();
}

void TSSet::releaseAll()
{
    // Empty the set before releasing, so that a member's destructor never
    // sees a set still pointing at it.
    Storage members;
    members.swap(m_members);
    for (TSObject* member : members)
        member->release();
}

bool TSSet::containsObject(TSObject* object) const
{
    return m_members.count(object) != 0;
}

void TSSet::acceptVisitor(TSDataVisitor& visitor)
{
    visitor.visit(this);
}

} // namespace tessera
