#ifndef TESSERA_GAME_EFFECTANIMATIONS_H
#define TESSERA_GAME_EFFECTANIMATIONS_H

namespace tessera {
class TSAnimation;
class TSTexture2D;
} // namespace tessera

/**
 * An autoreleased animation of the sprite frames named by `format` (a
 * printf format taking one int) with 0 to count - 1, `delay` seconds each.
 * Names missing from the sprite-frame cache are left out; count 0 or less
 * gives an animation without frames.
 */
tessera::TSAnimation* createAnimationWithFrameFormat(const char* format, int count, float delay);

/**
 * An autoreleased animation of the cells of a texture cut into `columns` by
 * `rows` equal cells, `delay` seconds each. The cells of rows startRow to
 * rows - 1 are numbered row by row from the top (index = row * columns +
 * column); the frames start at cell startIndex and wrap around to the cells
 * before it. `capacity` is the expected number of frames. Null for a null
 * texture or a grid without cells.
 */
tessera::TSAnimation* createAnimationWithTextureGrid(tessera::TSTexture2D* texture, int capacity, float delay,
                                                     int columns, int rows, int startRow, int startIndex);

#endif
