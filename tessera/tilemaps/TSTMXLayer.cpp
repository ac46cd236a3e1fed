/*
 * Turns one parsed layer description and its tileset into a batch of textured quads.
 * Initialisation loads the tileset picture, sizes an atlas for the non-empty tiles and takes the
 * GID array over from the description. setupTiles, which create does not run, then walks that
 * array and passes one sprite, set up afresh for each tile, to the batch node to append its quad.
 * An index array runs parallel to the atlas and names the grid cell of each quad, so adding or
 * removing a quad has to change both. Tile sizes are in pixels and are divided by the content
 * scale factor to give points.
 */
#include "tilemaps/TSTMXLayer.h"

#include <GLES2/gl2.h>

#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "director/TSDirector.h"
#include "shaders/TSGLProgram.h"
#include "shaders/TSShaderCache.h"
#include "sprites/TSSprite.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"
#include "textures/TSTextureCache.h"
#include "tilemaps/TSTMXMapInfo.h"

namespace tessera {

namespace {

float contentScaleFactor()
{
    return TSDirector::sharedDirector()->getContentScaleFactor();
}

} // namespace

TSTMXLayer* TSTMXLayer::create(TSTMXTilesetInfo* tilesetInfo, TSTMXLayerInfo* layerInfo, TSTMXMapInfo* mapInfo)
{
    auto* layer = new TSTMXLayer();
    if (!layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo)) {
        // The new object holds one reference, so this release destroys the half-built layer.
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

TSTMXLayer::TSTMXLayer()
    : m_layerSize(0, 0), m_mapTileSize(0, 0), m_tiles(nullptr), m_tileSet(nullptr),
      m_layerOrientation(kTMXOrientationOrtho), m_properties(nullptr), m_opacity(255), m_vertexZvalue(0),
      m_useAutomaticVertexZ(false), m_reusedTile(nullptr), m_atlasIndexArray(nullptr)
{
}

TSTMXLayer::~TSTMXLayer()
{
    TS_SAFE_RELEASE(m_tileSet);
    TS_SAFE_RELEASE(m_reusedTile);
    TS_SAFE_RELEASE(m_properties);
    // The array is made late in initialisation, so a layer that failed earlier has none to free.
    if (m_atlasIndexArray) {
        tsValueArrayFree(m_atlasIndexArray);
        m_atlasIndexArray = nullptr;
    }
    // Frees whatever array the layer holds last, including one given through setTiles, so it must
    // come from new[].
    delete[] m_tiles;
}

bool TSTMXLayer::initWithTilesetInfo(TSTMXTilesetInfo* tilesetInfo, TSTMXLayerInfo* layerInfo,
                                     TSTMXMapInfo* mapInfo)
{
    // A layer without tiles or a tileset, or whose picture is missing or
    // too small for one tile, has nothing to show.
    if (!tilesetInfo || !layerInfo || !mapInfo || !layerInfo->m_tiles) {
        return false;
    }
    const TSSize& layerSize = layerInfo->m_layerSize;
    // Room for a quad of each non-empty tile, which is what setupTiles makes,
    // within what a map may build.
    const uint64_t used = layerInfo->usedTiles(nullptr);
    // Only non-zero GIDs count: a 10 x 10 layer with 30 tiles set asks for 30 quads, not 100.
    if (used == 0 || used > kTMXMapQuadLimit) {
        return false;
    }
    TSTexture2D* texture = TSTextureCache::sharedTextureCache()->addImage(tilesetInfo->m_sourceImage.c_str());
    if (!texture) {
        return false;
    }
    // Must come before columns() is asked, which divides this size; a tileset fresh from the
    // parser still has 0 x 0 here.
    tilesetInfo->m_imageSize = texture->getContentSizeInPixels();
    const auto quads = static_cast<unsigned int>(used);
    // No columns means the picture is narrower than one tile. Capacity 1 is enough because this
    // atlas is replaced just below.
    if (tilesetInfo->columns() == 0 || !TSSpriteBatchNode::initWithTexture(texture, 1)) {
        return false;
    }
    // The batch node's atlas becomes one holding every tile's quad, past the
    // capacity a batch node's atlas grows to: the map charged those quads.
    TSTextureAtlas* atlas =
        TSTextureAtlas::createWithTexture(texture, quads, static_cast<unsigned int>(kTMXMapQuadLimit));
    if (!atlas) {
        return false;
    }
    // The layer takes its own reference to the new atlas before it drops the one the base class
    // made.
    atlas->retain();
    m_textureAtlas->release();
    m_textureAtlas = atlas;

    m_layerName = layerInfo->m_name;
    m_layerSize = layerSize;
    // No failure can follow from here on, so the array has one owner throughout: the description
    // up to the next line, this layer after it.
    m_tiles = layerInfo->m_tiles;
    layerInfo->m_ownTiles = false;
    m_opacity = layerInfo->m_opacity;
    setProperties(TSDictionary::createWithDictionary(layerInfo->getProperties()));

    setTileSet(tilesetInfo);
    // Tile size and orientation must be set before calculateLayerOffset, which reads both.
    m_mapTileSize = mapInfo->getTileSize();
    m_layerOrientation = static_cast<unsigned int>(mapInfo->getOrientation());

    const float scale = contentScaleFactor();
    const TSPoint offset = calculateLayerOffset(layerInfo->m_offset);
    setPosition(TSPoint(offset.x / scale, offset.y / scale));
    // One entry more than the quads: the array doubles when its last slot fills.
    m_atlasIndexArray = tsValueArrayNew(quads + 1);
    // The size is columns x rows of whole tiles for each orientation, isometric and hexagonal
    // included.
    setContentSize(TSSize(m_layerSize.width * m_mapTileSize.width / scale,
                          m_layerSize.height * m_mapTileSize.height / scale));
    m_useAutomaticVertexZ = false;
    m_vertexZvalue = 0;
    return true;
}

void TSTMXLayer::setTileSet(TSTMXTilesetInfo* tileSet)
{
    // Retaining first matters when the same object is set again: releasing first could destroy it.
    TS_SAFE_RETAIN(tileSet);
    TS_SAFE_RELEASE(m_tileSet);
    m_tileSet = tileSet;
}

void TSTMXLayer::setProperties(TSDictionary* properties)
{
    TS_SAFE_RETAIN(properties);
    TS_SAFE_RELEASE(m_properties);
    m_properties = properties;
}

TSString* TSTMXLayer::propertyNamed(const char* name)
{
    if (!m_properties || !name) {
        return nullptr;
    }
    // A property stored as something other than a string gives null, like a missing one.
    return dynamic_cast<TSString*>(m_properties->objectForKey(name));
}

// ---------------------------------------------------------------------------
// Building the tiles

void TSTMXLayer::setupTiles()
{
    if (!m_tiles || !m_tileSet) {
        return;
    }
    // rectForGID derives the column count from this size, so it is set before the first tile is
    // appended.
    m_tileSet->m_imageSize = m_textureAtlas->getTexture()->getContentSizeInPixels();
    // Tiles are cut from one picture: neighbours must not bleed in.
    m_textureAtlas->getTexture()->setAliasTexParameters();
    // Has to precede the loop, since each tile's vertex z is taken from the fields this sets.
    parseInternalProperties();

    const unsigned int width = static_cast<unsigned int>(m_layerSize.width);
    const unsigned int height = static_cast<unsigned int>(m_layerSize.height);
    for (unsigned int y = 0; y < height; ++y) {
        for (unsigned int x = 0; x < width; ++x) {
            const uint32_t gid = m_tiles[x + width * y];
            // The same test as in usedTiles, which sized the atlas, so the loop makes no more
            // quads than there is room for.
            if (gid != 0) {
                appendTileForGID(gid, TSPoint(static_cast<float>(x), static_cast<float>(y)));
            }
        }
    }
    // The tiles are built: the reused tile, which holds the texture it was
    // made with, goes, so that the layer's texture lives in its atlas alone.
    TS_SAFE_RELEASE_NULL(m_reusedTile);
}

void TSTMXLayer::parseInternalProperties()
{
    TSString* vertexZ = propertyNamed("ts_vertexz");
    if (!vertexZ) {
        return;
    }
    if (vertexZ->getString() == "automatic") {
        m_useAutomaticVertexZ = true;
        TSString* alphaFunc = propertyNamed("ts_alpha_func");
        // Without "ts_alpha_func" the threshold is 0.
        const float alpha = alphaFunc ? alphaFunc->floatValue() : 0.0f;
        TSGLProgram* program =
            TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTextureColorAlphaTest);
        setShaderProgram(program);
        if (program) {
            // GL sets uniforms on the program in use, so it is made current before the value is
            // written.
            program->use();
            program->setUniformLocationWith1f(
                glGetUniformLocation(program->getProgram(), kTSUniformAlphaTestValue), alpha);
        }
    } else {
        // Anything but "automatic" is read as one whole-number z shared by the layer's tiles.
        m_vertexZvalue = vertexZ->intValue();
    }
}

void TSTMXLayer::appendTileForGID(uint32_t gid, const TSPoint& pos)
{
    const float scale = contentScaleFactor();
    const Rect pixels = m_tileSet->rectForGID(gid);
    // From pixels to points: at scale 2 a 32 x 32 tile at (64, 32) becomes 16 x 16 at (32, 16).
    const Rect rect(pixels.origin.x / scale, pixels.origin.y / scale, pixels.size.width / scale,
                    pixels.size.height / scale);
    // The tile's place in m_tiles: column 3 of row 2 in a layer 10 wide is 3 + 2 x 10 = 23.
    const intptr_t z = static_cast<intptr_t>(pos.x + pos.y * m_layerSize.width);

    TSSprite* tile = reusedTileWithRect(rect);
    setupTileSprite(tile, pos, gid);
    // Appended in row order: the index array stays sorted by position.
    const unsigned int index = m_atlasIndexArray->num;
    // The entry is added only when the quad was, under the same index; otherwise later entries
    // would name the wrong quads.
    if (insertQuadFromSprite(tile, index)) {
        tsValueArrayInsertValueAtIndex(m_atlasIndexArray, reinterpret_cast<void*>(z), index);
    }
}

uint64_t TSTMXLayer::getTileQuadCount()
{
    return m_textureAtlas ? m_textureAtlas->getTotalQuads() : 0;
}

TSSprite* TSTMXLayer::reusedTileWithRect(const Rect& rect)
{
    if (!m_reusedTile) {
        // The layer keeps the reference that new gives; setupTiles drops it after the last tile.
        m_reusedTile = new TSSprite();
        m_reusedTile->initWithTexture(m_textureAtlas->getTexture(), rect, false);
        m_reusedTile->setBatchNode(this);
    } else {
        // Out of the batch while the rectangle changes, so that no quad of
        // an earlier tile is touched.
        m_reusedTile->setBatchNode(nullptr);
        m_reusedTile->setTextureRect(rect, false, rect.size);
        m_reusedTile->setBatchNode(this);
    }
    return m_reusedTile;
}

// The sprite still carries the last tile's state, so anchor, flips and rotation are reset before
// this GID's flags are applied. A new property set for some tiles only needs a reset here too.
void TSTMXLayer::setupTileSprite(TSSprite* sprite, const TSPoint& pos, uint32_t gid)
{
    const TSPoint position = positionAt(pos);
    sprite->setPosition(position);
    sprite->setVertexZ(static_cast<float>(vertexZForPos(pos)));
    sprite->setAnchorPoint(TSPoint(0, 0));
    sprite->setOpacity(m_opacity);
    sprite->setFlipX(false);
    sprite->setFlipY(false);
    sprite->setRotation(0.0f);
    sprite->setAnchorPoint(TSPoint(0, 0));

    const bool horizontal = (gid & kTMXTileHorizontalFlag) != 0;
    const bool vertical = (gid & kTMXTileVerticalFlag) != 0;
    if (gid & kTMXTileDiagonalFlag) {
        // A diagonal flip is a quarter turn about the tile's centre, with
        // a horizontal flip where the turn alone does not give the picture.
        const TSSize size = sprite->getContentSize();
        sprite->setAnchorPoint(TSPoint(0.5f, 0.5f));
        // The quarter turn swaps the sides, hence height for x and width for y. A tile 32 wide and
        // 48 high at (100, 0) is centred on (124, 16) and covers 48 x 32 from that same corner.
        sprite->setPosition(TSPoint(position.x + size.height * 0.5f, position.y + size.width * 0.5f));
        if (horizontal && !vertical) {
            sprite->setRotation(90.0f);
        } else if (vertical && !horizontal) {
            sprite->setRotation(270.0f);
        } else {
            // Both flags are equal here: both set turns by 90, neither by 270, and each case is
            // mirrored as well.
            sprite->setRotation(horizontal ? 90.0f : 270.0f);
            sprite->setFlipX(true);
        }
    } else {
        if (horizontal) {
            sprite->setFlipX(true);
        }
        if (vertical) {
            sprite->setFlipY(true);
        }
    }
}

// ---------------------------------------------------------------------------
// Placement

TSPoint TSTMXLayer::calculateLayerOffset(const TSPoint& offset)
{
    // Takes an offset in tiles and gives pixels. Rows count down while y grows up, hence the minus
    // signs: with 64 x 32 isometric tiles, (2, 1) gives (32, -48). Hexagonal layers get no offset.
    const float w = m_mapTileSize.width;
    const float h = m_mapTileSize.height;
    switch (m_layerOrientation) {
    case kTMXOrientationOrtho:
        return TSPoint(offset.x * w, -offset.y * h);
    case kTMXOrientationIso:
        return TSPoint((w * 0.5f) * (offset.x - offset.y), (h * 0.5f) * (-offset.x - offset.y));
    default:
        return TSPoint(0, 0);
    }
}

TSPoint TSTMXLayer::positionAt(const TSPoint& pos)
{
    const float w = m_mapTileSize.width;
    const float h = m_mapTileSize.height;
    const float layerWidth = m_layerSize.width;
    const float layerHeight = m_layerSize.height;
    TSPoint position(0, 0);
    switch (m_layerOrientation) {
    case kTMXOrientationOrtho:
        // Row 0 is at the top: in a layer 10 high with 32 x 32 tiles, tile (3, 2) sits at (96,
        // 224), since 10 - 2 - 1 = 7 rows lie below it.
        position = TSPoint(pos.x * w, (layerHeight - pos.y - 1) * h);
        break;
    case kTMXOrientationIso:
        // One column on is half a tile right and down; one row on is half a tile left and down.
        // For 10 x 10 tiles of 64 x 32, (0, 0) is at (288, 288) and (1, 0) at (320, 272).
        position =
            TSPoint(w * 0.5f * (layerWidth + pos.x - pos.y - 1), h * 0.5f * (layerHeight * 2 - pos.x - pos.y - 2));
        break;
    case kTMXOrientationHex: {
        // Odd columns sit half a tile lower.
        const float down = static_cast<int>(pos.x) % 2 == 1 ? -h * 0.5f : 0.0f;
        // Neighbouring columns overlap by a quarter: tiles 40 wide start at 0, 30 and 60.
        position = TSPoint(pos.x * w * 3 * 0.25f, (layerHeight - pos.y - 1) * h + down);
        break;
    }
    default:
        break;
    }
    const float scale = contentScaleFactor();
    return TSPoint(position.x / scale, position.y / scale);
}

int TSTMXLayer::vertexZForPos(const TSPoint& pos)
{
    if (!m_useAutomaticVertexZ) {
        return m_vertexZvalue;
    }
    // Values stay negative and rise towards the front: 10 orthogonal rows run from -10 at the top
    // to -1, and a 10 x 10 isometric layer from -20 at (0, 0) to -2 at (9, 9). Hexagonal layers
    // stay at 0.
    switch (m_layerOrientation) {
    case kTMXOrientationOrtho:
        return static_cast<int>(-(m_layerSize.height - pos.y));
    case kTMXOrientationIso: {
        const auto sum = static_cast<unsigned int>(m_layerSize.width + m_layerSize.height);
        return static_cast<int>(-(static_cast<float>(sum) - (pos.x + pos.y)));
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Children

void TSTMXLayer::addChild(TSNode*, int, int) {}

void TSTMXLayer::removeChild(TSNode* child, bool cleanup)
{
    if (!child) {
        return;
    }
    auto* sprite = dynamic_cast<TSSprite*>(child);
    // An atlas index means something only within its own batch; a sprite of another would name an
    // unrelated tile.
    const unsigned int index =
        sprite && sprite->getBatchNode() == this ? sprite->getAtlasIndex() : kAtlasIndexNone;
    if (m_atlasIndexArray && index < m_atlasIndexArray->num && index < m_textureAtlas->getTotalQuads()) {
        // Quad and cell numbers differ because empty cells have no quad: with cells 0, 4 and 7
        // filled, quad 1 is cell 4. It is read before the entry is removed.
        const auto z = reinterpret_cast<intptr_t>(m_atlasIndexArray->arr[index]);
        if (m_tiles && z >= 0 && static_cast<float>(z) < m_layerSize.width * m_layerSize.height) {
            m_tiles[z] = 0;
        }
        tsValueArrayRemoveValueAtIndex(m_atlasIndexArray, index);
        // The quad goes with its entry, so that the two stay in step.
        m_textureAtlas->removeQuadAtIndex(index);
    }
    TSSpriteBatchNode::removeChild(child, cleanup);
}

} // namespace tessera
