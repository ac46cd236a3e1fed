#ifndef TESSERA_LABELS_TSCHARMAPLAYOUT_H
#define TESSERA_LABELS_TSCHARMAPLAYOUT_H

#include <cstddef>

#include "core/TSGeometry.h"
#include "textures/tsTextureTypes.h"

namespace tessera {

/**
 * The grid of a character map as a character-atlas label lays text out on
 * it: one cell per byte of text, the cell of a byte being its code minus
 * the start character (modulo 256), cells counted row by row from the
 * image's top-left corner.
 */
struct tsCharMapLayout {
    /** Quad width and height, points. */
    unsigned int itemWidth = 0;
    unsigned int itemHeight = 0;
    /** Cells per row of the image; 0 lays nothing out. */
    unsigned int itemsPerRow = 0;
    /** Cell width and height in the texture, pixels. */
    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    /** Texture size, pixels. */
    float textureWide = 0.0f;
    float textureHigh = 0.0f;
    /** Character code shown by cell 0. */
    unsigned int mapStartChar = 0;
};

/**
 * Whole cells of `item` units in `extent` (truncated toward zero); 0 for an
 * item of 0, a negative or non-finite extent, and a count beyond 32 bits.
 */
unsigned int tsCharMapCellCount(float extent, unsigned int item);

/**
 * Fills quads[0 .. length) for the bytes of `text`: quad i spans x from
 * i x itemWidth to (i + 1) x itemWidth and y from 0 to itemHeight (points,
 * z 0), shows its byte's cell and carries `color` at every vertex. Nothing
 * is written when itemsPerRow is 0.
 */
void tsCharMapFillQuads(const tsCharMapLayout& layout, const char* text, size_t length, const tsColorRGBA8& color,
                        tsTexturedQuad* quads);

} // namespace tessera

#endif
