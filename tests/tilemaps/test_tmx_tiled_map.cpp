#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "TextureTestFixture.h"
#include "TileMapFiles.h"
#include "core/TSArray.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "director/TSDirector.h"
#include "shaders/TSShaderCache.h"
#include "sprites/TSSprite.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureAtlas.h"
#include "textures/TSTextureCache.h"
#include "tilemaps/TSTMXLayer.h"
#include "tilemaps/TSTMXMapInfo.h"
#include "tilemaps/TSTMXObjectGroup.h"
#include "tilemaps/TSTMXTiledMap.h"

using namespace tessera;
using namespace tessera_test;

namespace {

// The pictures of tests/data/tilemaps (see make_tilesets.py).
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kYellow{255, 255, 0, 255};
const Pixel kCyan{0, 255, 255, 255};
const Pixel kWhite{255, 255, 255, 255};
const Pixel kOrange{255, 128, 0, 255};
const Pixel kGrey{128, 128, 128, 255};
const Pixel kPurple{128, 0, 255, 255};
const Pixel kDarkGreen{0, 128, 0, 255};
const Pixel kNavy{0, 0, 128, 255};
const Pixel kBlack{0, 0, 0, 255};

constexpr uint32_t H = kTMXTileHorizontalFlag;
constexpr uint32_t V = kTMXTileVerticalFlag;
constexpr uint32_t D = kTMXTileDiagonalFlag;

/** Where the tests put a map's origin in the frame. */
const TSPoint kOrigin(20, 20);

class TiledMap : public TextureTestFixture {
protected:
    void SetUp() override
    {
        TextureTestFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* picture : {"tiles_30x20.png", "dark_16x8.png", "narrow_6x8.png"})
            std::filesystem::copy_file(std::string(TESSERA_TEST_DATA_DIR) + "/tilemaps/" + picture,
                                       folder / picture);
    }

    TSTMXTiledMap* load(const std::string& text)
    {
        return TSTMXTiledMap::create(folder.write("map.tmx", text).c_str());
    }

    /** Draws the map alone with its origin at kOrigin. */
    void draw(TSTMXTiledMap* map)
    {
        clear(0, 0, 0);
        map->setPosition(kOrigin);
        map->visit();
    }

    /** The colour at (x, y) pixels from the map's origin. */
    ::testing::AssertionResult at(float x, float y, Pixel want)
    {
        return rgbAt(static_cast<int>(kOrigin.x + x), static_cast<int>(kOrigin.y + y), want);
    }

    static TSTMXLayer* layer(TSTMXTiledMap* map, int tag)
    {
        return static_cast<TSTMXLayer*>(map->getChildByTag(tag));
    }

    TempFolder folder;
};

} // namespace

TEST_F(TiledMap, OrthogonalTilesLandOnTheirCellsInEveryEncoding)
{
    // Rows from the top of the file: cyan, white, orange / grey, empty, purple.
    const std::vector<uint32_t> gids = {2, 3, 4, 5, 0, 6};
    const Pixel expected[6] = {kCyan, kWhite, kOrange, kGrey, kBlack, kPurple};
    for (LayerEncoding encoding : {LayerEncoding::Base64, LayerEncoding::Zlib, LayerEncoding::Gzip}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        TSTMXTiledMap* map = load(mapFile(
            "orthogonal", 3, 2, 8, 8, tilesElement() + layerElement("ground", 3, 2, dataElement(gids, encoding))));
        ASSERT_NE(nullptr, map);
        ASSERT_EQ(1u, map->getChildrenCount());
        EXPECT_TRUE(map->getContentSize().equals(TSSize(24, 16)));
        draw(map);
        for (int i = 0; i < 6; ++i) {
            const int x = i % 3;
            const int y = i / 3;
            EXPECT_TRUE(at(x * 8 + 4, (1 - y) * 8 + 4, expected[i])) << "tile " << x << ", " << y;
        }
        EXPECT_EQ(GL_NO_ERROR, glGetError());
    }
}

TEST_F(TiledMap, FlipBitsMirrorAndTurnTheTile)
{
    // Tile 1 has quadrants; each cell shows it under one combination of flags.
    struct Case {
        uint32_t flags;
        Pixel topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {0, kRed, kGreen, kBlue, kYellow},         {H, kGreen, kRed, kYellow, kBlue},
        {V, kBlue, kYellow, kRed, kGreen},         {H | V, kYellow, kBlue, kGreen, kRed},
        {D, kRed, kBlue, kGreen, kYellow},         // mirrored about the falling diagonal
        {D | H, kBlue, kRed, kYellow, kGreen},     // a quarter turn clockwise
        {D | V, kGreen, kYellow, kRed, kBlue},     // a quarter turn anticlockwise
        {D | H | V, kYellow, kGreen, kBlue, kRed}, // mirrored about the rising diagonal
    };
    std::vector<uint32_t> gids;
    for (const Case& c : cases)
        gids.push_back(1 | c.flags);
    TSTMXTiledMap* map =
        load(mapFile("orthogonal", 8, 1, 8, 8, tilesElement() + layerElement("flips", 8, 1, dataElement(gids))));
    ASSERT_NE(nullptr, map);
    draw(map);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const float left = i * 8.0f;
        EXPECT_TRUE(at(left + 2, 6, cases[i].topLeft));
        EXPECT_TRUE(at(left + 6, 6, cases[i].topRight));
        EXPECT_TRUE(at(left + 2, 2, cases[i].bottomLeft));
        EXPECT_TRUE(at(left + 6, 2, cases[i].bottomRight));
    }
}

TEST_F(TiledMap, IsometricAndHexagonalTilesFollowTheirGrid)
{
    // Isometric 2 x 2 of 16 x 8: the tiles' bottom-left corners are
    // (8, 8), (16, 4) / (0, 4), (8, 0).
    TSTMXTiledMap* iso = load(
        mapFile("isometric", 2, 2, 16, 8, tilesElement() + layerElement("iso", 2, 2, dataElement({2, 3, 4, 5}))));
    ASSERT_NE(nullptr, iso);
    EXPECT_EQ(kTMXOrientationIso, iso->getMapOrientation());
    draw(iso);
    EXPECT_TRUE(at(12, 12, kCyan));
    EXPECT_TRUE(at(20, 8, kWhite));
    EXPECT_TRUE(at(4, 8, kOrange));
    EXPECT_TRUE(at(12, 4, kGrey));
    EXPECT_TRUE(at(4, 14, kBlack));

    // Hexagonal 3 x 2 of 8 x 8: columns three quarters of a tile apart, odd
    // columns half a tile lower; later tiles cover earlier ones.
    TSTMXTiledMap* hex = load(mapFile(
        "hexagonal", 3, 2, 8, 8, tilesElement() + layerElement("hex", 3, 2, dataElement({2, 3, 4, 5, 6, 3}))));
    ASSERT_NE(nullptr, hex);
    draw(hex);
    EXPECT_TRUE(at(2, 14, kCyan));    // (0, 0) at (0, 8)
    EXPECT_TRUE(at(7, 10, kWhite));   // (1, 0) at (6, 4), over (0, 0)
    EXPECT_TRUE(at(16, 14, kOrange)); // (2, 0) at (12, 8)
    EXPECT_TRUE(at(2, 2, kGrey));     // (0, 1) at (0, 0)
    EXPECT_TRUE(at(10, 5, kWhite));   // (1, 0) reaches down to y 4
    EXPECT_TRUE(at(10, -2, kPurple)); // (1, 1) at (6, -4)
    EXPECT_TRUE(at(16, 4, kWhite));   // (2, 1) at (12, 0)
}

TEST_F(TiledMap, TilePositionsContentSizeAndCapacity)
{
    struct Case {
        const char* orientation;
        int tileWidth, tileHeight;
        TSPoint tile, position;
    };
    const Case cases[] = {
        {"orthogonal", 32, 32, TSPoint(0, 0), TSPoint(0, 288)},
        {"orthogonal", 32, 32, TSPoint(0, 9), TSPoint(0, 0)},
        {"isometric", 64, 32, TSPoint(0, 0), TSPoint(288, 288)},
        {"isometric", 64, 32, TSPoint(9, 9), TSPoint(288, 0)},
        {"hexagonal", 32, 32, TSPoint(1, 0), TSPoint(24, 272)},
        {"hexagonal", 32, 32, TSPoint(2, 0), TSPoint(48, 288)},
    };
    std::vector<uint32_t> gids(100, 0);
    gids[55] = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.orientation) + " " + std::to_string(c.tile.x) + ", " +
                     std::to_string(c.tile.y));
        TSTMXTiledMap* map = load(mapFile(c.orientation, 10, 10, c.tileWidth, c.tileHeight,
                                          tilesElement() + layerElement("l", 10, 10, dataElement(gids))));
        ASSERT_NE(nullptr, map);
        TSTMXLayer* l = layer(map, 0);
        EXPECT_TRUE(l->positionAt(c.tile).equals(c.position))
            << l->positionAt(c.tile).x << ", " << l->positionAt(c.tile).y;
        EXPECT_TRUE(l->getContentSize().equals(TSSize(10.0f * c.tileWidth, 10.0f * c.tileHeight)));
        EXPECT_EQ(1u, l->getTextureAtlas()->getCapacity()); // a quad for each non-empty tile
        EXPECT_EQ(1u, l->getTextureAtlas()->getTotalQuads());
    }
}

TEST_F(TiledMap, LayerPropertiesSetVertexZOpacityAndOffset)
{
    std::vector<uint32_t> full(100, 2);
    auto withVertexZ = [&](const char* value) {
        return layerElement("l", 10, 10, dataElement(full), " opacity=\"0.5\" x=\"1\" y=\"2\"",
                            std::string("<properties><property name=\"ts_vertexz\" value=\"") + value +
                                "\"/><property name=\"ts_alpha_func\" value=\"0.5\"/></properties>\n");
    };
    TSTMXTiledMap* map =
        load(mapFile("orthogonal", 10, 10, 8, 8, tilesElement() + withVertexZ("-5") + withVertexZ("automatic")));
    ASSERT_NE(nullptr, map);
    TSTMXLayer* fixed = layer(map, 0);
    TSTMXLayer* automatic = layer(map, 1);
    ASSERT_EQ(100u, fixed->getTextureAtlas()->getTotalQuads());
    ASSERT_EQ(100u, automatic->getTextureAtlas()->getTotalQuads());
    const tsTexturedQuad* fixedQuads = fixed->getTextureAtlas()->getQuads();
    const tsTexturedQuad* automaticQuads = automatic->getTextureAtlas()->getQuads();
    for (int i : {0, 9, 90, 99}) {
        EXPECT_FLOAT_EQ(-5, fixedQuads[i].bl.vertices.z) << i;
        // Rows from the top: -10 for the first, -1 for the last.
        EXPECT_FLOAT_EQ(i < 90 ? -10.0f : -1.0f, automaticQuads[i].tr.vertices.z) << i;
        EXPECT_EQ(127, fixedQuads[i].tl.colors.a);
    }
    EXPECT_EQ(TSShaderCache::sharedShaderCache()->programForKey(kTSShader_PositionTextureColorAlphaTest),
              automatic->getShaderProgram());
    EXPECT_EQ("-5", fixed->propertyNamed("ts_vertexz")->getString());
    EXPECT_EQ(nullptr, fixed->propertyNamed("nothing"));
    // Offsets are in tiles; y counts down.
    EXPECT_TRUE(fixed->getPosition().equals(TSPoint(8, -16)));
    EXPECT_EQ("l", fixed->getLayerName());
}

TEST_F(TiledMap, LayersWithNothingToShowAreSkipped)
{
    const std::string sets =
        " <properties><property name=\"music\" value=\"calm\"/></properties>\n" + tilesElement() +
        " <tileset firstgid=\"10\" name=\"dark\" tilewidth=\"8\" tileheight=\"8\">\n"
        "  <image source=\"dark_16x8.png\"/>\n"
        "  <tile id=\"1\"><properties><property name=\"deep\" value=\"1\"/></properties></tile>\n"
        " </tileset>\n"
        " <tileset firstgid=\"20\" name=\"narrow\" tilewidth=\"8\" tileheight=\"8\">\n"
        "  <image source=\"narrow_6x8.png\"/>\n </tileset>\n"
        " <tileset firstgid=\"30\" name=\"lost\" tilewidth=\"8\" tileheight=\"8\">\n"
        "  <image source=\"lost.png\"/>\n </tileset>\n"
        " <tileset firstgid=\"40\" name=\"bare\" tilewidth=\"8\" tileheight=\"8\"/>\n";
    const std::string layers =
        layerElement("first", 2, 1, dataElement({2, 3})) +
        layerElement("hidden", 2, 1, dataElement({2, 3}), " visible=\"0\"") +
        // The last tileset reached by a tile is the layer's.
        layerElement("dark", 2, 1, dataElement({10, 11}), " y=\"-1\"") +
        layerElement("csv", 2, 1, "<data encoding=\"csv\">2,3</data>") +
        layerElement("empty", 2, 1, dataElement({0, 0})) + layerElement("narrow", 2, 1, dataElement({20, 0})) +
        layerElement("lost", 2, 1, dataElement({30, 0})) + layerElement("bare", 2, 1, dataElement({40, 0})) +
        layerElement("short", 2, 1, dataElement({2})) +
        " <objectgroup name=\"spawns\"><object name=\"hero\" x=\"1\" y=\"2\"/></objectgroup>\n";
    TSTMXTiledMap* map = load(mapFile("orthogonal", 2, 2, 8, 8, sets + layers));
    ASSERT_NE(nullptr, map);
    ASSERT_EQ(2u, map->getChildrenCount());
    EXPECT_EQ("first", layer(map, 0)->getLayerName());
    EXPECT_EQ(0, layer(map, 0)->getZOrder());
    EXPECT_EQ("dark", layer(map, 1)->getLayerName());
    EXPECT_EQ(1, layer(map, 1)->getZOrder());
    EXPECT_TRUE(map->getContentSize().equals(TSSize(16, 8)));

    // A layer takes no children.
    layer(map, 0)->addChild(TSSprite::create());
    EXPECT_EQ(0u, layer(map, 0)->getChildrenCount());

    draw(map);
    EXPECT_TRUE(at(4, 4, kCyan));
    EXPECT_TRUE(at(12, 4, kWhite));
    EXPECT_TRUE(at(4, 12, kDarkGreen));
    EXPECT_TRUE(at(12, 12, kNavy));

    // What the map keeps besides its layers.
    EXPECT_TRUE(map->getMapSize().equals(TSSize(2, 2)));
    EXPECT_TRUE(map->getTileSize().equals(TSSize(8, 8)));
    EXPECT_EQ("calm", static_cast<TSString*>(map->getProperties()->objectForKey("music"))->getString());
    auto* spawns = static_cast<TSTMXObjectGroup*>(map->getObjectGroups()->objectAtIndex(0));
    EXPECT_EQ("spawns", spawns->getGroupName());
    EXPECT_EQ(1u, spawns->getObjects()->count());
    auto* deep = static_cast<TSDictionary*>(map->getTileProperties()->objectForIntKey(11));
    ASSERT_NE(nullptr, deep);
    EXPECT_EQ("1", static_cast<TSString*>(deep->objectForKey("deep"))->getString());

    EXPECT_EQ(nullptr, TSTMXTiledMap::create((folder / "missing.tmx").c_str()));
    // Nor is a map past a limit made.
    std::string tilesets;
    for (unsigned int i = 0; i <= kTMXTilesetLimit; ++i)
        tilesets += tilesElement();
    EXPECT_EQ(nullptr,
              load(mapFile("orthogonal", 2, 1, 8, 8, tilesets + layerElement("l", 2, 1, dataElement({2, 3})))));
}

TEST_F(TiledMap, EachLayerFillsAnAtlasOfItsOwnAndIsDrawnWhole)
{
    // The tile (column, row from the top) drawn at (100, 100) of the frame.
    auto tileShows = [&](TSTMXTiledMap* map, int column, int row, Pixel want) {
        const float rows = map->getMapSize().height;
        clear(0, 0, 0);
        map->setPosition(TSPoint(100.0f - column * 8, 100.0f - (rows - row - 1) * 8));
        map->visit();
        return rgbAt(104, 104, want);
    };
    auto layers = [](TSTMXTiledMap* map) {
        std::vector<uint64_t> quads;
        for (TSObject* child : *map->getChildren())
            quads.push_back(static_cast<TSTMXLayer*>(child)->getTileQuadCount());
        return quads;
    };

    // Five full layers of 128 x 128: 81,920 tiles to draw, more than a batch
    // node's atlas holds, 16,384 in each layer's. The top one covers the others.
    std::string five = tilesElement();
    for (int i = 0; i < 5; ++i)
        five += layerElement("full" + std::to_string(i), 128, 128,
                             dataElement(std::vector<uint32_t>(128 * 128, 2 + i), LayerEncoding::Zlib));
    TSTMXTiledMap* map = load(mapFile("orthogonal", 128, 128, 8, 8, five));
    ASSERT_NE(nullptr, map);
    EXPECT_EQ(std::vector<uint64_t>(5, 128 * 128), layers(map));
    EXPECT_TRUE(tileShows(map, 0, 0, kPurple));
    EXPECT_TRUE(tileShows(map, 127, 127, kPurple));

    // A 200 x 200 ground under a decoration layer over its top 150 rows.
    std::vector<uint32_t> decoration(200 * 200, 0);
    std::fill(decoration.begin(), decoration.begin() + 150 * 200, 4);
    map = load(mapFile("orthogonal", 200, 200, 8, 8,
                       tilesElement() +
                           layerElement("ground", 200, 200,
                                        dataElement(std::vector<uint32_t>(200 * 200, 2), LayerEncoding::Zlib)) +
                           layerElement("decoration", 200, 200, dataElement(decoration, LayerEncoding::Zlib))));
    ASSERT_NE(nullptr, map);
    EXPECT_EQ((std::vector<uint64_t>{40000, 30000}), layers(map));
    EXPECT_TRUE(tileShows(map, 199, 149, kOrange));
    EXPECT_TRUE(tileShows(map, 199, 150, kCyan));

    // A 300 x 300 map of three layers: the ground's 90,000 tiles fill its
    // atlas, past what a batch node's atlas holds; its last row and column
    // are drawn, under the two sparse layers above.
    std::vector<uint32_t> ground(300 * 300, 2);
    ground[300 * 299 + 299] = 6; // the last tile
    ground[300 * 299] = 5;       // the first of the last row
    ground[299] = 3;             // the last of the first row
    std::vector<uint32_t> paths(300 * 300, 0), trees(300 * 300, 0);
    paths[300 * 150 + 150] = 4;
    trees[300 * 298 + 299] = 3;
    map =
        load(mapFile("orthogonal", 300, 300, 8, 8,
                     tilesElement() + layerElement("ground", 300, 300, dataElement(ground, LayerEncoding::Zlib)) +
                         layerElement("paths", 300, 300, dataElement(paths, LayerEncoding::Zlib)) +
                         layerElement("trees", 300, 300, dataElement(trees, LayerEncoding::Zlib))));
    ASSERT_NE(nullptr, map);
    EXPECT_EQ((std::vector<uint64_t>{90000, 1, 1}), layers(map));
    EXPECT_EQ(90000u, layer(map, 0)->getTextureAtlas()->getTotalQuads());
    EXPECT_TRUE(tileShows(map, 299, 299, kPurple));
    EXPECT_TRUE(tileShows(map, 0, 299, kGrey));
    EXPECT_TRUE(tileShows(map, 150, 299, kCyan));
    EXPECT_TRUE(tileShows(map, 299, 0, kWhite));
    EXPECT_TRUE(tileShows(map, 299, 250, kCyan));
    EXPECT_TRUE(tileShows(map, 299, 298, kWhite)); // a tree over the ground
    EXPECT_TRUE(tileShows(map, 150, 150, kOrange));
    EXPECT_EQ(GL_NO_ERROR, glGetError());

    // What a map's quads may hold in memory bounds the map: a layer of
    // 1,024 x 1,040 tiles, past kTMXMapQuadLimit (1,048,576), is refused
    // before a quad is made.
    ASSERT_EQ(uint64_t(1) << 20, kTMXMapQuadLimit);
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr,
              load(mapFile("orthogonal", 1024, 1040, 8, 8,
                           tilesElement() + layerElement("huge", 1024, 1040,
                                                         dataElement(std::vector<uint32_t>(1024 * 1040, 2),
                                                                     LayerEncoding::Zlib)))));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("map " + folder / "map.tmx" +
                                          " refused: the quads of its layers' tiles need 102236160 bytes, more "
                                          "than its 100663296"))
        << log;
}

TEST_F(TiledMap, ALargeLayerDrawsEveryTileWithTheTextureItIsGiven)
{
    // A 300 x 300 ground of the solid tiles (GIDs 2 to 6 in turn): 90,000
    // quads, past the 65,536 a batch node's atlas holds. Drawn at an eighth,
    // each tile is one pixel of the frame.
    constexpr int kSide = 300;
    std::vector<uint32_t> ground(kSide * kSide);
    for (size_t i = 0; i < ground.size(); ++i)
        ground[i] = 2 + static_cast<uint32_t>(i % 5);
    TSTMXTiledMap* map = load(
        mapFile("orthogonal", kSide, kSide, 8, 8,
                tilesElement() + layerElement("ground", kSide, kSide, dataElement(ground, LayerEncoding::Zlib))));
    ASSERT_NE(nullptr, map);
    TSTMXLayer* l = layer(map, 0);
    EXPECT_EQ(uint64_t(kSide * kSide), l->getTileQuadCount());
    EXPECT_EQ(unsigned(kSide * kSide), l->getTextureAtlas()->getTotalQuads()); // the layer's one atlas

    // The night picture: the day one's layout, each solid tile darker.
    const Pixel day[5] = {kCyan, kWhite, kOrange, kGrey, kPurple};
    const Pixel night[5] = {
        {0, 64, 64, 255}, {96, 96, 96, 255}, {96, 48, 0, 255}, {32, 32, 32, 255}, {48, 0, 96, 255}};
    std::vector<Pixel> picture(30 * 20, kBlack);
    for (int tile = 0; tile < 5; ++tile) {
        const int left = 1 + ((tile + 1) % 3) * 10, top = 1 + ((tile + 1) / 3) * 10;
        for (int y = top; y < top + 8; ++y)
            for (int x = left; x < left + 8; ++x)
                picture[y * 30 + x] = night[tile];
    }
    auto* nightTexture = new TSTexture2D();
    nightTexture->autorelease();
    nightTexture->initWithData(picture.data(), kTexturePixelFormatRGBA8888, 30, 20, TSSize(30, 20));

    // Every tile's pixel in the frame, counted by the picture it shows;
    // each frame is drawn in one call per 16,384 quads.
    struct Shown {
        int day = 0, night = 0, other = 0;
        unsigned int calls = 0;
    };
    auto shown = [&] {
        clear(0, 0, 0);
        map->setScale(0.125f);
        map->setPosition(kOrigin);
        const unsigned int before = tsDrawCallCounter;
        map->visit();
        Shown counts;
        counts.calls = tsDrawCallCounter - before;
        const std::vector<uint8_t> pixels =
            readPixels(static_cast<int>(kOrigin.x), static_cast<int>(kOrigin.y), kSide, kSide);
        for (int row = 0; row < kSide; ++row) { // rows of the frame, bottom first
            for (int column = 0; column < kSide; ++column) {
                const uint8_t* p = &pixels[(static_cast<size_t>(row) * kSide + column) * 4];
                const Pixel got{p[0], p[1], p[2], 255};
                const size_t tile = (kSide - 1 - row) * kSide + column;
                const int which = static_cast<int>(ground[tile] - 2);
                if (pixelNear(got, day[which], m_tolerance))
                    ++counts.day;
                else if (pixelNear(got, night[which], m_tolerance))
                    ++counts.night;
                else
                    ++counts.other;
            }
        }
        return counts;
    };
    const Shown before = shown();
    EXPECT_EQ(kSide * kSide, before.day);
    EXPECT_EQ(6u, before.calls);

    // Given the night picture, the layer lets go of the day one.
    TSTexture2D* dayTexture = l->getTexture();
    dayTexture->retain();
    l->setTexture(nightTexture);
    EXPECT_EQ(nightTexture, l->getTexture());
    TSTextureCache::sharedTextureCache()->removeTextureForKey((folder / "tiles_30x20.png").c_str());
    EXPECT_EQ(1u, dayTexture->retainCount());
    dayTexture->release();
    const Shown after = shown();
    EXPECT_EQ(kSide * kSide, after.night) << after.day << " tiles show the day picture";
    EXPECT_EQ(0, after.day);
    EXPECT_EQ(0, after.other);
    EXPECT_EQ(6u, after.calls);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

TEST_F(TiledMap, OnlyTilesThatWouldBeDrawnMakeQuads)
{
    const std::vector<uint32_t> full(128 * 128, 2);
    const std::string data = dataElement(full, LayerEncoding::Zlib);
    // Quads are made for what would be drawn: hidden layers, empty tiles and
    // tiles below every tileset make none. Of these 7 x 16,384 tiles and a
    // 512 x 512 layer (more cells than an atlas holds) of one tile, 2,049
    // are drawn.
    std::vector<uint32_t> sparse(512 * 512, 0);
    sparse[512 * 511 + 40] = 11;
    const std::string corner = dataElement(std::vector<uint32_t>(32 * 32, 10), LayerEncoding::Zlib);
    std::string under = tilesElement("", 10);
    for (int i = 0; i < 4; ++i)
        under += layerElement("hidden" + std::to_string(i), 128, 128, data, " visible=\"0\"");
    under += layerElement("below", 128, 128, data) + layerElement("corner", 32, 32, corner) +
             layerElement("sparse", 512, 512, dataElement(sparse, LayerEncoding::Zlib)) +
             layerElement("corner again", 32, 32, corner);
    TSTMXTiledMap* map = load(mapFile("orthogonal", 512, 512, 8, 8, under));
    ASSERT_NE(nullptr, map);
    ASSERT_EQ(3u, map->getChildrenCount());
    EXPECT_EQ(1024u, layer(map, 0)->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ("sparse", layer(map, 1)->getLayerName());
    EXPECT_EQ(1u, layer(map, 1)->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ(1024u, layer(map, 2)->getTextureAtlas()->getTotalQuads());
    draw(map);
    EXPECT_TRUE(at(40 * 8 + 4, 4, kCyan)); // the sparse layer's one tile, in the bottom row
}

TEST_F(TiledMap, ALayerFindsItsTilesetInOnePassOverItsTiles)
{
    // A 512 x 512 layer whose one tile, the last, is of the first tileset:
    // every later tileset is one the tiles do not reach. Loading the map
    // with 1,024 tilesets costs the reading of their elements on top of one
    // load, not 1,024 passes over the tiles, which would take ten loads and
    // more (the processor time of this thread, best of three; the margin
    // holds on a busy machine).
    std::vector<uint32_t> gids(512 * 512, 0);
    gids.back() = 2;
    const std::string wide = layerElement("wide", 512, 512, dataElement(gids, LayerEncoding::Zlib));
    auto loadSeconds = [&](int tilesets) {
        std::string sets = tilesElement();
        for (int i = 1; i < tilesets; ++i)
            sets += " <tileset firstgid=\"" + std::to_string(100 + i) + "\" tilewidth=\"8\" tileheight=\"8\"/>\n";
        const std::string path = folder.write("map.tmx", mapFile("orthogonal", 512, 512, 8, 8, sets + wide));
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            timespec start{}, end{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
            TSTMXTiledMap* map = TSTMXTiledMap::create(path.c_str());
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
            EXPECT_TRUE(map && map->getChildrenCount() == 1 && layer(map, 0)->getTileSet()->m_name == "tiles")
                << "the layer shows the first tileset";
            best = std::min(best, (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) * 1e-9);
        }
        return best;
    };
    const double one = loadSeconds(1);
    const double many = loadSeconds(1024);
    EXPECT_LT(many, 5 * one) << "1 tileset: " << one << " s, 1024 tilesets: " << many << " s";
}
