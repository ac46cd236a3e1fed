/*
 * Lays out text from a texture divided into equal cells, one cell per byte. tsCharMapCellCount
 * tells how many whole cells fit an extent, and tsCharMapFillQuads turns bytes into textured,
 * coloured quads in a single row. Neither keeps state; the caller supplies the grid and a quad
 * array with room for `length` entries.
 */
#include "labels/tsCharMapLayout.h"

#include <cmath>

namespace tessera {

unsigned int tsCharMapCellCount(float extent, unsigned int item)
{
    // Written as a negated comparison so that NaN, which fails every ordered comparison, also
    // gives 0.
    if (item == 0 || !(extent >= 0.0f)) {
        return 0;
    }
    // An extent of 100 with items of 32 gives 3.125, hence 3 cells.
    const float cells = std::trunc(extent / static_cast<float>(item));
    // Also false for infinity: the conversion below stays defined.
    if (!(cells < 4294967296.0f)) {
        return 0;
    }
    return static_cast<unsigned int>(cells);
}

void tsCharMapFillQuads(const tsCharMapLayout& layout, const char* text, size_t length, const tsColorRGBA8& color,
                        tsTexturedQuad* quads)
{
    if (layout.itemsPerRow == 0 || !text || !quads) {
        return;
    }
    const float cellU = layout.cellWidth / layout.textureWide;
    const float cellV = layout.cellHeight / layout.textureHigh;
    const float height = static_cast<float>(layout.itemHeight);
    for (size_t i = 0; i < length; ++i) {
        // The outer cast wraps the difference into 0..255. With a start of 32 and 16 cells per
        // row, 'A' (65) gives cell 33, at column 1, row 2; byte 10 wraps to 234.
        const unsigned int cell =
            static_cast<unsigned char>(static_cast<unsigned char>(text[i]) - layout.mapStartChar);
        const float column = static_cast<float>(cell % layout.itemsPerRow);
        const float row = static_cast<float>(cell / layout.itemsPerRow);

        const float left = (layout.cellWidth * column) / layout.textureWide;
        const float top = (layout.cellHeight * row) / layout.textureHigh;
        const float right = left + cellU;
        const float bottom = top + cellV;

        // Unsigned 32-bit positions, as the label's content size is.
        const unsigned int x0 = static_cast<unsigned int>(i) * layout.itemWidth;
        const float left0 = static_cast<float>(x0);
        const float right0 = static_cast<float>(x0 + layout.itemWidth);

        tsTexturedQuad& quad = quads[i];
        // Texture v grows downward while vertex y grows upward, so the smaller v goes with the
        // vertices at `height`.
        quad.tl.texCoords = {left, top};
        quad.tr.texCoords = {right, top};
        quad.bl.texCoords = {left, bottom};
        quad.br.texCoords = {right, bottom};
        quad.bl.vertices = {left0, 0.0f, 0.0f};
        quad.br.vertices = {right0, 0.0f, 0.0f};
        quad.tl.vertices = {left0, height, 0.0f};
        quad.tr.vertices = {right0, height, 0.0f};
        quad.tl.colors = color;
        quad.tr.colors = color;
        quad.bl.colors = color;
        quad.br.colors = color;
    }
}

} // namespace tessera
