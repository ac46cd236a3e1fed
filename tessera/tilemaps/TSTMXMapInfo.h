#ifndef TESSERA_TILEMAPS_TSTMXMAPINFO_H
#define TESSERA_TILEMAPS_TSTMXMAPINFO_H

#include <cstdint>
#include <string>

#include "core/TSGeometry.h"
#include "core/TSObject.h"
#include "files/TSSAXParser.h"

namespace tessera {

class TSArray;
class TSDictionary;

/** How the tiles of a map are laid out. */
enum TMXOrientation {
    kTMXOrientationOrtho = 0,
    kTMXOrientationHex = 1,
    kTMXOrientationIso = 2,
};

/** Which element the next "property" element belongs to. */
enum TMXProperty {
    kTMXPropertyNone = 0,
    kTMXPropertyMap = 1,
    kTMXPropertyLayer = 2,
    kTMXPropertyObjectGroup = 3,
    kTMXPropertyObject = 4,
    kTMXPropertyTile = 5,
};

/** How the data of the layer being read is encoded (bits). */
enum TMXLayerAttrib {
    kTMXLayerAttribNone = 1 << 0,
    kTMXLayerAttribBase64 = 1 << 1,
    kTMXLayerAttribGzip = 1 << 2,
    kTMXLayerAttribZlib = 1 << 3,
};

/** The top bits of a tile GID flip the tile; the rest is the tile number. */
constexpr uint32_t kTMXTileHorizontalFlag = 0x80000000u;
constexpr uint32_t kTMXTileVerticalFlag = 0x40000000u;
constexpr uint32_t kTMXTileDiagonalFlag = 0x20000000u;
constexpr uint32_t kTMXFlippedMask = 0x1FFFFFFFu;

/** Most tiles one layer may hold (4096 x 4096); larger layers get no tiles. */
constexpr uint64_t kTMXLayerTileLimit = uint64_t(4096) * 4096;

/** One tile layer of a map file, as read. */
class TSTMXLayerInfo : public TSObject {
public:
    TSTMXLayerInfo();
    /** Frees the tiles while it owns them. */
    ~TSTMXLayerInfo() override;

    virtual TSDictionary* getProperties() { return m_properties; }
    /** Retains the new dictionary, then releases the old one. */
    virtual void setProperties(TSDictionary* properties);

    TSDictionary* m_properties;
    std::string m_name;
    /** In tiles. */
    TSSize m_layerSize;
    /**
     * The GIDs, width x height of them, rows from the top, left to right;
     * null unless the layer's data decoded to exactly that many (new[]).
     */
    uint32_t* m_tiles;
    bool m_visible;
    unsigned char m_opacity;
    /** Cleared when a layer node takes the tiles over. */
    bool m_ownTiles;
    /** In tiles. */
    TSPoint m_offset;

private:
    TSTMXLayerInfo(const TSTMXLayerInfo&) = delete;
    TSTMXLayerInfo& operator=(const TSTMXLayerInfo&) = delete;
};

/** One tileset: its first GID, tile size and the picture the tiles are cut from. */
class TSTMXTilesetInfo : public TSObject {
public:
    TSTMXTilesetInfo();

    /**
     * The pixel rectangle of a GID's tile in the picture (flip bits
     * ignored). Needs m_imageSize; with no whole column of tiles in the
     * picture the rectangle of the first tile.
     */
    Rect rectForGID(uint32_t gid) const;
    /** Whole tiles across the picture (0 when none fits or sizes make no sense). */
    unsigned int columns() const;

    std::string m_name;
    uint32_t m_firstGid;
    /** In pixels, like the three below. */
    TSSize m_tileSize;
    uint32_t m_spacing;
    uint32_t m_margin;
    std::string m_sourceImage;
    /** Set from the texture when a layer uses the tileset. */
    TSSize m_imageSize;

private:
    TSTMXTilesetInfo(const TSTMXTilesetInfo&) = delete;
    TSTMXTilesetInfo& operator=(const TSTMXTilesetInfo&) = delete;
};

/**
 * Reads a TMX map file, and the TSX tileset files it names, into layer,
 * tileset and object-group descriptions plus the map's and the tiles'
 * properties. Layer data is base64 text, optionally zlib or gzip
 * compressed; a layer whose data does not decode to exactly width x height
 * GIDs gets no tiles. Elements out of their place (a tile before any
 * tileset, an object outside a group, ...) are ignored, and a tileset file
 * cannot name further tileset files. Main thread only.
 */
class TSTMXMapInfo : public TSObject, public TSSAXDelegator {
public:
    /** The description of a map file (autoreleased), or null when it cannot be read. */
    static TSTMXMapInfo* formatWithTMXFile(const char* tmxFile);

    TSTMXMapInfo();
    ~TSTMXMapInfo() override;

    /** Empty collections; `tmxFile` is made a full path; `resourcePath` may be null. */
    void internalInit(const char* tmxFile, const char* resourcePath);
    /** Reads one file (through the search paths) into this description. */
    bool parseXMLFile(const char* file);

    virtual int getOrientation() { return m_orientation; }
    virtual void setOrientation(int orientation) { m_orientation = orientation; }
    virtual const TSSize& getMapSize() { return m_mapSize; }
    virtual void setMapSize(const TSSize& size) { m_mapSize = size; }
    virtual const TSSize& getTileSize() { return m_tileSize; }
    virtual void setTileSize(const TSSize& size) { m_tileSize = size; }
    virtual TSArray* getLayers() { return m_layers; }
    virtual void setLayers(TSArray* layers);
    virtual TSArray* getTilesets() { return m_tilesets; }
    virtual void setTilesets(TSArray* tilesets);
    virtual TSArray* getObjectGroups() { return m_objectGroups; }
    virtual void setObjectGroups(TSArray* objectGroups);
    virtual int getParentElement() { return m_parentElement; }
    virtual void setParentElement(int element) { m_parentElement = element; }
    virtual uint32_t getParentGID() { return m_parentGID; }
    virtual void setParentGID(uint32_t gid) { m_parentGID = gid; }
    virtual int getLayerAttribs() { return m_layerAttribs; }
    virtual void setLayerAttribs(int attribs) { m_layerAttribs = attribs; }
    virtual bool getStoringCharacters() { return m_storingCharacters; }
    virtual void setStoringCharacters(bool storing) { m_storingCharacters = storing; }
    virtual TSDictionary* getProperties() { return m_properties; }
    virtual void setProperties(TSDictionary* properties);

    virtual void startElement(void* ctx, const char* name, const char** atts) override;
    virtual void endElement(void* ctx, const char* name) override;
    virtual void textHandler(void* ctx, const char* s, int len) override;

    /** GID (integer key) -> that tile's property dictionary. */
    TSDictionary* getTileProperties() { return m_tileProperties; }
    const std::string& getTMXFileName() const { return m_tmxFileName; }

private:
    TSTMXMapInfo(const TSTMXMapInfo&) = delete;
    TSTMXMapInfo& operator=(const TSTMXMapInfo&) = delete;

    /** The folder of the map file (with its '/'), or the resource folder followed by '/'. */
    std::string relativeToMap(const char* name) const;
    void startTileset(const char** atts);
    void startObject(const char** atts);
    void startProperty(const char** atts);
    void startPolygon(const char** atts);
    void endData();

    int m_orientation;
    TSSize m_mapSize;
    TSSize m_tileSize;
    TSArray* m_layers;
    TSArray* m_tilesets;
    TSArray* m_objectGroups;
    int m_parentElement;
    uint32_t m_parentGID;
    int m_layerAttribs;
    bool m_storingCharacters;
    TSDictionary* m_properties;
    std::string m_tmxFileName;
    std::string m_resources;
    std::string m_currentString;
    TSDictionary* m_tileProperties;
    /** The first GID a map gives a tileset file, for that file's tileset element. */
    uint32_t m_currentFirstGID;
    /** While a tileset file is read: it may not name another one. */
    bool m_readingTilesetFile;
    /** Between the start and the end of a layer's data element. */
    bool m_readingData;
    /** Why the current data element cannot be taken ("" while it can): logged at its end. */
    std::string m_dataRefusal;
    /** The owner of properties before the current tile element. */
    int m_parentBeforeTile;
};

} // namespace tessera

#endif
