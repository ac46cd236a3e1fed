// TMX maps: any file read as a map (beside tileset files it may name, and
// naming itself) gives layers whose tiles are exactly width x height GIDs or
// none, within the map's limits, tilesets whose tile rectangles can be asked
// for any GID, and object groups of dictionaries within the object limit;
// the map built from it draws no more quads than the map's quad limit, each
// layer from a tileset its tiles reach, without crashing, hanging or
// leaking. Runs on a headless GL context of its own.
//
// The input is the map, up to the text "<!--tsx-->"; what follows it is the
// tileset file "own.tsx" beside it (empty without one). Beside them are
// "tiles.tsx", a fixed tileset file that names the map, and the picture
// "t.png" (30 x 20 pixels) that both name.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "fuzz_gl_context.h"
#include "fuzz_scratch.h"
#include "textures/TSTextureAtlas.h"
#include "textures/TSTextureCache.h"
#include "tilemaps/TSTMXLayer.h"
#include "tilemaps/TSTMXMapInfo.h"
#include "tilemaps/TSTMXObjectGroup.h"
#include "tilemaps/TSTMXTiledMap.h"

using namespace tessera;

namespace {

const char kTileset[] = "<tileset name=\"t\" firstgid=\"3\" tilewidth=\"8\" tileheight=\"8\" spacing=\"1\">"
                        "<image source=\"t.png\"/><tile id=\"1\"><properties><property name=\"a\" value=\"b\"/>"
                        "</properties></tile><tileset source=\"map.tmx\"/></tileset>";
const char kSplit[] = "<!--tsx-->";

/** The GL context and the files beside the map, made before the first input where the fuzzer allows. */
const std::string& prepare()
{
    fuzz::requireGLContext("fuzz_tmx");
    const std::string& folder = fuzz::scratchFolder("tmx");
    static const bool s_ready = [&folder] {
        std::error_code ec;
        std::filesystem::copy_file(TESSERA_TEST_DATA_DIR "/tilemaps/tiles_30x20.png", folder + "t.png", ec);
        return !ec && fuzz::writeFile(folder + "tiles.tsx", reinterpret_cast<const uint8_t*>(kTileset),
                                      sizeof kTileset - 1);
    }();
    if (!s_ready)
        abort();
    return folder;
}

void checkInfo(TSTMXMapInfo* info)
{
    if (info->getTilesets()->count() > kTMXTilesetLimit)
        abort();
    uint64_t mapTiles = 0;
    for (TSObject* object : *info->getLayers()) {
        auto* layer = static_cast<TSTMXLayerInfo*>(object);
        if (!layer->m_tiles)
            continue;
        const double count = static_cast<double>(layer->m_layerSize.width) * layer->m_layerSize.height;
        if (!(count >= 1 && count <= static_cast<double>(kTMXLayerTileLimit)))
            abort();
        mapTiles += static_cast<uint64_t>(count);
        uint32_t sum = 0;
        for (uint64_t i = 0; i < static_cast<uint64_t>(count); ++i)
            sum += layer->m_tiles[i];
        for (TSObject* set : *info->getTilesets()) {
            auto* tileset = static_cast<TSTMXTilesetInfo*>(set);
            tileset->m_imageSize = TSSize(64, 48);
            tileset->rectForGID(sum);
            tileset->rectForGID(layer->m_tiles[0]);
        }
    }
    if (mapTiles > kTMXMapTileLimit)
        abort();
    uint64_t objects = 0;
    for (TSObject* object : *info->getObjectGroups()) {
        for (TSObject* entry : *static_cast<TSTMXObjectGroup*>(object)->getObjects()) {
            auto* dictionary = dynamic_cast<TSDictionary*>(entry);
            if (!dictionary)
                abort();
            auto* points = dynamic_cast<TSArray*>(dictionary->objectForKey("points"));
            objects += 1 + (points ? points->count() : 0);
        }
    }
    if (objects > kTMXObjectLimit)
        abort();
}

/** Each layer node has tiles, a quad for each non-empty one at most, and a tileset some tile reaches. */
void checkMap(TSTMXTiledMap* map)
{
    if (!map->getChildren())
        return;
    uint64_t quads = 0;
    for (TSObject* child : *map->getChildren()) {
        auto* layer = dynamic_cast<TSTMXLayer*>(child);
        if (!layer || !layer->getTiles() || !layer->getTileSet())
            abort();
        const uint64_t count = static_cast<uint64_t>(layer->getLayerSize().width) *
                               static_cast<uint64_t>(layer->getLayerSize().height);
        uint64_t filled = 0;
        uint32_t highest = 0;
        for (uint64_t i = 0; i < count; ++i) {
            const uint32_t gid = layer->getTiles()[i];
            if (gid != 0) {
                ++filled;
                highest = std::max(highest, gid & kTMXFlippedMask);
            }
        }
        if (filled == 0 || layer->getTileSet()->m_firstGid > highest || layer->getTileQuadCount() > filled)
            abort();
        quads += layer->getTileQuadCount();
        if (quads > kTMXMapQuadLimit)
            abort();
        layer->positionAt(TSPoint(layer->getLayerSize().width - 1, layer->getLayerSize().height - 1));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = prepare();
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    const char* split = std::search(begin, end, kSplit, kSplit + sizeof kSplit - 1);
    const char* tileset = split == end ? end : split + sizeof kSplit - 1;
    const std::string map = folder + "map.tmx";
    if (!fuzz::writeFile(map, data, static_cast<size_t>(split - begin)) ||
        !fuzz::writeFile(folder + "own.tsx", reinterpret_cast<const uint8_t*>(tileset),
                         static_cast<size_t>(end - tileset)))
        return 0;
    // What the reader autoreleases goes with this input.
    AutoreleasePoolManager::sharedPoolManager()->push();
    if (TSTMXMapInfo* info = TSTMXMapInfo::formatWithTMXFile(map.c_str()))
        checkInfo(info);
    if (TSTMXTiledMap* tiled = TSTMXTiledMap::create(map.c_str())) {
        tiled->retain();
        checkMap(tiled);
        tiled->onEnter();
        tiled->visit();
        tiled->onExit();
        tiled->cleanup();
        tiled->release();
    }
    AutoreleasePoolManager::sharedPoolManager()->pop();
    TSTextureCache::purgeSharedTextureCache();
    return 0;
}
