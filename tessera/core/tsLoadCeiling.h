#ifndef TESSERA_CORE_TSLOADCEILING_H
#define TESSERA_CORE_TSLOADCEILING_H

#include <cstddef>

namespace tessera {

/**
 * The most pixels one picture may hold wherever the GPU's texture size is
 * not consulted: 8192 x 8192, a 256 MiB RGBA buffer.
 */
constexpr size_t kLoadPixelBudget = size_t(8192) * 8192;

/** Room for the headers, metadata and framing of a picture's encoded data beside its pixels. */
constexpr size_t kLoadPictureRoomBytes = 64 * 1024;

/**
 * The most bytes of encoded data a picture of `pixels` needs: four bytes a
 * pixel, a third more for the smaller levels of a texture, and
 * kLoadPictureRoomBytes.
 */
constexpr size_t tsLoadPictureBytes(size_t pixels)
{
    return pixels * 4 + pixels * 4 / 3 + kLoadPictureRoomBytes;
}

/** What a compressed texture file holds beside its picture's data: a 52-byte header and at most 256 KiB of metadata. */
constexpr size_t kLoadTextureFileRoomBytes = 52 + 256 * 1024;

/**
 * The most bytes one load reads or inflates (one picture, texture, map,
 * sound or file): the largest of the engine's ceilings for one load, a
 * compressed texture file of the largest picture (358,241,673 bytes, some
 * 342 MiB). Every other ceiling is within it: the data of a picture at the
 * pixel budget, a map's tile GIDs (64 MiB) and quads (96 MiB), a sound
 * effect's samples (300 seconds at 384 kHz, 220 MiB). It is what a file
 * read without a limit from its caller may hold, so that whatever the engine
 * loads a game may also read itself.
 */
constexpr size_t kLoadByteCeiling = kLoadTextureFileRoomBytes + tsLoadPictureBytes(kLoadPixelBudget);

} // namespace tessera

#endif
