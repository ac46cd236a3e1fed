/*
 * Turns a map description into a node whose children are layers for the visible tile layers that
 * hold tiles and reach a tileset. The build runs in two passes: the first pairs layers with
 * tilesets and charges their quads to a budget, the second takes over the map's data and creates
 * the layers. A refusal can thus come only before any child exists, and create() then releases the
 * map and returns null.
 */
#include "tilemaps/TSTMXTiledMap.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/TSArray.h"
#include "core/TSCostBudget.h"
#include "core/TSDictionary.h"
#include "tilemaps/TSTMXLayer.h"
#include "tilemaps/TSTMXMapInfo.h"

namespace tessera {

TSTMXTiledMap* TSTMXTiledMap::create(const char* tmxFile)
{
    auto* map = new TSTMXTiledMap();
    if (!map->initWithTMXFile(tmxFile)) {
        map->release();
        return nullptr;
    }
    map->autorelease();
    return map;
}

TSTMXTiledMap::TSTMXTiledMap()
    : m_mapSize(0, 0), m_tileSize(0, 0), m_mapOrientation(kTMXOrientationOrtho), m_objectGroups(nullptr),
      m_properties(nullptr), m_tileProperties(nullptr)
{
}

TSTMXTiledMap::~TSTMXTiledMap()
{
    TS_SAFE_RELEASE(m_objectGroups);
    TS_SAFE_RELEASE(m_properties);
    TS_SAFE_RELEASE(m_tileProperties);
}

bool TSTMXTiledMap::initWithTMXFile(const char* tmxFile)
{
    // Start from zero, since building only ever widens the size to fit its layers.
    setContentSize(TSSize(0, 0));
    TSTMXMapInfo* mapInfo = TSTMXMapInfo::formatWithTMXFile(tmxFile);
    return mapInfo && buildWithMapInfo(mapInfo);
}

void TSTMXTiledMap::setObjectGroups(TSArray* objectGroups)
{
    TS_SAFE_RETAIN(objectGroups);
    TS_SAFE_RELEASE(m_objectGroups);
    m_objectGroups = objectGroups;
}

void TSTMXTiledMap::setProperties(TSDictionary* properties)
{
    TS_SAFE_RETAIN(properties);
    TS_SAFE_RELEASE(m_properties);
    m_properties = properties;
}

bool TSTMXTiledMap::buildWithMapInfo(TSTMXMapInfo* mapInfo)
{
    // What will be built, charged before anything is: each visible layer's
    // non-empty tiles, when they reach a tileset, are quads in an atlas of
    // that layer's own.
    struct Planned {
        TSTMXLayerInfo* layerInfo;
        TSTMXTilesetInfo* tileset;
    };
    std::vector<Planned> planned;
    TSCostBudget quads("map", mapInfo->getTMXFileName(), kTMXMapQuadLimit * sizeof(tsTexturedQuad));
    for (TSObject* object : *mapInfo->getLayers()) {
        auto* layerInfo = static_cast<TSTMXLayerInfo*>(object);
        if (!layerInfo->m_visible) {
            continue;
        }
        uint32_t highest = 0;
        const uint64_t used = layerInfo->usedTiles(&highest);
        // A layer without tiles skips the search; one whose highest number lies below every first
        // GID finds no tileset and is left out too.
        TSTMXTilesetInfo* tileset = used > 0 ? tilesetReaching(highest, mapInfo) : nullptr;
        if (!tileset) {
            continue;
        }
        // Charged in bytes: at 96 bytes a quad, 1000 used tiles cost 96000.
        if (!quads.chargeBytes(used * sizeof(tsTexturedQuad), "the quads of its layers' tiles")) {
            return false;
        }
        planned.push_back({layerInfo, tileset});
    }

    m_mapSize = mapInfo->getMapSize();
    m_tileSize = mapInfo->getTileSize();
    m_mapOrientation = mapInfo->getOrientation();
    setObjectGroups(mapInfo->getObjectGroups());
    setProperties(mapInfo->getProperties());
    TS_SAFE_RETAIN(mapInfo->getTileProperties());
    TS_SAFE_RELEASE(m_tileProperties);
    m_tileProperties = mapInfo->getTileProperties();

    int index = 0;
    for (const Planned& plan : planned) {
        TSTMXLayer* layer = TSTMXLayer::create(plan.tileset, plan.layerInfo, mapInfo);
        if (!layer) {
            continue;
        }
        layer->setupTiles();
        addChild(layer, index, index);
        // Advances only for a created layer, so a failed one leaves no gap in the numbering.
        ++index;
        const TSSize& layerSize = layer->getContentSize();
        const TSSize& mapSize = getContentSize();
        // Each dimension grows separately: layers of 320x200 and 160x480 give a map of 320x480.
        setContentSize(
            TSSize(std::max(mapSize.width, layerSize.width), std::max(mapSize.height, layerSize.height)));
    }
    return true;
}

TSTMXTilesetInfo* TSTMXTiledMap::tilesetReaching(uint32_t highestGid, TSTMXMapInfo* mapInfo)
{
    TSArray* tilesets = mapInfo->getTilesets();
    if (!tilesets) {
        return nullptr;
    }
    // The last tileset whose first GID the highest tile number reaches.
    for (unsigned int i = tilesets->count(); i-- > 0;) {
        auto* tileset = static_cast<TSTMXTilesetInfo*>(tilesets->objectAtIndex(i));
        if (tileset->m_firstGid <= highestGid) {
            return tileset;
        }
    }
    return nullptr;
}

} // namespace tessera
