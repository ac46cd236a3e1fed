// TMX maps: any file read as a map (beside a tileset file it may name, and
// naming itself) gives layers whose tiles are exactly width x height GIDs or
// none, tilesets whose tile rectangles can be asked for any GID, and object
// groups of dictionaries, without crashing, hanging or leaking.
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "core/TSArray.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSDictionary.h"
#include "fuzz_scratch.h"
#include "tilemaps/TSTMXMapInfo.h"
#include "tilemaps/TSTMXObjectGroup.h"

using namespace tessera;

namespace {

const char kTileset[] = "<tileset name=\"t\" firstgid=\"3\" tilewidth=\"8\" tileheight=\"8\" spacing=\"1\">"
                        "<image source=\"t.png\"/><tile id=\"1\"><properties><property name=\"a\" value=\"b\"/>"
                        "</properties></tile><tileset source=\"map.tmx\"/></tileset>";

void check(TSTMXMapInfo* info)
{
    for (TSObject* object : *info->getLayers()) {
        auto* layer = static_cast<TSTMXLayerInfo*>(object);
        if (!layer->m_tiles)
            continue;
        const double count = static_cast<double>(layer->m_layerSize.width) * layer->m_layerSize.height;
        if (!(count >= 1 && count <= static_cast<double>(kTMXLayerTileLimit)))
            abort();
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
    for (TSObject* object : *info->getObjectGroups()) {
        for (TSObject* entry : *static_cast<TSTMXObjectGroup*>(object)->getObjects()) {
            if (!dynamic_cast<TSDictionary*>(entry))
                abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = fuzz::scratchFolder("tmx");
    static const bool tilesetWritten =
        fuzz::writeFile(folder + "tiles.tsx", reinterpret_cast<const uint8_t*>(kTileset), sizeof kTileset - 1);
    if (!tilesetWritten || !fuzz::writeFile(folder + "map.tmx", data, size))
        return 0;
    AutoreleasePoolManager::sharedPoolManager()->push();
    if (TSTMXMapInfo* info = TSTMXMapInfo::formatWithTMXFile((folder + "map.tmx").c_str()))
        check(info);
    AutoreleasePoolManager::sharedPoolManager()->pop();
    return 0;
}
