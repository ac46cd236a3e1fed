/*
 * Reads a TMX map, and the tileset files it names, into descriptions of layers, tilesets, object
 * groups and properties. A SAX parser drives it: start events create the descriptions, text events
 * gather encoded tile data, and end events decode that data or close the element that properties
 * belong to. A tileset file is parsed by the same object in a nested run, during which
 * m_tilesetFile redirects tilesets and tiles into that file's record. Totals of tiles, objects,
 * tilesets and tile properties are held against limits across the whole map. The first one passed
 * records a refusal, after which later events do nothing and the parse reports failure.
 */
#include "tilemaps/TSTMXMapInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "core/tsNumberParse.h"
#include "files/TSFileUtils.h"
#include "files/ZipUtils.h"
#include "files/base64.h"
#include "platform/TSCommon.h"
#include "tilemaps/TSTMXObjectGroup.h"

namespace tessera {

namespace {

/** The value of an attribute (the first when it repeats), or "" when absent. */
const char* attribute(const char** atts, const char* name)
{
    // The list alternates names and values and ends with a null. The result points into it or is
    // "", so callers may dereference it unchecked.
    if (atts) {
        for (int i = 0; atts[i] && atts[i + 1]; i += 2) {
            if (std::strcmp(atts[i], name) == 0) {
                return atts[i + 1];
            }
        }
    }
    return "";
}

int intAttribute(const char** atts, const char* name)
{
    return tsParseInt(attribute(atts, name));
}

float floatAttribute(const char** atts, const char* name)
{
    return tsParseFloat(attribute(atts, name));
}

/** A number truncated to an int, clamped to int's range (NaN gives 0). */
int toInt(double value)
{
    // Both range tests and this one come before the cast, because converting NaN or an
    // out-of-range double to int is undefined.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (value <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// Takes long long because object coordinates are sums of several ints and can leave int's range.
TSString* decimal(long long value)
{
    return TSString::createWithFormat("%lld", value);
}

/** The pieces of `text` between `separator`s; none for empty text, none after a final separator. */
template <typename Visit>
void forEachPiece(const std::string& text, char separator, Visit visit)
{
    // Empty pieces in the middle are passed on: "1,2,,3," split at commas gives "1", "2", "" and
    // "3".
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find(separator, start);
        visit(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
}

/** The same file's path however it is spelled (dot segments, links), as far as the file system tells. */
std::string canonicalPath(const std::string& path)
{
    // With an error code the call reports failure instead of throwing, and it accepts paths whose
    // last parts do not exist. The result serves as a key, so two spellings of one file must come
    // out equal.
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
}

/** A new tileset with the same values. */
TSTMXTilesetInfo* copyTileset(const TSTMXTilesetInfo* from)
{
    // Each naming of a tileset file gets its own copy, so that its first GID can be changed
    // without touching the file's. The caller owns the one reference. A field added to the class
    // has to be added here too.
    auto* tileset = new TSTMXTilesetInfo();
    tileset->m_name = from->m_name;
    tileset->m_firstGid = from->m_firstGid;
    tileset->m_tileSize = from->m_tileSize;
    tileset->m_spacing = from->m_spacing;
    tileset->m_margin = from->m_margin;
    tileset->m_sourceImage = from->m_sourceImage;
    tileset->m_imageSize = from->m_imageSize;
    return tileset;
}

/** The last object dictionary of the last group, or null. */
TSDictionary* lastObject(TSArray* objectGroups)
{
    // Only the newest group is looked at; objects of earlier groups are not a fallback.
    auto* group = static_cast<TSTMXObjectGroup*>(objectGroups->lastObject());
    return group ? static_cast<TSDictionary*>(group->getObjects()->lastObject()) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Layer and tileset descriptions

TSTMXLayerInfo::TSTMXLayerInfo()
    : m_properties(new TSDictionary()), m_layerSize(0, 0), m_tiles(nullptr), m_visible(true), m_opacity(255),
      m_ownTiles(true), m_offset(0, 0)
{
}

TSTMXLayerInfo::~TSTMXLayerInfo()
{
    // TSTMXLayer clears the flag when it takes the array over; freeing it here as well would free
    // it twice.
    if (m_ownTiles) {
        delete[] m_tiles;
    }
    TS_SAFE_RELEASE(m_properties);
}

uint64_t TSTMXLayerInfo::usedTiles(uint32_t* highestGid) const
{
    uint64_t used = 0;
    uint32_t highest = 0;
    if (m_tiles) {
        // Relies on m_tiles holding width x height entries, which endData makes sure of. The
        // product is taken in 64 bits.
        const uint64_t count =
            static_cast<uint64_t>(m_layerSize.width) * static_cast<uint64_t>(m_layerSize.height);
        for (uint64_t i = 0; i < count; ++i) {
            const uint32_t gid = m_tiles[i];
            // Tested with the flag bits still in place, as TSTMXLayer::setupTiles does when it
            // makes the quads.
            if (gid != 0) {
                ++used;
                // The flags occupy high bits, so without the mask a flipped tile would outrank a
                // higher plain GID.
                highest = std::max(highest, gid & kTMXFlippedMask);
            }
        }
    }
    // The output is optional; with no tiles it is set to 0.
    if (highestGid) {
        *highestGid = highest;
    }
    return used;
}

void TSTMXLayerInfo::setProperties(TSDictionary* properties)
{
    // Retained before the old one is released, in case both are the same object.
    TS_SAFE_RETAIN(properties);
    TS_SAFE_RELEASE(m_properties);
    m_properties = properties;
}

TSTMXTilesetInfo::TSTMXTilesetInfo()
    : m_firstGid(0), m_tileSize(0, 0), m_spacing(0), m_margin(0), m_imageSize(0, 0)
{
}

unsigned int TSTMXTilesetInfo::columns() const
{
    const double step = static_cast<double>(m_tileSize.width) + m_spacing;
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!(step > 0)) {
        return 0;
    }
    // The last column has no gap after it, so one spacing is added back. With tiles of 32, spacing
    // 2 and margin 1, a picture 136 wide gives (136 - 2 + 2) / 34 = 4 columns.
    const double count = (m_imageSize.width - 2.0 * m_margin + m_spacing) / step;
    // Less than one whole column, NaN and values too large for the cast all give 0.
    return count >= 1 && count < UINT_MAX ? static_cast<unsigned int>(count) : 0;
}

Rect TSTMXTilesetInfo::rectForGID(uint32_t gid) const
{
    // The flip flags are stripped first, then the GID becomes an index from 0 within this tileset.
    const uint32_t index = (gid & kTMXFlippedMask) - m_firstGid;
    uint32_t columnCount = columns();
    // Keeps the division below defined when the picture size is not known yet.
    if (columnCount == 0) {
        columnCount = 1;
    }
    // With first GID 1 and 4 columns, GID 7 is index 6, so column 2 of row 1. For tiles of 32,
    // margin 1 and spacing 2 that is the rectangle at (69, 35).
    const float column = static_cast<float>(index % columnCount);
    const float row = static_cast<float>(index / columnCount);
    return Rect(static_cast<float>(m_margin) + (m_tileSize.width + static_cast<float>(m_spacing)) * column,
                static_cast<float>(m_margin) + row * (m_tileSize.height + static_cast<float>(m_spacing)),
                m_tileSize.width, m_tileSize.height);
}

// ---------------------------------------------------------------------------
// Tileset files

/** A tileset file's tileset (its own first GID) and its tiles' properties by tile id, in file order. */
class TSTMXMapInfo::TilesetFile : public TSObject {
public:
    TilesetFile() : m_tileset(nullptr), m_tiles(new TSDictionary()) {}
    ~TilesetFile() override
    {
        TS_SAFE_RELEASE(m_tileset);
        TS_SAFE_RELEASE(m_tiles);
    }

    /** Null while the file has given none. */
    TSTMXTilesetInfo* m_tileset;
    /** Tile id -> that tile's property dictionary. */
    TSDictionary* m_tiles;

private:
    // The destructor releases two raw references, so a copy would release them a second time.
    TilesetFile(const TilesetFile&) = delete;
    TilesetFile& operator=(const TilesetFile&) = delete;
};

// ---------------------------------------------------------------------------
// The map description

TSTMXMapInfo* TSTMXMapInfo::formatWithTMXFile(const char* tmxFile)
{
    auto* info = new TSTMXMapInfo();
    // The constructor has already run this without a file. The second run replaces those
    // containers and sets the map's path, which relative names are resolved against while parsing.
    info->internalInit(tmxFile, nullptr);
    // A refusal counts as failure too, so a map over a limit is not handed out half read.
    if (!info->parseXMLFile(info->m_tmxFileName.c_str())) {
        info->release();
        return nullptr;
    }
    info->autorelease();
    return info;
}

TSTMXMapInfo::TSTMXMapInfo()
    : m_orientation(kTMXOrientationOrtho), m_mapSize(0, 0), m_tileSize(0, 0), m_layers(nullptr),
      m_tilesets(nullptr), m_objectGroups(nullptr), m_parentElement(kTMXPropertyNone), m_parentGID(0),
      m_layerAttribs(kTMXLayerAttribNone), m_storingCharacters(false), m_properties(nullptr),
      m_tileProperties(nullptr), m_currentFirstGID(0), m_tilesetFiles(nullptr), m_tilesetFile(nullptr),
      m_skippedTilesets(0), m_fileTile(nullptr), m_mapTiles(0), m_tilePropertyCount(0), m_objectCount(0),
      m_readingData(false), m_parentBeforeTile(kTMXPropertyNone)
{
    // The container pointers must be null by now, because internalInit releases what they hold
    // before replacing it.
    internalInit(nullptr, nullptr);
}

TSTMXMapInfo::~TSTMXMapInfo()
{
    // m_tilesetFile and m_fileTile are not released: they only point at objects that
    // m_tilesetFiles holds.
    TS_SAFE_RELEASE(m_tilesets);
    TS_SAFE_RELEASE(m_layers);
    TS_SAFE_RELEASE(m_objectGroups);
    TS_SAFE_RELEASE(m_properties);
    TS_SAFE_RELEASE(m_tileProperties);
    TS_SAFE_RELEASE(m_tilesetFiles);
}

void TSTMXMapInfo::internalInit(const char* tmxFile, const char* resourcePath)
{
    setTilesets(TSArray::create());
    setLayers(TSArray::create());
    // A null argument leaves the stored path as it was.
    if (tmxFile) {
        m_tmxFileName = TSFileUtils::sharedFileUtils()->fullPathForFilename(tmxFile);
    }
    if (resourcePath) {
        m_resources = resourcePath;
    }
    setObjectGroups(TSArray::createWithCapacity(4));
    // Unlike the arrays above, which the setters retain, the dictionaries come from new and are
    // kept with the reference they start with.
    TS_SAFE_RELEASE(m_properties);
    m_properties = new TSDictionary();
    TS_SAFE_RELEASE(m_tileProperties);
    m_tileProperties = new TSDictionary();
    m_currentString.clear();
    m_storingCharacters = false;
    m_layerAttribs = kTMXLayerAttribNone;
    m_parentElement = kTMXPropertyNone;
    m_currentFirstGID = 0;
    TS_SAFE_RELEASE(m_tilesetFiles);
    m_tilesetFiles = new TSDictionary();
    m_tilesetFile = nullptr;
    m_skippedTilesets = 0;
    m_fileTile = nullptr;
    m_mapTiles = 0;
    m_tilePropertyCount = 0;
    m_objectCount = 0;
    m_refusal.clear();
    m_readingData = false;
}

bool TSTMXMapInfo::parseXMLFile(const char* file)
{
    // A parser of its own for each call, since nameTilesetFile calls this from within an event of
    // the map's parser.
    SaxParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    // The refusal is read after the parse, which may set it. One raised in a tileset file stays
    // set and so stops the map around it as well.
    return parser.parse(TSFileUtils::sharedFileUtils()->fullPathForFilename(file).c_str()) && m_refusal.empty();
}

void TSTMXMapInfo::setLayers(TSArray* layers)
{
    // Retain before release, so that setting the current array again does not destroy it; the
    // setters below keep the same order.
    TS_SAFE_RETAIN(layers);
    TS_SAFE_RELEASE(m_layers);
    m_layers = layers;
}

void TSTMXMapInfo::setTilesets(TSArray* tilesets)
{
    TS_SAFE_RETAIN(tilesets);
    TS_SAFE_RELEASE(m_tilesets);
    m_tilesets = tilesets;
}

void TSTMXMapInfo::setObjectGroups(TSArray* objectGroups)
{
    TS_SAFE_RETAIN(objectGroups);
    TS_SAFE_RELEASE(m_objectGroups);
    m_objectGroups = objectGroups;
}

void TSTMXMapInfo::setProperties(TSDictionary* properties)
{
    TS_SAFE_RETAIN(properties);
    TS_SAFE_RELEASE(m_properties);
    m_properties = properties;
}

std::string TSTMXMapInfo::relativeToMap(const char* name) const
{
    // For the map "maps/town.tmx" the name "tiles.png" becomes "maps/tiles.png". Names inside a
    // tileset file go the same way, because m_tmxFileName stays the map's during the nested parse.
    // Without a slash the resource path, if there is one, is put in front.
    const size_t slash = m_tmxFileName.rfind('/');
    if (slash != std::string::npos) {
        return m_tmxFileName.substr(0, slash + 1) + name;
    }
    return m_resources.empty() ? std::string(name) : m_resources + "/" + name;
}

void TSTMXMapInfo::refuseMap(const std::string& reason)
{
    // Keeps and logs the first reason only. It does not stop the parser; the event handlers test
    // m_refusal and return at once.
    if (m_refusal.empty()) {
        m_refusal = reason;
        tsLog("TMX: %s: %s; the map is refused", m_tmxFileName.c_str(), reason.c_str());
    }
}

bool TSTMXMapInfo::addTileset(TSTMXTilesetInfo* tileset)
{
    if (m_tilesets->count() >= kTMXTilesetLimit) {
        refuseMap("more than " + std::to_string(kTMXTilesetLimit) + " tilesets");
    } else {
        m_tilesets->addObject(tileset);
    }
    // Takes over the caller's reference on both paths. After a refusal the tileset may be gone, so
    // callers must not use it again.
    tileset->release();
    return m_refusal.empty();
}

bool TSTMXMapInfo::countAgainst(uint64_t* counter, uint64_t count, uint64_t limit, const char* what)
{
    *counter += count;
    // Reaching the limit exactly is allowed. The result is also false when the map was refused
    // earlier for another reason.
    if (*counter > limit) {
        refuseMap("more than " + std::to_string(limit) + " " + what);
    }
    return m_refusal.empty();
}

bool TSTMXMapInfo::countTileProperties(uint64_t count)
{
    // A tile's dictionary counts as one and so does each property in it: a tile with three
    // properties takes four.
    return countAgainst(&m_tilePropertyCount, count, kTMXTilePropertyLimit, "tile properties");
}

// ---------------------------------------------------------------------------
// Element events

void TSTMXMapInfo::startElement(void*, const char* name, const char** atts)
{
    // Once the map is refused, nothing more is built from the rest of the file.
    if (!name || !m_refusal.empty()) {
        return;
    }
    const std::string element(name);
    if (element == "map") {
        // An unknown or missing orientation leaves the current one, which the constructor set to
        // orthogonal.
        const std::string orientation = attribute(atts, "orientation");
        if (orientation == "orthogonal") {
            m_orientation = kTMXOrientationOrtho;
        } else if (orientation == "isometric") {
            m_orientation = kTMXOrientationIso;
        } else if (orientation == "hexagonal") {
            m_orientation = kTMXOrientationHex;
        }
        m_mapSize = TSSize(static_cast<float>(intAttribute(atts, "width")),
                           static_cast<float>(intAttribute(atts, "height")));
        m_tileSize = TSSize(static_cast<float>(intAttribute(atts, "tilewidth")),
                            static_cast<float>(intAttribute(atts, "tileheight")));
        m_parentElement = kTMXPropertyMap;
    } else if (element == "tileset") {
        startTileset(atts);
    } else if (element == "tile") {
        startTile(atts);
    } else if (element == "layer") {
        auto* layer = new TSTMXLayerInfo();
        layer->m_name = attribute(atts, "name");
        layer->m_layerSize = TSSize(static_cast<float>(intAttribute(atts, "width")),
                                    static_cast<float>(intAttribute(atts, "height")));
        // Only a literal "0" hides the layer; a missing attribute leaves it visible.
        layer->m_visible = std::strcmp(attribute(atts, "visible"), "0") != 0;
        const char* opacity = attribute(atts, "opacity");
        // A missing opacity keeps the 255 set by the constructor.
        if (*opacity) {
            // The low byte of 255 x opacity, truncated.
            const double value = 255.0 * tsParseDouble(opacity);
            // 0.5 gives 127.5 and so 127; 1.5 gives 382, whose low byte is 126. The bound keeps
            // the cast to long long defined and sends NaN to 0.
            layer->m_opacity =
                static_cast<unsigned char>(std::fabs(value) < 1e18 ? static_cast<long long>(value) : 0);
        }
        // Counted in tiles; TSTMXLayer::calculateLayerOffset turns it into pixels.
        layer->m_offset =
            TSPoint(static_cast<float>(intAttribute(atts, "x")), static_cast<float>(intAttribute(atts, "y")));
        m_layers->addObject(layer);
        // The array holds the layer from here on, and later events find it there as the last
        // object.
        layer->release();
        m_parentElement = kTMXPropertyLayer;
    } else if (element == "objectgroup") {
        auto* group = new TSTMXObjectGroup();
        group->setGroupName(attribute(atts, "name"));
        // Tiles to pixels: x = 2 with tiles 32 wide gives 64. The tile size comes from the map
        // element, which must have been read first.
        group->setPositionOffset(
            TSPoint(floatAttribute(atts, "x") * m_tileSize.width, floatAttribute(atts, "y") * m_tileSize.height));
        m_objectGroups->addObject(group);
        group->release();
        m_parentElement = kTMXPropertyObjectGroup;
    } else if (element == "image") {
        // In a tileset file the picture belongs to the file's own tileset, and one inside a
        // skipped tileset element goes nowhere. In the map it belongs to the newest tileset.
        TSTMXTilesetInfo* tileset = m_tilesetFile ? (m_skippedTilesets == 0 ? m_tilesetFile->m_tileset : nullptr)
                                                  : static_cast<TSTMXTilesetInfo*>(m_tilesets->lastObject());
        if (tileset) {
            tileset->m_sourceImage = relativeToMap(attribute(atts, "source"));
        }
    } else if (element == "data") {
        // Data outside a layer has no owner; m_readingData stays false, so its end tag is ignored
        // too.
        if (m_layers->count() == 0) {
            return;
        }
        // Each layer says how its own data is encoded.
        m_layerAttribs = kTMXLayerAttribNone;
        m_currentString.clear();
        m_readingData = true;
        // Problems found from here on are only noted. endData reports them and leaves the layer
        // empty, while the rest of the map is still read.
        m_dataRefusal.clear();
        const std::string encoding = attribute(atts, "encoding");
        const std::string compression = attribute(atts, "compression");
        if (encoding == "base64") {
            m_layerAttribs |= kTMXLayerAttribBase64;
            // Text is gathered for base64 only; for the other encodings textHandler drops it.
            m_storingCharacters = true;
            if (compression == "gzip") {
                m_layerAttribs |= kTMXLayerAttribGzip;
            } else if (compression == "zlib") {
                m_layerAttribs |= kTMXLayerAttribZlib;
            } else if (!compression.empty()) {
                // An unknown compression is noted rather than tried as plain base64 data.
                m_dataRefusal = compression + " compression is not read";
            }
        } else if (encoding.empty()) {
            m_dataRefusal = "tiles as XML elements are not read";
        } else if (encoding == "csv") {
            m_dataRefusal = "CSV data is not read";
        } else {
            m_dataRefusal = encoding + " encoding is not read";
        }
    } else if (element == "chunk") {
        if (m_readingData) {
            m_dataRefusal = "chunks of an infinite map are not read";
        }
    } else if (element == "object") {
        startObject(atts);
    } else if (element == "property") {
        startProperty(atts);
    } else if (element == "polygon") {
        startPolygon(atts);
    }
}

void TSTMXMapInfo::startTileset(const char** atts)
{
    const char* source = attribute(atts, "source");
    if (m_tilesetFile) {
        // Within a tileset file: its first tileset element is its tileset;
        // a file it names is not followed (one level only, so that files
        // naming each other cannot recurse), and later tileset elements are
        // ignored with what they hold.
        if (*source || m_tilesetFile->m_tileset || m_skippedTilesets > 0) {
            // A count and not a flag, because skipped elements can nest: endElement takes one off
            // for each end tag, and skipping ends only when the outermost closes.
            ++m_skippedTilesets;
            return;
        }
    } else if (*source) {
        nameTilesetFile(source, static_cast<uint32_t>(intAttribute(atts, "firstgid")));
        return;
    }
    // A file's tileset keeps the file's own first GID; each naming gives its own.
    auto* tileset = new TSTMXTilesetInfo();
    tileset->m_name = attribute(atts, "name");
    tileset->m_firstGid = static_cast<uint32_t>(intAttribute(atts, "firstgid"));
    tileset->m_spacing = static_cast<uint32_t>(intAttribute(atts, "spacing"));
    tileset->m_margin = static_cast<uint32_t>(intAttribute(atts, "margin"));
    tileset->m_tileSize = TSSize(static_cast<float>(intAttribute(atts, "tilewidth")),
                                 static_cast<float>(intAttribute(atts, "tileheight")));
    if (m_tilesetFile) {
        // The record keeps the reference from new and releases it in its destructor; addTileset in
        // the other branch takes the reference over.
        m_tilesetFile->m_tileset = tileset;
    } else {
        addTileset(tileset);
    }
}

void TSTMXMapInfo::nameTilesetFile(const char* source, uint32_t firstGid)
{
    const std::string path =
        canonicalPath(TSFileUtils::sharedFileUtils()->fullPathForFilename(relativeToMap(source).c_str()));
    // A map that names itself as a tileset file would otherwise be parsed again inside its own
    // parse.
    if (path == canonicalPath(m_tmxFileName)) {
        return;
    }
    auto* file = static_cast<TilesetFile*>(m_tilesetFiles->objectForKey(path));
    if (!file) {
        // Read once, whether it reads or not.
        file = new TilesetFile();
        // Stored before the parse, so the record exists even if nothing can be read. The
        // dictionary then holds the only reference, which keeps the pointer valid below.
        m_tilesetFiles->setObject(file, path);
        file->release();
        // From here until it is reset, tilesets, tiles and pictures go into this record instead of
        // the map.
        m_tilesetFile = file;
        m_currentFirstGID = firstGid;
        // The element may appear while a data element is open. The nested file must not see that
        // state, or startTile would ignore its tiles.
        const bool readingData = m_readingData;
        m_readingData = false;
        // The return value is not used: what counts below is whether a tileset came out and
        // whether the map was refused.
        parseXMLFile(path.c_str());
        m_readingData = readingData;
        // Plain resets are enough instead of saved values, since a tileset file cannot start
        // another nested parse.
        m_currentFirstGID = 0;
        m_tilesetFile = nullptr;
        m_skippedTilesets = 0;
        m_fileTile = nullptr;
    }
    if (!file->m_tileset || !m_refusal.empty()) {
        return;
    }
    TSTMXTilesetInfo* tileset = copyTileset(file->m_tileset);
    // A first GID of 0 leaves the one the file itself gives.
    if (firstGid != 0) {
        tileset->m_firstGid = firstGid;
    }
    // Read before addTileset, which takes the tileset over and may free it.
    const uint32_t first = tileset->m_firstGid;
    if (!addTileset(tileset)) {
        return;
    }
    for (TSDictElement* tile = file->m_tiles->firstElement(); tile; tile = TSDictionary::nextElement(tile)) {
        auto* properties = static_cast<TSDictionary*>(tile->getObject());
        // Counted for each naming, because each one gets its own set of dictionaries although the
        // file is read once.
        if (!countTileProperties(1 + uint64_t(properties->count()))) {
            return;
        }
        // Tile ids start again in each tileset, so the first GID is added: id 4 under first GID
        // 101 is stored as 105.
        m_tileProperties->setObjectForIntKey(
            TSDictionary::createWithDictionary(properties),
            static_cast<intptr_t>(first + static_cast<uint32_t>(tile->getIntKey())));
    }
}

void TSTMXMapInfo::startTile(const char** atts)
{
    // Tiles of plain XML layer data are not tileset tiles.
    if (m_readingData) {
        return;
    }
    const uint32_t id = static_cast<uint32_t>(intAttribute(atts, "id"));
    if (m_tilesetFile) {
        // A tileset file's tile: kept with the file, given to each naming.
        TSTMXTilesetInfo* tileset = m_skippedTilesets == 0 ? m_tilesetFile->m_tileset : nullptr;
        // The tile stands in a skipped tileset, or before the file has given one.
        if (!tileset) {
            return;
        }
        // Borrowed: the file's dictionary keeps it alive, and endElement clears the pointer once
        // the tile closes.
        m_fileTile = TSDictionary::create();
        m_tilesetFile->m_tiles->setObjectForIntKey(m_fileTile, static_cast<intptr_t>(id));
        m_parentGID = (m_currentFirstGID != 0 ? m_currentFirstGID : tileset->m_firstGid) + id;
    } else {
        auto* tileset = static_cast<TSTMXTilesetInfo*>(m_tilesets->lastObject());
        if (!tileset || !countTileProperties(1)) {
            return;
        }
        // In the map itself a tile belongs to the newest tileset: first GID 1 and id 6 make GID 7.
        m_parentGID = tileset->m_firstGid + id;
        m_tileProperties->setObjectForIntKey(TSDictionary::create(), static_cast<intptr_t>(m_parentGID));
    }
    // A tile opened while another is still current must not overwrite the saved parent, or
    // endElement would bring back the tile instead of the element around it.
    if (m_parentElement != kTMXPropertyTile) {
        m_parentBeforeTile = m_parentElement;
    }
    m_parentElement = kTMXPropertyTile;
}

void TSTMXMapInfo::startObject(const char** atts)
{
    auto* group = static_cast<TSTMXObjectGroup*>(m_objectGroups->lastObject());
    // Counted before the object is made, against the same total as polygon points.
    if (!group || !countAgainst(&m_objectCount, 1, kTMXObjectLimit, "objects and points")) {
        return;
    }
    TSDictionary* object = TSDictionary::create();
    // These keys are set for each object; a missing attribute is stored as an empty string.
    for (const char* key : {"name", "type", "width", "height", "gid"}) {
        object->setObject(TSString::create(attribute(atts, key)), key);
    }
    const TSPoint& offset = group->getPositionOffset();
    // Widened before adding, so that two large ints cannot overflow.
    const long long x = static_cast<long long>(intAttribute(atts, "x")) + toInt(offset.x);
    object->setObject(decimal(x), "x");
    // Files count y down from the top of the map; objects count it up from the bottom.
    const long long mapHeight = toInt(static_cast<double>(m_mapSize.height) * m_tileSize.height);
    // The height is taken off as well, so y is the object's lower edge. On a map 10 rows of 32
    // high, an object at y 64 with height 32 and no offset gets 320 - 64 - 32 = 224.
    const long long y = mapHeight - (static_cast<long long>(intAttribute(atts, "y")) + toInt(offset.y)) -
                        intAttribute(atts, "height");
    object->setObject(decimal(y), "y");
    // Has to be in the group before the next events, since its properties and polygon find it
    // through lastObject.
    group->getObjects()->addObject(object);
    m_parentElement = kTMXPropertyObject;
}

void TSTMXMapInfo::startProperty(const char** atts)
{
    TSDictionary* owner = nullptr;
    // The element that opened last and still counts as the parent decides where the property goes.
    switch (m_parentElement) {
    case kTMXPropertyMap:
        owner = m_properties;
        break;
    case kTMXPropertyLayer:
        if (auto* layer = static_cast<TSTMXLayerInfo*>(m_layers->lastObject())) {
            owner = layer->getProperties();
        }
        break;
    case kTMXPropertyObjectGroup:
        if (auto* group = static_cast<TSTMXObjectGroup*>(m_objectGroups->lastObject())) {
            owner = group->getProperties();
        }
        break;
    case kTMXPropertyObject:
        owner = lastObject(m_objectGroups);
        break;
    case kTMXPropertyTile:
        // A tileset file's tile keeps its properties until a naming takes them (and counts them).
        if (m_fileTile) {
            owner = m_fileTile;
        } else if (countTileProperties(1)) {
            // Finds the dictionary that startTile stored under this GID.
            owner =
                static_cast<TSDictionary*>(m_tileProperties->objectForIntKey(static_cast<intptr_t>(m_parentGID)));
        }
        break;
    default:
        break;
    }
    // A property under any other element has no owner and is dropped.
    if (owner) {
        owner->setObject(TSString::create(attribute(atts, "value")), attribute(atts, "name"));
    }
}

void TSTMXMapInfo::startPolygon(const char** atts)
{
    // The points go to the newest object, so a polygon before any object is ignored.
    TSDictionary* object = lastObject(m_objectGroups);
    if (!object) {
        return;
    }
    // The points are counted before any is made; empty pieces (spaces in a row) are none.
    const std::string text = attribute(atts, "points");
    uint64_t count = 0;
    forEachPiece(text, ' ', [&count](const std::string& piece) { count += piece.empty() ? 0 : 1; });
    if (!countAgainst(&m_objectCount, count, kTMXObjectLimit, "objects and points")) {
        return;
    }
    const TSPoint& offset = static_cast<TSTMXObjectGroup*>(m_objectGroups->lastObject())->getPositionOffset();
    // Clamped to int range, so that the sums below fit in long long.
    const long long offsets[2] = {toInt(offset.x), toInt(offset.y)};
    TSArray* points = TSArray::create();
    // With an offset of (64, 0), "0,0 32,16" gives the points (64, 0) and (96, 16). Unlike an
    // object's own position, y is not turned upside down here.
    forEachPiece(text, ' ', [&](const std::string& piece) {
        if (piece.empty()) {
            return;
        }
        TSDictionary* point = TSDictionary::create();
        int index = 0;
        forEachPiece(piece, ',', [&](const std::string& part) {
            // Numbers after the second are ignored, and a piece without a comma gets an x only.
            if (index < 2) {
                point->setObject(decimal(tsParseInt(part.c_str()) + offsets[index]), index == 0 ? "x" : "y");
            }
            ++index;
        });
        points->addObject(point);
    });
    object->setObject(points, "points");
}

void TSTMXMapInfo::endElement(void*, const char* name)
{
    if (!name || !m_refusal.empty()) {
        return;
    }
    const std::string element(name);
    if (element == "data") {
        // False when the data element had no layer, so there is nothing to finish.
        if (m_readingData) {
            endData();
        }
    } else if (element == "tileset") {
        if (m_skippedTilesets > 0) {
            // Pairs with the increment in startTileset; the end of a tileset that was taken finds
            // the count at 0.
            --m_skippedTilesets;
        }
    } else if (element == "tile") {
        // Properties after a tile element are no longer that tile's.
        if (m_parentElement == kTMXPropertyTile) {
            // Back to what was open before the tile, such as the map, so its later properties
            // still find their owner.
            m_parentElement = m_parentBeforeTile;
        }
        m_fileTile = nullptr;
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        // No earlier parent is brought back here, so a property that follows directly has no
        // owner.
        m_parentElement = kTMXPropertyNone;
    }
}

void TSTMXMapInfo::endData()
{
    // Cleared first, so that each early return below leaves the reading state closed.
    m_readingData = false;
    m_storingCharacters = false;
    std::string text;
    // Empties the member and lets the encoded text go when this method returns.
    text.swap(m_currentString);
    auto* layer = static_cast<TSTMXLayerInfo*>(m_layers->lastObject());
    if (!layer) {
        return;
    }
    // Whatever of a layer's data is not taken is said, once, in one line.
    auto note = [this, layer](const std::string& what) {
        tsLog("TMX: %s: layer \"%s\": %s", m_tmxFileName.c_str(), layer->m_name.c_str(), what.c_str());
    };
    auto leaveEmpty = [&note](const std::string& reason) { note(reason + "; the layer is left empty"); };
    // The first data element wins; replacing the array would lose the one already held.
    if (layer->m_tiles) {
        note("a second data element is ignored");
        return;
    }
    if (!m_dataRefusal.empty()) {
        leaveEmpty(m_dataRefusal);
        return;
    }
    // Exactly width x height GIDs, within the limit, or no tiles at all.
    const float width = layer->m_layerSize.width;
    const float height = layer->m_layerSize.height;
    // The negated test also turns NaN away, and the product is taken in double so that large sizes
    // compare correctly.
    if (!(width >= 1 && height >= 1) || static_cast<double>(width) * height > kTMXLayerTileLimit) {
        leaveEmpty("its size is not within 1 x 1 and the tile limit");
        return;
    }
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // Four bytes for each GID: a 10 x 10 layer must decode to exactly 400.
    const uint64_t expected = count * 4;
    // Counted at its size before it is decoded, whether it decodes or not.
    if (count > kTMXMapTileLimit - m_mapTiles) {
        refuseMap("layer \"" + layer->m_name + "\" takes the tiles of its layers past " +
                  std::to_string(kTMXMapTileLimit));
        return;
    }
    m_mapTiles += count;

    unsigned char* decoded = nullptr;
    const int decodedLength = tsBase64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                             static_cast<unsigned int>(text.size()), &decoded);
    // From here on bytes is the buffer to read and to free at the end: the decoded one, or the
    // inflated one that replaces it below.
    unsigned char* bytes = decoded;
    // A negative result of the decoder counts as no data and then fails the comparison with
    // expected.
    uint64_t length = decodedLength > 0 ? static_cast<uint64_t>(decodedLength) : 0;
    if (decoded && (m_layerAttribs & (kTMXLayerAttribGzip | kTMXLayerAttribZlib))) {
        bytes = nullptr;
        // Exactly the layer's GIDs or nothing: a stream that gives more is refused as it passes them.
        length = ZipUtils::tsInflateMemoryWithLimit(decoded, static_cast<unsigned int>(decodedLength), &bytes,
                                                    static_cast<unsigned int>(expected));
        // The compressed bytes are no longer needed, whether inflating worked or not.
        delete[] decoded;
    }
    if (bytes && length == expected) {
        auto* tiles = new uint32_t[count];
        for (uint64_t i = 0; i < count; ++i) {
            const unsigned char* p = bytes + i * 4;
            // GIDs are stored low byte first: 2, 1, 0, 0 is 2 + 256 = 258. Shifting bytes gives
            // the same result on any processor and needs no alignment.
            tiles[i] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        }
        // Made with new[], to match the delete[] in whichever of the description and the layer
        // ends up owning it.
        layer->m_tiles = tiles;
    } else {
        leaveEmpty("the data does not decode to " + std::to_string(static_cast<uint64_t>(width)) + " x " +
                   std::to_string(static_cast<uint64_t>(height)) + " tiles");
    }
    // Frees the one buffer left, decoded or inflated; deleting a null pointer does nothing.
    delete[] bytes;
}

void TSTMXMapInfo::textHandler(void*, const char* s, int len)
{
    // A parser may deliver one text in several pieces, so each is appended. The length is used
    // because a piece need not end with a zero byte.
    if (m_storingCharacters && m_refusal.empty() && s && len > 0) {
        m_currentString.append(s, static_cast<size_t>(len));
    }
}

} // namespace tessera
