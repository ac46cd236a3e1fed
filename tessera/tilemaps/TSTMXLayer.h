#ifndef TESSERA_TILEMAPS_TSTMXLAYER_H
#define TESSERA_TILEMAPS_TSTMXLAYER_H

#include <cstdint>
#include <string>

#include "core/TSGeometry.h"
#include "core/tsObjectArray.h"
#include "sprites/TSSpriteBatchNode.h"

namespace tessera {

class TSDictionary;
class TSSprite;
class TSString;
class TSTMXLayerInfo;
class TSTMXMapInfo;
class TSTMXTilesetInfo;

/**
 * One tile layer of a map: every non-empty tile is one quad of the
 * tileset's texture, placed by the map's orientation and flipped or turned
 * by the GID's flag bits. The quads fill the batch node's one atlas in row
 * order, however many there are (it draws them in runs that 16-bit indices
 * reach), so the layer's texture, blend function and program apply to every
 * tile. The tiles are built once, through one reused sprite that is never a
 * child; the layer takes no children.
 *
 * Layer properties: "ts_vertexz" gives every tile that vertex z, or with
 * "automatic" a z that grows towards the viewer row by row (then
 * "ts_alpha_func" is the alpha below which tile pixels are discarded).
 */
class TSTMXLayer : public TSSpriteBatchNode {
public:
    /**
     * Null when the layer has no tiles or tileset, a picture that does not
     * load or holds no tile, or more non-empty tiles than kTMXMapQuadLimit.
     * Its atlas has room for a quad of each non-empty tile.
     */
    static TSTMXLayer* create(TSTMXTilesetInfo* tilesetInfo, TSTMXLayerInfo* layerInfo, TSTMXMapInfo* mapInfo);

    TSTMXLayer();
    ~TSTMXLayer() override;

    /** Takes the tile array over from the description when it succeeds. */
    bool initWithTilesetInfo(TSTMXTilesetInfo* tilesetInfo, TSTMXLayerInfo* layerInfo, TSTMXMapInfo* mapInfo);
    /** Makes the quads of every non-empty tile, row by row from the top. */
    void setupTiles();
    /** The quads of its tiles: its atlas's. */
    uint64_t getTileQuadCount();

    /** A layer property, or null. */
    TSString* propertyNamed(const char* name);
    /** The bottom-left corner of a tile (in tiles, rows from the top) in points. */
    TSPoint positionAt(const TSPoint& tileCoordinate);

    /** Ignored: a layer holds only its tiles. */
    using TSSpriteBatchNode::addChild;
    void addChild(TSNode* child, int zOrder, int tag) override;
    /** Clears the tile of a sprite standing for one of the layer's quads and takes the quad out. */
    using TSSpriteBatchNode::removeChild;
    void removeChild(TSNode* child, bool cleanup) override;

    virtual const TSSize& getLayerSize() { return m_layerSize; }
    virtual void setLayerSize(const TSSize& size) { m_layerSize = size; }
    virtual const TSSize& getMapTileSize() { return m_mapTileSize; }
    virtual void setMapTileSize(const TSSize& size) { m_mapTileSize = size; }
    virtual uint32_t* getTiles() { return m_tiles; }
    virtual void setTiles(uint32_t* tiles) { m_tiles = tiles; }
    virtual TSTMXTilesetInfo* getTileSet() { return m_tileSet; }
    virtual void setTileSet(TSTMXTilesetInfo* tileSet);
    virtual unsigned int getLayerOrientation() { return m_layerOrientation; }
    virtual void setLayerOrientation(unsigned int orientation) { m_layerOrientation = orientation; }
    virtual TSDictionary* getProperties() { return m_properties; }
    virtual void setProperties(TSDictionary* properties);

    const std::string& getLayerName() const { return m_layerName; }
    void setLayerName(const std::string& name) { m_layerName = name; }

private:
    TSTMXLayer(const TSTMXLayer&) = delete;
    TSTMXLayer& operator=(const TSTMXLayer&) = delete;

    TSPoint calculateLayerOffset(const TSPoint& offset);
    int vertexZForPos(const TSPoint& pos);
    void parseInternalProperties();
    void appendTileForGID(uint32_t gid, const TSPoint& pos);
    TSSprite* reusedTileWithRect(const Rect& rect);
    void setupTileSprite(TSSprite* sprite, const TSPoint& pos, uint32_t gid);

    TSSize m_layerSize;
    TSSize m_mapTileSize;
    uint32_t* m_tiles;
    TSTMXTilesetInfo* m_tileSet;
    unsigned int m_layerOrientation;
    TSDictionary* m_properties;
    std::string m_layerName;
    unsigned char m_opacity;
    int m_vertexZvalue;
    bool m_useAutomaticVertexZ;
    /** The sprite each tile's quad is made through while the tiles are built. */
    TSSprite* m_reusedTile;
    /** For each atlas quad, in atlas order, the index x + y x width of its tile. */
    tsValueArray* m_atlasIndexArray;
};

} // namespace tessera

#endif
