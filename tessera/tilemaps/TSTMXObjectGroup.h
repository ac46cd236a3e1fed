#ifndef TESSERA_TILEMAPS_TSTMXOBJECTGROUP_H
#define TESSERA_TILEMAPS_TSTMXOBJECTGROUP_H

#include <string>

#include "core/TSGeometry.h"
#include "core/TSObject.h"

namespace tessera {

class TSArray;
class TSDictionary;

/**
 * One object group of a tile map, as plain data: its offset, its properties
 * and one dictionary per object. An object's dictionary holds TSString
 * values under "name", "type", "width", "height", "gid", "x" and "y"
 * (decimal texts in pixels, y counted up from the bottom of the map), the
 * object's own properties, and for a polygon an array of point
 * dictionaries ("x", "y") under "points".
 */
class TSTMXObjectGroup : public TSObject {
public:
    TSTMXObjectGroup();
    ~TSTMXObjectGroup() override;

    /** The group's offset in pixels. */
    virtual const TSPoint& getPositionOffset() { return m_positionOffset; }
    virtual void setPositionOffset(const TSPoint& offset) { m_positionOffset = offset; }
    virtual TSDictionary* getProperties() { return m_properties; }
    /** Retains the new dictionary, then releases the old one. */
    virtual void setProperties(TSDictionary* properties);
    virtual TSArray* getObjects() { return m_objects; }
    /** Retains the new array, then releases the old one. */
    virtual void setObjects(TSArray* objects);

    const std::string& getGroupName() const { return m_groupName; }
    void setGroupName(const std::string& name) { m_groupName = name; }

private:
    TSTMXObjectGroup(const TSTMXObjectGroup&) = delete;
    TSTMXObjectGroup& operator=(const TSTMXObjectGroup&) = delete;

    TSPoint m_positionOffset;
    TSDictionary* m_properties;
    TSArray* m_objects;
    std::string m_groupName;
};

} // namespace tessera

#endif
