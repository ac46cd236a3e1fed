#ifndef TESSERA_TILEMAPS_TSTMXTILEDMAP_H
#define TESSERA_TILEMAPS_TSTMXTILEDMAP_H

#include <cstdint>

#include "core/TSGeometry.h"
#include "scene/TSNode.h"

namespace tessera {

class TSArray;
class TSDictionary;
class TSTMXLayer;
class TSTMXLayerInfo;
class TSTMXMapInfo;
class TSTMXTilesetInfo;

/**
 * A TMX tile map: one TSTMXLayer child per visible layer that has tiles to
 * show, in file order, with z order and tag counting those layers from 0;
 * the object groups, map properties and tile properties as read. Its
 * content size covers every layer.
 */
class TSTMXTiledMap : public TSNode {
public:
    /**
     * Null when the map file cannot be read or is refused (see TSTMXMapInfo),
     * or when its visible layers hold more tiles to draw than
     * kTMXMapQuadLimit (logged as a refusal). A layer is built whole, its
     * tiles' quads in one atlas however many they are.
     */
    static TSTMXTiledMap* create(const char* tmxFile);

    TSTMXTiledMap();
    ~TSTMXTiledMap() override;

    bool initWithTMXFile(const char* tmxFile);

    /** In tiles. */
    virtual const TSSize& getMapSize() { return m_mapSize; }
    virtual void setMapSize(const TSSize& size) { m_mapSize = size; }
    /** In pixels. */
    virtual const TSSize& getTileSize() { return m_tileSize; }
    virtual void setTileSize(const TSSize& size) { m_tileSize = size; }
    /** A TMXOrientation. */
    virtual int getMapOrientation() { return m_mapOrientation; }
    virtual void setMapOrientation(int orientation) { m_mapOrientation = orientation; }
    /** TSTMXObjectGroup objects. */
    virtual TSArray* getObjectGroups() { return m_objectGroups; }
    virtual void setObjectGroups(TSArray* objectGroups);
    virtual TSDictionary* getProperties() { return m_properties; }
    virtual void setProperties(TSDictionary* properties);

    /** GID (integer key) -> that tile's property dictionary. */
    TSDictionary* getTileProperties() { return m_tileProperties; }

private:
    TSTMXTiledMap(const TSTMXTiledMap&) = delete;
    TSTMXTiledMap& operator=(const TSTMXTiledMap&) = delete;

    /**
     * Charges the tile quads the map's layers would make and refuses the
     * map past kTMXMapQuadLimit (logged, false); else builds a layer node of
     * each visible layer that has something to show.
     */
    bool buildWithMapInfo(TSTMXMapInfo* mapInfo);
    /** The last tileset whose first GID `highestGid` reaches, or null. */
    static TSTMXTilesetInfo* tilesetReaching(uint32_t highestGid, TSTMXMapInfo* mapInfo);

    TSSize m_mapSize;
    TSSize m_tileSize;
    int m_mapOrientation;
    TSArray* m_objectGroups;
    TSDictionary* m_properties;
    TSDictionary* m_tileProperties;
};

} // namespace tessera

#endif
