/*
 * Holds an object group's two collections by reference count, from the empty ones made at
 * construction until the destructor releases them.
 */
#include "tilemaps/TSTMXObjectGroup.h"

#include "core/TSArray.h"
#include "core/TSDictionary.h"

namespace tessera {

TSTMXObjectGroup::TSTMXObjectGroup()
    : m_positionOffset(0, 0), m_properties(new TSDictionary()), m_objects(new TSArray())
{
}

TSTMXObjectGroup::~TSTMXObjectGroup()
{
    TS_SAFE_RELEASE(m_objects);
    TS_SAFE_RELEASE(m_properties);
}

void TSTMXObjectGroup::setProperties(TSDictionary* properties)
{
    // Retaining first keeps the dictionary alive when the same one is set again.
    TS_SAFE_RETAIN(properties);
    TS_SAFE_RELEASE(m_properties);
    m_properties = properties;
}

void TSTMXObjectGroup::setObjects(TSArray* objects)
{
    TS_SAFE_RETAIN(objects);
    TS_SAFE_RELEASE(m_objects);
    m_objects = objects;
}

} // namespace tessera
