/*
 * Writes small TMX and TSX files into a temporary folder, parses them and compares the resulting
 * map description with what was written. Layers, tilesets, objects and properties are read back
 * through the fixture's accessors, and the log is captured where a refusal must be explained. Bad
 * layer data costs a layer its tiles but not the map, whereas passing a limit refuses the map as a
 * whole. The last test needs no file: it sets the fields of a tileset by hand and checks the
 * arithmetic of its rectangles.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AllocationMeter.h"
#include "RealFileUtils.h"
#include "TempFolder.h"
#include "TileMapFiles.h"
#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "core/TSString.h"
#include "tilemaps/TSTMXMapInfo.h"
#include "tilemaps/TSTMXObjectGroup.h"

using namespace tessera;
using namespace tessera_test;

namespace {

/** File utilities that count the reads of each full path. */
class CountingFileUtils : public RealFileUtils {
public:
    // Counts before reading, so a read that fails is counted too. The key is the path exactly as
    // the caller spells it.
    unsigned char* getFileData(const char* fileName, const char* mode, unsigned long* size) override
    {
        ++reads[fileName];
        return TSFileUtils::getFileData(fileName, mode, size);
    }

    std::map<std::string, int> reads;
};

class TMXMapInfo : public ::testing::Test {
protected:
    // Purges the autorelease pools and then the shared file utilities, so that neither parsed
    // objects nor a counting instance installed by one test reach the next.
    void TearDown() override
    {
        AutoreleasePoolManager::purgePoolManager();
        TSFileUtils::purgeFileUtils();
    }

    /** The description of `text` written as `name`. */
    TSTMXMapInfo* parse(const std::string& text, const std::string& name = "map.tmx")
    {
        // Writes the file first and parses it by its full path. The tests keep the returned
        // pointer without retaining or releasing it, so it must not be used after TearDown.
        return TSTMXMapInfo::formatWithTMXFile(folder.write(name, text).c_str());
    }

    static TSTMXLayerInfo* layer(TSTMXMapInfo* info, unsigned int index)
    {
        // The cast is unchecked, so the index must be below the count of layers.
        return static_cast<TSTMXLayerInfo*>(info->getLayers()->objectAtIndex(index));
    }

    static TSTMXTilesetInfo* tileset(TSTMXMapInfo* info, unsigned int index)
    {
        return static_cast<TSTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(index));
    }

    static std::vector<uint32_t> tiles(TSTMXLayerInfo* layer)
    {
        // A layer whose data was not taken has null tiles and gives an empty vector. Otherwise the
        // raw array, which carries no length of its own, is copied out at width times height
        // words.
        if (!layer->m_tiles)
            return {};
        const size_t count = static_cast<size_t>(layer->m_layerSize.width * layer->m_layerSize.height);
        return std::vector<uint32_t>(layer->m_tiles, layer->m_tiles + count);
    }

    static std::string text(TSDictionary* dictionary, const char* key)
    {
        auto* value = dictionary ? dynamic_cast<TSString*>(dictionary->objectForKey(key)) : nullptr;
        return value ? value->getString() : "<none>";
    }

    TempFolder folder;
};

} // namespace

TEST_F(TMXMapInfo, LayerDataDecodesInEachEncodingAndExactSizeOnly)
{
    // Six words for a 3 x 2 layer. Two have high bits set and the last is 0, so a decoder that
    // masked flips or dropped empty tiles would fail the comparison.
    const std::vector<uint32_t> gids = {1, 2, 3, 0x80000001u, 0x40000002u, 0};
    // A 3 x 2 layer needs 24 bytes; the short one brings 20 and the one over brings 28. The
    // negative layer is -3 x -2, whose product is again 6, the number of words supplied, so a test
    // of the product alone would let it through.
    const std::string body =
        tilesElement() + layerElement("zlib", 3, 2, dataElement(gids, LayerEncoding::Zlib)) +
        // Compression belongs to the layer that declares it.
        layerElement("plain", 3, 2, dataElement(gids)) +
        layerElement("gzip", 3, 2, dataElement(gids, LayerEncoding::Gzip)) +
        layerElement("one tile short", 3, 2, dataElement({1, 2, 3, 4, 5})) +
        layerElement("one tile over", 3, 2, dataElement({1, 2, 3, 4, 5, 6, 7}, LayerEncoding::Zlib)) +
        layerElement("csv", 3, 2, "<data encoding=\"csv\">1,2,3,4,5,6</data>") +
        layerElement("xml", 3, 2, "<data><tile gid=\"1\"/><tile gid=\"2\"/></data>") +
        layerElement("not base64", 3, 2, "<data encoding=\"base64\">=</data>") +
        layerElement("not zlib", 3, 2, "<data encoding=\"base64\" compression=\"zlib\">AAAA</data>") +
        layerElement("huge", 100000, 100000, dataElement({1}, LayerEncoding::Zlib)) +
        layerElement("negative", -3, -2, dataElement(gids));
    TSTMXMapInfo* info = parse(mapFile("orthogonal", 3, 2, 8, 8, body));
    ASSERT_NE(nullptr, info);
    // Layers without usable data stay in the list, which keeps the indices below in step with the
    // order in the body.
    ASSERT_EQ(11u, info->getLayers()->count());
    EXPECT_EQ(gids, tiles(layer(info, 0)));
    EXPECT_EQ(gids, tiles(layer(info, 1)));
    EXPECT_EQ(gids, tiles(layer(info, 2)));
    for (unsigned int i = 3; i < 11; ++i)
        EXPECT_EQ(nullptr, layer(info, i)->m_tiles) << layer(info, i)->m_name;
    // Tile elements of XML layer data are not tileset tiles.
    EXPECT_EQ(0u, info->getTileProperties()->count());
}

TEST_F(TMXMapInfo, CompressedLayerDataInflatesNoFurtherThanTheLayer)
{
    // 1 x 1 layers whose data inflates to 16 MiB of zeros: each needs 4
    // bytes, and is left empty (logged) once its data passes them.
    const std::string zeros(size_t(16) << 20, '\0');
    const std::string body = tilesElement() +
                             layerElement("zlib", 1, 1,
                                          "<data encoding=\"base64\" compression=\"zlib\">" +
                                              base64Encode(deflateBytes(zeros)) + "</data>") +
                             layerElement("gzip", 1, 1,
                                          "<data encoding=\"base64\" compression=\"gzip\">" +
                                              base64Encode(gzipBytes(zeros)) + "</data>") +
                             layerElement("fits", 1, 1, dataElement({7}, LayerEncoding::Zlib));
    // The file is written before the meter starts, so building 16 MiB of zeros and compressing
    // them does not count towards the peak.
    const std::string path = folder.write("bomb.tmx", mapFile("orthogonal", 1, 1, 8, 8, body));
    TESSERA_REQUIRE_ALLOCATION_METER();
    AllocationMeter meter;
    testing::internal::CaptureStderr();
    TSTMXMapInfo* info = TSTMXMapInfo::formatWithTMXFile(path.c_str());
    const std::string log = testing::internal::GetCapturedStderr();
    // Taken before the checks, whose own strings would otherwise add to the figure. The bound of 4
    // MiB is a quarter of what one layer would take if it were inflated in full.
    const size_t peak = meter.peakBytes();
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(nullptr, layer(info, 0)->m_tiles);
    EXPECT_EQ(nullptr, layer(info, 1)->m_tiles);
    // The layer after the two oversized ones still decodes, so stopping early in one stream leaves
    // the next unharmed.
    EXPECT_EQ(std::vector<uint32_t>{7}, tiles(layer(info, 2)));
    EXPECT_NE(std::string::npos, log.find("layer \"zlib\": the data does not decode to 1 x 1 tiles")) << log;
    EXPECT_NE(std::string::npos, log.find("layer \"gzip\": the data does not decode to 1 x 1 tiles")) << log;
    // The file (about 60 KB of base64) is read and decoded; its layers take nothing more of note.
    EXPECT_LT(peak, size_t(4) << 20);
}

TEST_F(TMXMapInfo, ALayerWhoseDataIsNotTakenIsLoggedOnceWithMapLayerAndReason)
{
    const std::vector<uint32_t> gids = {1, 2, 3, 4, 5, 6};
    // The chunk holds 24 bytes, just what 3 x 2 tiles take. Its size is therefore no reason to
    // drop it, and the log must name the chunk instead.
    const std::string chunk = "<data encoding=\"base64\">\n   <chunk x=\"0\" y=\"0\" width=\"3\" height=\"2\">" +
                              base64Encode(std::string(24, '\0')) + "</chunk>\n  </data>";
    const struct {
        const char* layer;
        std::string data;
        const char* reason; // "": taken, nothing logged
    } cases[] = {
        {"taken", dataElement(gids, LayerEncoding::Zlib), ""},
        {"csv", "<data encoding=\"csv\">1,2,3,4,5,6</data>", "CSV data is not read"},
        {"xml", "<data><tile gid=\"1\"/><tile gid=\"2\"/></data>", "tiles as XML elements are not read"},
        {"zstd", "<data encoding=\"base64\" compression=\"zstd\">KLUv/QBYAQAA</data>",
         "zstd compression is not read"},
        {"chunks", chunk, "chunks of an infinite map are not read"},
        {"short", dataElement({1, 2, 3, 4, 5}), "the data does not decode to 3 x 2 tiles"},
        {"not zlib", "<data encoding=\"base64\" compression=\"zlib\">AAAA</data>",
         "the data does not decode to 3 x 2 tiles"},
    };
    std::string body = tilesElement();
    for (const auto& c : cases)
        body += layerElement(c.layer, 3, 2, c.data);
    testing::internal::CaptureStderr();
    TSTMXMapInfo* info = parse(mapFile("orthogonal", 3, 2, 8, 8, body), "dropped.tmx");
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, info);
    // One layer for each case, dropped or not, lets the loop below use the same index for both.
    ASSERT_EQ(std::size(cases), info->getLayers()->count());

    size_t lines = 0;
    // Counts line ends. The total is compared with the number of dropped layers at the end, which
    // catches a layer logged twice as well as any unrelated line.
    for (size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1))
        ++lines;
    size_t dropped = 0;
    for (unsigned int i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].layer);
        const std::string line = std::string("layer \"") + cases[i].layer + "\": " + cases[i].reason;
        // An empty reason marks the layer that is taken: it must have tiles, and its quoted name
        // must not turn up anywhere in the log.
        if (*cases[i].reason == '\0') {
            EXPECT_NE(nullptr, layer(info, i)->m_tiles);
            EXPECT_EQ(std::string::npos, log.find(std::string("\"") + cases[i].layer + "\"")) << log;
            continue;
        }
        ++dropped;
        EXPECT_EQ(nullptr, layer(info, i)->m_tiles);
        const size_t found = log.find(line);
        ASSERT_NE(std::string::npos, found) << log;
        // Finds where the log line holding the message begins: just after the previous line end,
        // or at 0 when the message is on the first line.
        const size_t start = log.rfind('\n', found) == std::string::npos ? 0 : log.rfind('\n', found) + 1;
        // Searching only from the line's start to the message proves that the map's path stands in
        // the same line, ahead of the layer's name.
        EXPECT_NE(std::string::npos, log.substr(start, found - start).find(folder / "dropped.tmx")) << log;
    }
    EXPECT_EQ(dropped, lines) << log;
}

TEST_F(TMXMapInfo, MapLayerAndTilesetAttributes)
{
    struct Case {
        const char* attributes;
        bool visible;
        int opacity;
    };
    // Opacity scales to 0..255 and the fraction is cut off: 0.5 gives 127.5, stored as 127.
    // Visibility goes by the number 0, so the word "false" leaves the layer visible.
    const Case cases[] = {
        {"", true, 255},
        {" visible=\"0\" opacity=\"0.5\"", false, 127},
        {" visible=\"false\" opacity=\"1\"", true, 255},
        {" opacity=\"0\"", true, 0},
    };
    std::string layers;
    for (const Case& c : cases)
        layers += layerElement("l", 1, 1, dataElement({1}), c.attributes);
    // Becomes layer 4, after the four cases, and has its offset checked separately. The values are
    // stored as written, with no scaling by the tile size.
    layers += layerElement("offset", 1, 1, dataElement({1}), " x=\"2\" y=\"-3\"");
    const std::string body =
        " <tileset firstgid=\"3\" name=\"set\" tilewidth=\"16\" tileheight=\"12\" spacing=\"2\" "
        "margin=\"1\">\n  <image source=\"sub/set.png\"/>\n </tileset>\n" +
        layers;
    // The map lies in a subfolder here, so that a picture path resolved against the wrong folder
    // would show.
    TSTMXMapInfo* info = parse(mapFile("isometric", 10, 7, 64, 32, body), "maps/iso.tmx");
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(kTMXOrientationIso, info->getOrientation());
    EXPECT_TRUE(info->getMapSize().equals(TSSize(10, 7)));
    EXPECT_TRUE(info->getTileSize().equals(TSSize(64, 32)));
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_EQ(cases[i].visible, layer(info, i)->m_visible) << cases[i].attributes;
        EXPECT_EQ(cases[i].opacity, layer(info, i)->m_opacity) << cases[i].attributes;
    }
    EXPECT_TRUE(layer(info, 4)->m_offset.equals(TSPoint(2, -3)));

    TSTMXTilesetInfo* set = tileset(info, 0);
    EXPECT_EQ("set", set->m_name);
    EXPECT_EQ(3u, set->m_firstGid);
    EXPECT_TRUE(set->m_tileSize.equals(TSSize(16, 12)));
    EXPECT_EQ(2u, set->m_spacing);
    EXPECT_EQ(1u, set->m_margin);
    // Pictures are found beside the map file.
    EXPECT_EQ(folder / "maps/sub/set.png", set->m_sourceImage);

    // Each of the three orientations; any other word leaves the orientation alone.
    for (const char* word : {"orthogonal", "hexagonal", "isometric", "staggered"}) {
        TSTMXMapInfo* other = parse(mapFile(word, 1, 1, 8, 8, ""));
        ASSERT_NE(nullptr, other);
        // "staggered" falls through to the orthogonal value, the same as "orthogonal" itself,
        // because an unknown word leaves a fresh description at its starting orientation.
        const int expected = std::string(word) == "hexagonal"   ? kTMXOrientationHex
                             : std::string(word) == "isometric" ? kTMXOrientationIso
                                                                : kTMXOrientationOrtho;
        EXPECT_EQ(expected, other->getOrientation()) << word;
    }
}

TEST_F(TMXMapInfo, PropertiesGoToTheirOwners)
{
    // Places a property list at each level in turn: map, tile, map again, layer, object group and
    // object. The owner is decided by where the reader stands, so the order of these elements
    // matters.
    const std::string body =
        " <properties><property name=\"music\" value=\"calm\"/></properties>\n" +
        tilesElement("  <tile id=\"3\"><properties><property name=\"solid\" value=\"yes\"/></properties></tile>\n"
                     "  <tile id=\"0\"/>\n") +
        // After the tiles, a property belongs to the map again.
        " <properties><property name=\"level\" value=\"2\"/></properties>\n" +
        layerElement("ground", 1, 1, dataElement({1}), "",
                     "<properties><property name=\"ts_vertexz\" value=\"-5\"/></properties>\n") +
        " <objectgroup name=\"things\">\n"
        "  <properties><property name=\"kind\" value=\"enemies\"/></properties>\n"
        "  <object name=\"bat\" x=\"1\" y=\"2\"><properties><property name=\"speed\" value=\"3\"/></properties>"
        "</object>\n"
        " </objectgroup>\n"
        " <properties><property name=\"ignored\" value=\"x\"/></properties>\n";
    TSTMXMapInfo* info = parse(mapFile("orthogonal", 1, 1, 8, 8, body));
    ASSERT_NE(nullptr, info);
    EXPECT_EQ("calm", text(info->getProperties(), "music"));
    EXPECT_EQ("2", text(info->getProperties(), "level"));
    // Counts "music" and "level". The list after the object group is not added to the map,
    // although it stands at the same level in the XML.
    EXPECT_EQ(2u, info->getProperties()->count());
    // Tile 3 of a tileset whose first GID is 1 is GID 4.
    TSDictionary* tileProperties = info->getTileProperties();
    EXPECT_EQ(2u, tileProperties->count());
    EXPECT_EQ("yes", text(static_cast<TSDictionary*>(tileProperties->objectForIntKey(4)), "solid"));
    // A tile element without properties still gets a dictionary, an empty one, under its GID: 0 +
    // 1 = 1.
    EXPECT_EQ(0u, static_cast<TSDictionary*>(tileProperties->objectForIntKey(1))->count());
    EXPECT_EQ("-5", text(layer(info, 0)->getProperties(), "ts_vertexz"));

    auto* group = static_cast<TSTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    EXPECT_EQ("things", group->getGroupName());
    EXPECT_EQ("enemies", text(group->getProperties(), "kind"));
    auto* bat = static_cast<TSDictionary*>(group->getObjects()->objectAtIndex(0));
    EXPECT_EQ("bat", text(bat, "name"));
    // An object's properties share one dictionary with its attributes, so "speed" is found beside
    // "name".
    EXPECT_EQ("3", text(bat, "speed"));
}

TEST_F(TMXMapInfo, ObjectsCountYFromTheBottomAndKeepTheirPolygons)
{
    // The map is 10 tiles of 32 high, so y is turned over within 320 pixels. The first group has
    // no offset, while the second is moved by 1 and 2 tiles.
    const std::string body = " <objectgroup name=\"a\">\n"
                             "  <object name=\"door\" type=\"exit\" x=\"10\" y=\"20\" width=\"8\" height=\"16\" "
                             "gid=\"7\"/>\n"
                             "  <object x=\"0\" y=\"0\"><polygon points=\"0,0 10,5 -3,7\"/></object>\n"
                             " </objectgroup>\n"
                             " <objectgroup name=\"b\" x=\"1\" y=\"2\">\n"
                             "  <object x=\"5\" y=\"6\"><polygon points=\"1,2  4 ,9 \"/></object>\n"
                             "  <object x=\"99999999999\" y=\"-99999999999\" height=\"2147483647\"/>\n"
                             " </objectgroup>\n";
    TSTMXMapInfo* info = parse(mapFile("orthogonal", 10, 10, 32, 32, body));
    ASSERT_NE(nullptr, info);
    ASSERT_EQ(2u, info->getObjectGroups()->count());
    auto* first = static_cast<TSTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    auto* door = static_cast<TSDictionary*>(first->getObjects()->objectAtIndex(0));
    EXPECT_EQ("door", text(door, "name"));
    EXPECT_EQ("exit", text(door, "type"));
    EXPECT_EQ("8", text(door, "width"));
    EXPECT_EQ("16", text(door, "height"));
    EXPECT_EQ("7", text(door, "gid"));
    EXPECT_EQ("10", text(door, "x"));
    EXPECT_EQ("284", text(door, "y")); // 320 - 20 - 16

    auto pointsOf = [this](TSDictionary* object) {
        std::vector<std::string> out;
        auto* points = dynamic_cast<TSArray*>(object->objectForKey("points"));
        if (!points)
            return out;
        for (TSObject* point : *points) {
            auto* p = static_cast<TSDictionary*>(point);
            out.push_back(text(p, "x") + "," + text(p, "y"));
        }
        return out;
    };
    auto* shape = static_cast<TSDictionary*>(first->getObjects()->objectAtIndex(1));
    EXPECT_EQ((std::vector<std::string>{"0,0", "10,5", "-3,7"}), pointsOf(shape));
    EXPECT_EQ("", text(shape, "name")); // missing attributes are empty texts

    // The group offset is in tiles; points are not turned upside down; an
    // empty piece gives no point, a lone number only its x, an empty number
    // 0.
    auto* second = static_cast<TSTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(1));
    EXPECT_TRUE(second->getPositionOffset().equals(TSPoint(32, 64)));
    auto* moved = static_cast<TSDictionary*>(second->getObjects()->objectAtIndex(0));
    // 5 plus the group offset of 1 tile, 32 pixels.
    EXPECT_EQ("37", text(moved, "x"));
    EXPECT_EQ("250", text(moved, "y")); // 320 - (6 + 64) - 0
    // The group offset is added to the points but the object's own position is not: 1 + 32 and 2 +
    // 64 give 33,66. The piece ",9" has an empty x, hence 0 + 32 and 9 + 64.
    EXPECT_EQ((std::vector<std::string>{"33,66", "36,<none>", "32,73"}), pointsOf(moved));
    // Numbers out of range are clamped, not overflowed.
    auto* far = static_cast<TSDictionary*>(second->getObjects()->objectAtIndex(1));
    // The x is clamped to 2147483647 before the offset of 32 is added. The sum lies past the range
    // of a 32-bit int, so it has to be formed in a wider type.
    EXPECT_EQ("2147483679", text(far, "x"));
    EXPECT_EQ("257", text(far, "y")); // 320 - (-2147483648 + 64) - 2147483647
}

TEST_F(TMXMapInfo, TilesetFilesAreReadOnceEach)
{
    // The file states a first GID of 99 and ends with a reference to itself. The map's naming has
    // to override the first, and the second must not lead to another read.
    folder.write("sets/tiles.tsx",
                 "<?xml version=\"1.0\"?>\n<tileset name=\"outer\" firstgid=\"99\" tilewidth=\"8\" "
                 "tileheight=\"8\">\n <image source=\"tiles_30x20.png\"/>\n"
                 " <tile id=\"2\"><properties><property name=\"p\" value=\"v\"/></properties></tile>\n"
                 " <tileset source=\"tiles.tsx\" firstgid=\"200\"/>\n</tileset>\n");
    // Its root is already a reference to itself, so it never describes a tileset and adds none to
    // the map.
    folder.write("sets/loop.tsx", "<tileset source=\"loop.tsx\" firstgid=\"1\"/>");
    const std::string body = " <tileset firstgid=\"5\" source=\"sets/tiles.tsx\"/>\n"
                             " <tileset firstgid=\"50\" source=\"missing.tsx\"/>\n"
                             " <tileset firstgid=\"60\" source=\"sets/loop.tsx\"/>\n"
                             " <tileset firstgid=\"70\" source=\"map.tmx\"/>\n" +
                             tilesElement("", 7);
    TSTMXMapInfo* info = parse(mapFile("orthogonal", 1, 1, 8, 8, body));
    ASSERT_NE(nullptr, info);
    // The map's first GID wins over the file's; the file's own tileset
    // reference and the map naming itself are not followed; a file that
    // cannot be read leaves no first GID behind for the next tileset.
    ASSERT_EQ(2u, info->getTilesets()->count());
    EXPECT_EQ("outer", tileset(info, 0)->m_name);
    EXPECT_EQ(5u, tileset(info, 0)->m_firstGid);
    // The picture is looked for beside the map, not beside the tileset file, which lies in "sets".
    EXPECT_EQ(folder / "tiles_30x20.png", tileset(info, 0)->m_sourceImage);
    EXPECT_EQ("tiles", tileset(info, 1)->m_name);
    EXPECT_EQ(7u, tileset(info, 1)->m_firstGid);
    // Tile 2 of the set that starts at 5 is GID 7. The second tileset also starts at 7, but it
    // declares no tiles and so leaves this entry alone.
    EXPECT_EQ("v", text(static_cast<TSDictionary*>(info->getTileProperties()->objectForIntKey(7)), "p"));
}

TEST_F(TMXMapInfo, ATilesetFileNamedManyTimesIsReadOnceAndGivesOneTilesetPerNaming)
{
    // Has to be installed before the map is parsed, since the counts come from the shared
    // instance. The purge in TearDown deletes it, so the pointer is good for this test alone.
    auto* files = RealFileUtils::installShared<CountingFileUtils>();
    // The file's first tileset is its tileset; the later ones, with their
    // tiles and pictures, are not.
    const std::string path = folder.write(
        "own.tsx", "<tilesets>\n"
                   " <tileset name=\"own\" firstgid=\"40\" tilewidth=\"8\" tileheight=\"8\">\n"
                   "  <image source=\"own.png\"/>\n"
                   "  <tile id=\"2\"><properties><property name=\"p\" value=\"v\"/></properties></tile>\n"
                   " </tileset>\n"
                   " <tileset name=\"later\" firstgid=\"1\"><image source=\"later.png\"/>\n"
                   "  <tile id=\"5\"><properties><property name=\"q\" value=\"w\"/></properties></tile>\n"
                   " </tileset>\n" +
                       std::string(300, ' ') + "</tilesets>\n");
    // First GIDs run from 1000 to 1990 in steps of 10, so the entries for tile 2 (1002, 1012 and
    // so on) never fall on the same key.
    constexpr int kNamings = 100;
    std::string body;
    for (int i = 0; i < kNamings; ++i)
        body += " <tileset firstgid=\"" + std::to_string(1000 + 10 * i) + "\" source=\"" +
                (i % 2 ? "./own.tsx" : "own.tsx") + "\"/>\n";
    // A naming without a first GID takes the file's own.
    body += " <tileset source=\"own.tsx\"/>\n";
    TSTMXMapInfo* info = parse(mapFile("orthogonal", 1, 1, 8, 8, body));
    ASSERT_NE(nullptr, info);

    EXPECT_EQ(1, files->reads[path]);
    ASSERT_EQ(unsigned(kNamings + 1), info->getTilesets()->count());
    for (unsigned int i = 0; i <= kNamings; ++i) {
        SCOPED_TRACE(i);
        TSTMXTilesetInfo* set = tileset(info, i);
        // The last naming gives no first GID, so it falls back to the 40 in the file, and its tile
        // 2 becomes GID 42.
        const uint32_t first = i < kNamings ? 1000 + 10 * i : 40;
        EXPECT_EQ("own", set->m_name);
        EXPECT_EQ(first, set->m_firstGid);
        EXPECT_EQ(folder / "own.png", set->m_sourceImage);
        EXPECT_EQ("v",
                  text(static_cast<TSDictionary*>(info->getTileProperties()->objectForIntKey(first + 2)), "p"));
    }
    // Each naming's own copy.
    EXPECT_NE(tileset(info, 0), tileset(info, 1));
    // One entry per naming, 101 in all. Tile 5 of the later tileset would add more if it were
    // taken.
    EXPECT_EQ(unsigned(kNamings + 1), info->getTileProperties()->count());
}

TEST_F(TMXMapInfo, MapsPastTheLimitsAreRefusedWhole)
{
    auto pointList = [](uint64_t count, const std::string& piece) {
        std::string text;
        for (uint64_t i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    auto objectGroup = [](const std::string& points) -> std::string {
        return "<objectgroup><object x=\"1\" y=\"1\"><polygon points=\"" + points +
               "\"/></object></objectgroup>\n";
    };
    const std::string tileset = "<tileset firstgid=\"1\" tilewidth=\"8\" tileheight=\"8\"/>\n";
    // Exactly as many tilesets as are allowed, so that the cases below can go one past the limit
    // by adding a single tileset, inline or from a file.
    std::string tilesets;
    for (unsigned int i = 0; i < kTMXTilesetLimit; ++i)
        tilesets += tileset;
    // A tile with 1,023 properties weighs 1,024 against the tile-property
    // limit, once for each naming of its file: the namings reach the limit,
    // a tile more passes it.
    std::string heavy = "<tileset firstgid=\"1\"><tile id=\"0\"><properties>";
    for (int i = 0; i < 1023; ++i)
        heavy += "<property name=\"p" + std::to_string(i) + "\" value=\"v\"/>";
    heavy += "</properties></tile></tileset>";
    folder.write("heavy.tsx", heavy);
    folder.write("plain.tsx", tileset);
    // Names one file `count` times with first GIDs 1, 2, 3 and so on. Each naming counts against
    // the limits although the file is the same.
    auto namings = [](const char* file, uint64_t count) {
        std::string text;
        for (uint64_t i = 0; i < count; ++i)
            text += std::string("<tileset firstgid=\"") + std::to_string(1 + i) + "\" source=\"" + file + "\"/>\n";
        return text;
    };
    // 262,144 / 1,024 = 256 namings fill the limit exactly. The bare tile added in the case below
    // weighs 1, although it has no properties, and passes it.
    const uint64_t heavyNamings = kTMXTilePropertyLimit / 1024;
    // Layers count at their size, decoded or not (the one in the middle is
    // not read at all); the layer that reaches the limit is taken.
    const std::string fullLayers = layerElement("short", 4096, 2048, dataElement({1})) +
                                   layerElement("csv", 4096, 4096, "<data encoding=\"csv\">1</data>") +
                                   layerElement("full", 4096, 2048, dataElement({1}));
    // The two layers of 4096 x 2048 count 8,388,608 tiles each and together make 16,777,216, the
    // limit; the CSV layer between them adds nothing. In the last case the points alone fill the
    // limit of 65,536, and the object holding them is the one too many.
    const struct {
        const char* name;
        std::string body;
        const char* refusal; // "": read
    } cases[] = {
        {"tilesets at the limit", tilesets, ""},
        {"one tileset more", tilesets + tileset, "more than 4096 tilesets"},
        {"one naming of a tileset file more", tilesets + namings("plain.tsx", 1), "more than 4096 tilesets"},
        {"one tile property more", namings("heavy.tsx", heavyNamings) + tilesElement("<tile id=\"0\"/>"),
         "more than 262144 tile properties"},
        {"tiles at the limit", fullLayers, ""},
        {"one tile more", fullLayers + layerElement("one", 1, 1, dataElement({1})),
         "layer \"one\" takes the tiles of its layers past 16777216"},
        // An object and the points of its polygon count together, counted
        // before a point is made.
        {"one point more", objectGroup(pointList(kTMXObjectLimit, "0,0 ")), "more than 65536 objects and points"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        TSTMXMapInfo* info = parse(mapFile("orthogonal", 1, 1, 8, 8, c.body), "limits.tmx");
        const std::string log = testing::internal::GetCapturedStderr();
        if (*c.refusal == '\0') {
            EXPECT_NE(nullptr, info);
            // Looks for the word "refused" rather than an empty log, because the layers that bring
            // too little data are logged even when the map is read.
            EXPECT_EQ(std::string::npos, log.find("refused")) << log;
            continue;
        }
        EXPECT_EQ(nullptr, info);
        // The message must name the map file and the limit that was passed, and the caller gets
        // null rather than a partly filled map.
        EXPECT_NE(std::string::npos,
                  log.find("TMX: " + (folder / "limits.tmx") + ": " + c.refusal + "; the map is refused"))
            << log;
    }
}

TEST_F(TMXMapInfo, ElementsOutOfPlaceAreIgnored)
{
    // Each of these elements lacks the parent that would own it. The layer at the end shows that
    // the strays leave the reader in a state where it still works.
    const std::string body = " <tile id=\"1\"><properties><property name=\"a\" value=\"b\"/></properties></tile>\n"
                             " <image source=\"lost.png\"/>\n"
                             " <data encoding=\"base64\">AQAAAA==</data>\n"
                             " <object x=\"1\" y=\"1\"/>\n"
                             " <polygon points=\"1,1\"/>\n"
                             " <property name=\"p\" value=\"q\"/>\n" +
                             layerElement("late", 1, 1, dataElement({1}));
    // The root is not a map element and there is no size or orientation, yet a description is
    // returned and the layer is read.
    TSTMXMapInfo* info = parse("<root>" + body + "</root>");
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(0u, info->getTilesets()->count());
    EXPECT_EQ(0u, info->getObjectGroups()->count());
    EXPECT_EQ(0u, info->getTileProperties()->count());
    EXPECT_EQ(0u, info->getProperties()->count());
    EXPECT_EQ((std::vector<uint32_t>{1}), tiles(layer(info, 0)));

    // An empty file and a missing one both give null, unlike the document above, which merely has
    // nothing useful at its top level.
    EXPECT_EQ(nullptr, parse(""));
    EXPECT_EQ(nullptr, TSTMXMapInfo::formatWithTMXFile((folder / "none.tmx").c_str()));
}

TEST(TMXTilesetInfo, RectsFollowMarginAndSpacing)
{
    // Created directly rather than by a parser, so the test owns it and releases it at the end.
    auto* tileset = new TSTMXTilesetInfo();
    tileset->m_firstGid = 1;
    tileset->m_tileSize = TSSize(32, 32);
    tileset->m_spacing = 2;
    tileset->m_margin = 1;
    tileset->m_imageSize = TSSize(256, 128);
    // The 2 taken off is the margin on both sides; the 2 added back stands for the spacing that
    // the last column does not need. 256 / 34 is cut down to 7.
    EXPECT_EQ(7u, tileset->columns()); // (256 - 2 + 2) / 34
    // GID 10 is tile 9 counted from 0: column 9 % 7 = 2 and row 9 / 7 = 1. That gives x = 2 * 34 +
    // 1 = 69 and y = 34 + 1 = 35.
    EXPECT_TRUE(tileset->rectForGID(10).equals(Rect(69, 35, 32, 32)));
    // Flip bits do not change the tile.
    EXPECT_TRUE(
        tileset->rectForGID(10 | kTMXTileHorizontalFlag | kTMXTileDiagonalFlag).equals(Rect(69, 35, 32, 32)));
    EXPECT_TRUE(tileset->rectForGID(1).equals(Rect(1, 1, 32, 32)));

    // A picture narrower than a tile has no column: no division by zero.
    tileset->m_imageSize = TSSize(20, 20);
    // (20 - 2 + 2) / 34 is cut down to 0 columns. The rectangle must then come from a separate
    // path, and GID 1 still gets the first place inside the margin.
    EXPECT_EQ(0u, tileset->columns());
    EXPECT_TRUE(tileset->rectForGID(1).equals(Rect(1, 1, 32, 32)));
    // With the spacing also 0, the step from tile to tile is 0. Here the column count itself would
    // divide by zero, so it must answer 0 instead.
    tileset->m_tileSize = TSSize(0, 0);
    tileset->m_spacing = 0;
    EXPECT_EQ(0u, tileset->columns());
    tileset->release();
}
