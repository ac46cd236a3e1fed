#include "tilemaps/TSTMXTiledMap.h"

#include <algorithm>

#include "core/TSArray.h"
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
    setContentSize(TSSize(0, 0));
    TSTMXMapInfo* mapInfo = TSTMXMapInfo::formatWithTMXFile(tmxFile);
    if (!mapInfo) {
        return false;
    }
    buildWithMapInfo(mapInfo);
    return true;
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

void TSTMXTiledMap::buildWithMapInfo(TSTMXMapInfo* mapInfo)
{
    m_mapSize = mapInfo->getMapSize();
    m_tileSize = mapInfo->getTileSize();
    m_mapOrientation = mapInfo->getOrientation();
    setObjectGroups(mapInfo->getObjectGroups());
    setProperties(mapInfo->getProperties());
    TS_SAFE_RETAIN(mapInfo->getTileProperties());
    TS_SAFE_RELEASE(m_tileProperties);
    m_tileProperties = mapInfo->getTileProperties();

    int index = 0;
    for (TSObject* object : *mapInfo->getLayers()) {
        auto* layerInfo = static_cast<TSTMXLayerInfo*>(object);
        if (!layerInfo->m_visible) {
            continue;
        }
        TSTMXLayer* layer = parseLayer(layerInfo, mapInfo);
        if (!layer) {
            continue;
        }
        addChild(layer, index, index);
        ++index;
        const TSSize& layerSize = layer->getContentSize();
        const TSSize& mapSize = getContentSize();
        setContentSize(
            TSSize(std::max(mapSize.width, layerSize.width), std::max(mapSize.height, layerSize.height)));
    }
}

TSTMXLayer* TSTMXTiledMap::parseLayer(TSTMXLayerInfo* layerInfo, TSTMXMapInfo* mapInfo)
{
    TSTMXLayer* layer = TSTMXLayer::create(tilesetForLayer(layerInfo, mapInfo), layerInfo, mapInfo);
    if (layer) {
        layer->setupTiles();
    }
    return layer;
}

TSTMXTilesetInfo* TSTMXTiledMap::tilesetForLayer(TSTMXLayerInfo* layerInfo, TSTMXMapInfo* mapInfo)
{
    TSArray* tilesets = mapInfo->getTilesets();
    if (!layerInfo->m_tiles || !tilesets) {
        return nullptr;
    }
    // A tileset is reached when some non-empty tile's number is at least its
    // first GID: the highest number decides, found in one pass over the tiles.
    const uint64_t count =
        static_cast<uint64_t>(layerInfo->m_layerSize.width) * static_cast<uint64_t>(layerInfo->m_layerSize.height);
    bool anyTile = false;
    uint32_t highest = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t gid = layerInfo->m_tiles[i];
        if (gid != 0) {
            anyTile = true;
            highest = std::max(highest, gid & kTMXFlippedMask);
        }
    }
    if (!anyTile) {
        return nullptr;
    }
    // The last tileset so reached is the layer's.
    for (unsigned int i = tilesets->count(); i-- > 0;) {
        auto* tileset = static_cast<TSTMXTilesetInfo*>(tilesets->objectAtIndex(i));
        if (tileset->m_firstGid <= highest) {
            return tileset;
        }
    }
    return nullptr;
}

} // namespace tessera
