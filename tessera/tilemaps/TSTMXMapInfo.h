#ifndef TESSERA_TILEMAPS_TSTMXMAPINFO_H
#define TESSERA_TILEMAPS_TSTMXMAPINFO_H

#include <cstdint>
#include <string>

#include "core/TSGeometry.h"
#include "core/TSObject.h"
#include "files/TSSAXParser.h"
#include "textures/TSTextureAtlas.h"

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

/*
 * Limits no real map reaches, beyond which a map is refused whole (logged,
 * and no description or map is made): they keep what a small file can make
 * the reader build within bounds.
 */
/**
 * Most tiles the layers of one map hold together (4096 x 4096, 64 MiB of
 * GIDs): each layer whose base64 data is read counts its width x height,
 * whether the data decodes or not.
 */
constexpr uint64_t kTMXMapTileLimit = uint64_t(4096) * 4096;
/** Most tilesets of one map, each naming of a tileset file counted. */
constexpr unsigned int kTMXTilesetLimit = 4096;
/**
 * Most tile properties of one map: each tile element's dictionary and each
 * property in it count one, once for every tileset holding them (each naming
 * of a tileset file counted).
 */
constexpr uint64_t kTMXTilePropertyLimit = uint64_t(1) << 18;
/**
 * Most objects of one map's object groups and points of their polygons,
 * together (empty pieces of a point list are no points).
 */
constexpr uint64_t kTMXObjectLimit = uint64_t(1) << 16;
/**
 * Most tile quads one map builds (TSTMXTiledMap), the non-empty tiles of its
 * visible layers that reach a tileset: what their quads hold in memory
 * (96 bytes each, 96 MiB in all, and as much again in GL buffers). Each
 * layer's quads fill one atlas of its own, whatever their number.
 */
constexpr uint64_t kTMXMapQuadLimit = uint64_t(16) * kTextureAtlasMaxCapacity;

/** One tile layer of a map file, as read. */
class TSTMXLayerInfo : public TSObject {
public:
    TSTMXLayerInfo();
    /** Frees the tiles while it owns them. */
    ~TSTMXLayerInfo() override;

    /**
     * The non-empty tiles (0 without tiles), and in `highestGid` (unless
     * null) the largest tile number among them, flip bits cleared. One pass
     * over the tiles.
     */
    uint64_t usedTiles(uint32_t* highestGid) const;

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
 * tileset, an object outside a group, ...) are ignored.
 *
 * A tileset file gives one tileset, its first tileset element (later ones
 * are ignored with what they hold), and cannot name further tileset files.
 * Each file is read once per map: every naming of it adds its tileset with
 * the naming's first GID (the file's own when the naming gives none) and its
 * tiles' properties under that tileset's GIDs. A map past kTMXMapTileLimit,
 * kTMXTilesetLimit, kTMXTilePropertyLimit or kTMXObjectLimit is refused.
 * Main thread only.
 */
class TSTMXMapInfo : public TSObject, public TSSAXDelegator {
public:
    /** The description of a map file (autoreleased), or null when it cannot be read or is refused (logged). */
    static TSTMXMapInfo* formatWithTMXFile(const char* tmxFile);

    TSTMXMapInfo();
    ~TSTMXMapInfo() override;

    /** Empty collections; `tmxFile` is made a full path; `resourcePath` may be null. */
    void internalInit(const char* tmxFile, const char* resourcePath);
    /** Reads one file (through the search paths) into this description; false when unreadable or refused. */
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

    /** Refuses the whole map, logged once with the reason: every later event is ignored. */
    void refuseMap(const std::string& reason);

private:
    TSTMXMapInfo(const TSTMXMapInfo&) = delete;
    TSTMXMapInfo& operator=(const TSTMXMapInfo&) = delete;

    /** What a tileset file gave when it was read (defined beside the reader). */
    class TilesetFile;

    /** The folder of the map file (with its '/'), or the resource folder followed by '/'. */
    std::string relativeToMap(const char* name) const;
    /** Appends a tileset unless the map already holds kTMXTilesetLimit (then refuses it). */
    bool addTileset(TSTMXTilesetInfo* tileset);
    /** Adds `count` to `*counter`; past `limit` refuses the map ("more than <limit> <what>"). False once refused. */
    bool countAgainst(uint64_t* counter, uint64_t count, uint64_t limit, const char* what);
    /** Counts tile properties against kTMXTilePropertyLimit; false (map refused) past it. */
    bool countTileProperties(uint64_t count);
    void startTileset(const char** atts);
    /** A tileset element naming a file: read once per map, its tileset added for each naming. */
    void nameTilesetFile(const char* source, uint32_t firstGid);
    void startTile(const char** atts);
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
    /** While a tileset file is read: the first GID its naming gives (0: the file's own), for its tiles' GIDs. */
    uint32_t m_currentFirstGID;
    /** Full canonical path -> TilesetFile: each tileset file the map named, read once. */
    TSDictionary* m_tilesetFiles;
    /** The tileset file being read (it may not name another one), or null. */
    TilesetFile* m_tilesetFile;
    /** Tileset elements of that file that are open and not its tileset: what they hold is ignored. */
    unsigned int m_skippedTilesets;
    /** The property dictionary of that file's current tile element, or null. */
    TSDictionary* m_fileTile;
    /** Tiles of the layers whose data was read so far, against kTMXMapTileLimit. */
    uint64_t m_mapTiles;
    /** Tile properties so far, against kTMXTilePropertyLimit. */
    uint64_t m_tilePropertyCount;
    /** Objects and polygon points so far, against kTMXObjectLimit. */
    uint64_t m_objectCount;
    /** Why the map is refused ("" while it is not). */
    std::string m_refusal;
    /** Between the start and the end of a layer's data element. */
    bool m_readingData;
    /** Why the current data element cannot be taken ("" while it can): logged at its end. */
    std::string m_dataRefusal;
    /** The owner of properties before the current tile element. */
    int m_parentBeforeTile;
};

} // namespace tessera

#endif
