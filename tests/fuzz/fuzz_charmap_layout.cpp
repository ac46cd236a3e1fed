// Character-atlas layout: any grid (cell sizes, texture size, start
// character, scale) and any text lay out without faults, one quad per byte
// at its place along the line.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "labels/tsCharMapLayout.h"

using namespace tessera;

namespace {

/** Reads a value from the front of the input (zeros once it runs out). */
template <typename T>
T take(const uint8_t*& data, size_t& size)
{
    T value{};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint16_t itemWidth = take<uint16_t>(data, size);
    const uint16_t itemHeight = take<uint16_t>(data, size);
    const uint16_t textureWide = take<uint16_t>(data, size);
    const uint16_t textureHigh = take<uint16_t>(data, size);
    const uint8_t startChar = take<uint8_t>(data, size);
    const float scale = take<float>(data, size);

    tsCharMapLayout layout;
    layout.itemWidth = itemWidth;
    layout.itemHeight = itemHeight;
    layout.textureWide = textureWide;
    layout.textureHigh = textureHigh;
    layout.mapStartChar = startChar;
    layout.cellWidth = itemWidth * scale;
    layout.cellHeight = itemHeight * scale;
    layout.itemsPerRow = tsCharMapCellCount(static_cast<float>(textureWide) / scale, itemWidth);
    (void)tsCharMapCellCount(static_cast<float>(textureHigh) / scale, itemHeight);

    const char* text = reinterpret_cast<const char*>(data);
    std::vector<tsTexturedQuad> quads(size + 1);
    tsCharMapFillQuads(layout, text, size, tsColorRGBA8{1, 2, 3, 4}, quads.data());
    if (layout.itemsPerRow == 0)
        return 0;
    for (size_t i = 0; i < size; ++i) {
        const tsTexturedQuad& quad = quads[i];
        if (quad.bl.vertices.x != static_cast<float>(static_cast<unsigned int>(i) * layout.itemWidth) ||
            quad.tr.vertices.y != static_cast<float>(layout.itemHeight) || quad.br.colors.a != 4)
            abort();
    }
    return 0;
}
