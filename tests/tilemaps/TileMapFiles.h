#ifndef TESSERA_TESTS_TILEMAPS_TILEMAPFILES_H
#define TESSERA_TESTS_TILEMAPS_TILEMAPFILES_H

// Writers of the TMX text the tile-map tests read.

#include <cstdint>
#include <string>
#include <vector>

#include "CompressedData.h"

namespace tessera_test {

enum class LayerEncoding { Base64, Zlib, Gzip };

/** A data element holding `gids` (little-endian words) in the encoding, base64 text with line breaks around. */
inline std::string dataElement(const std::vector<uint32_t>& gids, LayerEncoding encoding = LayerEncoding::Base64)
{
    std::string words;
    for (uint32_t gid : gids)
        words += le32(gid);
    const char* compression = "";
    if (encoding == LayerEncoding::Zlib) {
        words = deflateBytes(words);
        compression = " compression=\"zlib\"";
    } else if (encoding == LayerEncoding::Gzip) {
        words = gzipBytes(words);
        compression = " compression=\"gzip\"";
    }
    return std::string("<data encoding=\"base64\"") + compression + ">\n   " + base64Encode(words) + "\n  </data>";
}

/** A layer element; `extra` goes inside before the data (properties). */
inline std::string layerElement(const std::string& name, int width, int height, const std::string& data,
                                const std::string& attributes = "", const std::string& extra = "")
{
    return " <layer name=\"" + name + "\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\"" + attributes + ">\n  " + extra + data + "\n </layer>\n";
}

/** The tileset of tiles_30x20.png: 8 x 8 tiles, margin 1, spacing 2, first GID 1. */
inline std::string tilesElement(const std::string& inside = "", int firstGid = 1)
{
    return " <tileset firstgid=\"" + std::to_string(firstGid) +
           "\" name=\"tiles\" tilewidth=\"8\" tileheight=\"8\" spacing=\"2\" margin=\"1\">\n"
           "  <image source=\"tiles_30x20.png\" width=\"30\" height=\"20\"/>\n" +
           inside + " </tileset>\n";
}

/** A whole map file around `body`. */
inline std::string mapFile(const char* orientation, int width, int height, int tileWidth, int tileHeight,
                           const std::string& body)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"") +
           orientation + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" tilewidth=\"" + std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) +
           "\">\n" + body + "</map>\n";
}

} // namespace tessera_test

#endif
